/*
 * Converts between JSON and the values of engine objects: quaternions, vectors, rectangles,
 * colours and references to objects. Object references are read in two steps: ObjectRef::Parse
 * checks the JSON shape, then ResolveObjectRef finds or loads the object and casts it. Work put
 * off during reading waits in the context's fixups until RunFixups. In the other direction, RefTo
 * writes an object as a path that Resolve can follow. Read failures end in an exception whose text
 * names the place, the object path, the component and the field.
 */
#include "engine/FieldCodec.h"

#include <algorithm>
#include <cstdio>

#include "engine/AssetBundle.h"
#include "engine/ComponentRegistry.h"
#include "engine/Debug.h"
#include "engine/GameObject.h"
#include "engine/Resources.h"
#include "engine/Templates.h"
#include "engine/Transform.h"

namespace engine {
namespace {

// Names from the top of the chain down to go, joined by '/'. Messages keep the top and the last
// `keepLast` levels of a deep path, so that one line stays readable.
std::string PathText(const GameObject* go, size_t keepLast = std::string::npos) {
    std::vector<const std::string*> names;  // go first, the top last
    for (const Transform* t = go->transform(); t; t = t->parent()) names.push_back(&t->gameObject()->GetName());
    std::string out;
    bool elided = false;
    // Walks from the top (highest index) down to the object (index 0). With keepLast 4 and the
    // chain a/b/c/d/e/f/g, index 6 is kept as the top, 5 and 4 collapse into one "/...", and 3 to
    // 0 follow, giving "a/.../d/e/f/g".
    for (size_t i = names.size(); i-- > 0;) {
        if (i + 1 < names.size() && i >= keepLast) {
            if (!elided) out += "/...";
            elided = true;
            continue;
        }
        if (!out.empty()) out += '/';
        out += *names[i];
    }
    return out;
}

// Templates being read because a reference names them: one that names itself, directly or
// through others, is not read again.
std::vector<std::string>& TemplatesInProgress() {
    static std::vector<std::string> list;
    return list;
}

}  // namespace

void FieldContext::RunFixups() {
    // Fixups may defer more (a template loaded through a reference reads its own, separately).
    for (size_t i = 0; i < fixups_.size(); ++i) {
        // Moved out before the call, because a fixup that defers another may reallocate the vector
        // and would destroy the function while it runs. The index and the re-read size let the
        // loop reach such additions.
        auto f = std::move(fixups_[i]);
        f();
    }
    fixups_.clear();
}

// A leading '/' starts at the context's roots; any other path starts at treeRoot, with "" and "."
// meaning treeRoot itself. "/A/B/C" looks for a root named A, then for "B/C" below it. Returns
// null when nothing matches.
GameObject* FieldContext::Resolve(const std::string& path, GameObject* treeRoot) const {
    if (!path.empty() && path[0] == '/') {
        std::string rest = path.substr(1);
        size_t slash = rest.find('/');
        std::string rootName = rest.substr(0, slash);
        for (GameObject* r : roots_) {
            if (!Object::Alive(r) || r->GetName() != rootName) continue;
            if (slash == std::string::npos) return r;
            // Roots may share a name, so a miss below this one moves on to the next instead of
            // ending the search.
            if (Transform* t = r->transform()->Find(rest.substr(slash + 1))) return t->gameObject();
        }
        return nullptr;
    }
    if (!Object::Alive(treeRoot)) return nullptr;
    if (path.empty() || path == ".") return treeRoot;
    Transform* t = treeRoot->transform()->Find(path);
    return t ? t->gameObject() : nullptr;
}

// Object, component and field are each left out when unset, so the text also suits errors that
// belong to the document as a whole.
std::string FieldContext::Describe(const Place& place, const std::string& field) const {
    std::string out = where_;
    if (place.object) out += ": object '" + PathText(place.object, 4) + "'";
    if (!place.component.empty()) out += ", component " + place.component;
    if (!field.empty()) out += ", field '" + field + "'";
    return out;
}

void FieldContext::FailAt(const Place& place, const std::string& field, const std::string& text) const {
    throw TemplateError(Describe(place, field) + ": " + text);
}

// Same wording as FailAt, but it returns, so reading carries on.
void FieldContext::WarnAt(const Place& place, const std::string& field, const std::string& text) const {
    Debug::LogWarning(Describe(place, field) + ": " + text);
}

// Gives JSON null for a dead target, and for one inside a template other than the tree being
// written, since no path could reach it from there.
nlohmann::json WriteContext::RefTo(const Object* target) const {
    if (!Object::Alive(target)) return nullptr;
    const GameObject* go = dynamic_cast<const GameObject*>(target);
    const Component* component = go ? nullptr : dynamic_cast<const Component*>(target);
    if (component) go = component->gameObject();
    if (!go) return nullptr;
    std::string path;
    // Below the written tree: a path from its root.
    std::vector<const std::string*> names;
    bool inTree = false;
    // Stops before adding the root's own name, because relative paths start below it: Icon under
    // Row under the root gives "Row/Icon", and the root itself gives "", which Resolve reads as
    // treeRoot.
    for (const Transform* t = go->transform(); t; t = t->parent()) {
        if (t->gameObject() == root_) {
            inTree = true;
            break;
        }
        names.push_back(&t->gameObject()->GetName());
    }
    if (inTree) {
        for (size_t i = names.size(); i-- > 0;) path += (path.empty() ? "" : "/") + *names[i];
    } else if (!go->IsTemplate()) {
        path = "/" + PathText(go);
    } else {
        return nullptr;
    }
    // A component is named by its type, so that the one meant is found among others.
    const ComponentType* type = component && !dynamic_cast<const Transform*>(component)
                                    ? ComponentRegistry::TypeOf(*component)
                                    : nullptr;
    // A game object, a Transform or a component without a registered type is written as the bare
    // path.
    if (!type) return path;
    return {{"ref", path}, {"component", type->name}};
}

namespace detail {

std::string NumberText(double d) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", d);
    return buf;
}

// Short form of a value for error messages. Objects and arrays are not printed, as they could be
// of any size.
std::string Brief(const nlohmann::json& j) {
    switch (j.type()) {
        case nlohmann::json::value_t::object: return "an object";
        case nlohmann::json::value_t::array: return "an array";
        case nlohmann::json::value_t::number_float: return NumberText(j.get<double>());
        case nlohmann::json::value_t::string: {
            std::string s = j.dump();
            // The dump includes its quotes, so a cut string gets a closing one back.
            return s.size() > 40 ? s.substr(0, 37) + "...\"" : s;
        }
        default: return j.dump();
    }
}

void ReadFloats(const nlohmann::json& j, float* out, size_t n, FieldContext& ctx, const std::string& name,
                const char* expected) {
    if (!j.is_array() || j.size() != n) ctx.Fail(name, std::string(expected) + " expected, got " + Brief(j));
    for (size_t i = 0; i < n; ++i) ReadNumber(out[i], j[i], ctx, name);
}

}  // namespace detail

// Checks the shape only and looks nothing up. On failure `out` may be partly filled, and the
// reason goes to `error` if one was given.
bool ObjectRef::Parse(const nlohmann::json& j, ObjectRef& out, std::string* error) {
    out = ObjectRef();
    const char* shape =
        "a reference is a path, {\"ref\": path} or an asset reference, each with an optional \"component\"";
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        return false;
    };
    if (j.is_string()) {
        out.path = j.get<std::string>();
        return true;
    }
    if (!j.is_object()) return fail(std::string(shape) + ", got " + detail::Brief(j));
    // Only flat text values are taken: nothing of the JSON is copied before it is checked.
    nlohmann::json asset = nlohmann::json::object();
    bool hasRef = false;
    for (auto it = j.begin(); it != j.end(); ++it) {
        const std::string& key = it.key();
        if (key != "component" && key != "ref" && key != "asset" && key != "bundle")
            return fail(std::string(shape) + ", got key '" + key + "'");
        if (!it->is_string()) return fail(std::string(shape) + ": '" + key + "' is text");
        if (key == "component") out.component = it->get<std::string>();
        if (key == "ref") out.path = it->get<std::string>(), hasRef = true;
        if (key == "asset" || key == "bundle") asset[key] = it->get<std::string>();
    }
    // Exactly one of "ref" and "asset" must be present. The first test refuses both or neither,
    // which covers a lone "bundle"; the second refuses "ref" together with "bundle".
    if (hasRef == asset.contains("asset") || (hasRef && !asset.empty())) return fail(shape);
    // An empty name is refused because an empty component means that none was asked for.
    if (j.contains("component") && out.component.empty()) return fail("\"component\" names a component type");
    if (hasRef) return true;
    out.isAsset = true;
    return AssetRef::Parse(asset, out.asset, error);
}

// Returns null with the reason in `why`, which must not be null. An exception from loading passes
// through.
Object* ResolveObjectRef(const FieldContext& ctx, const ObjectRef& ref, GameObject* treeRoot, RefCast cast,
                         std::string_view typeName, std::string* why) {
    GameObject* go = nullptr;
    if (ref.isAsset) {
        auto& busy = TemplatesInProgress();
        std::string key = ref.asset.ToString();
        if (std::find(busy.begin(), busy.end(), key) != busy.end()) {
            *why = "template " + key + " refers to itself";
            return nullptr;
        }
        // Loading can resolve further references and re-enter this function, so the key stays
        // listed until the load ends.
        busy.push_back(key);
        std::string error;
        try {
            if (ref.asset.bundle.empty()) {
                go = Resources::LoadTemplate(ref.asset.path);
            } else if (auto bundle = AssetResolver::FindBundle(ref.asset.bundle)) {
                go = bundle->LoadAsset<GameObject>(ref.asset.path);
            } else {
                error = "bundle '" + ref.asset.bundle + "' is not loaded";
            }
        } catch (...) {
            // Without this, a failed load would leave the key listed and later references to the
            // template would be refused as circular.
            busy.pop_back();
            throw;
        }
        busy.pop_back();
        if (!go) {
            *why = error.empty() ? "template " + key + " not found" : error;
            return nullptr;
        }
    } else {
        go = ctx.Resolve(ref.path, treeRoot);
        if (!go) {
            *why = "reference '" + ref.path + "' not found";
            return nullptr;
        }
    }
    Object* o = cast(go, ref.component);
    // The text depends on whether a component was named: "has no Button that is a Graphic" against
    // "has no Graphic".
    if (!o)
        *why = "'" + ref.ToString() + "' has no " + (ref.component.empty() ? "" : ref.component + " that is a ") +
               std::string(typeName);
    return o;
}

void FieldCodec<Quaternion>::Read(Quaternion& out, const nlohmann::json& j, FieldContext& ctx,
                                  const std::string& name) {
    float f[4];
    const char* expected = "Euler angles [x, y, z] or a quaternion [x, y, z, w]";
    // The size check also keeps ReadFloats within the four elements of f.
    if (!j.is_array() || (j.size() != 3 && j.size() != 4)) ctx.Fail(name, std::string(expected) + " expected");
    detail::ReadFloats(j, f, j.size(), ctx, name, expected);
    out = j.size() == 3 ? Quaternion::Euler(f[0], f[1], f[2]) : Quaternion(f[0], f[1], f[2], f[3]);
}

// Written as four components, which Read takes as they are, with no conversion through Euler
// angles.
nlohmann::json FieldCodec<Quaternion>::Write(const Quaternion& v, const WriteContext&) { return {v.x, v.y, v.z, v.w}; }
nlohmann::json FieldCodec<Vector2>::Write(const Vector2& v, const WriteContext&) { return {v.x, v.y}; }
nlohmann::json FieldCodec<Vector3>::Write(const Vector3& v, const WriteContext&) { return {v.x, v.y, v.z}; }
nlohmann::json FieldCodec<Vector4>::Write(const Vector4& v, const WriteContext&) { return {v.x, v.y, v.z, v.w}; }
nlohmann::json FieldCodec<Rect>::Write(const Rect& v, const WriteContext&) { return {v.x, v.y, v.width, v.height}; }

namespace {
// Takes "#RRGGBB" or "#RRGGBBAA" and leaves `out` untouched on failure. "#FF8000" gives 255, 128,
// 0 and the preset alpha 255, so about (1, 0.502, 0, 1).
bool ParseHex(const std::string& s, Color& out) {
    if (s.size() != 7 && s.size() != 9) return false;
    if (s[0] != '#') return false;
    unsigned v[4] = {0, 0, 0, 255};
    for (size_t i = 0; i * 2 + 1 < s.size(); ++i) {
        unsigned x;
        if (std::sscanf(s.c_str() + 1 + i * 2, "%2x", &x) != 1) return false;
        v[i] = x;
    }
    out = Color(v[0] / 255.0f, v[1] / 255.0f, v[2] / 255.0f, v[3] / 255.0f);
    return true;
}
}  // namespace

void FieldCodec<Color>::Read(Color& out, const nlohmann::json& j, FieldContext& ctx, const std::string& name) {
    const char* expected = "colour [r, g, b, a] or \"#RRGGBBAA\"";
    if (j.is_array() && (j.size() == 3 || j.size() == 4)) {
        // Alpha starts at 1, so a three-element array is opaque.
        float f[4] = {0, 0, 0, 1};
        detail::ReadFloats(j, f, j.size(), ctx, name, expected);
        out = Color(f[0], f[1], f[2], f[3]);
    } else if (!(j.is_string() && ParseHex(j.get<std::string>(), out))) {
        // Also reached by arrays of another length, since they are not strings.
        ctx.Fail(name, std::string(expected) + " expected, got " + detail::Brief(j));
    }
}

nlohmann::json FieldCodec<Color>::Write(const Color& v, const WriteContext&) { return {v.r, v.g, v.b, v.a}; }

void FieldCodec<Color32>::Read(Color32& out, const nlohmann::json& j, FieldContext& ctx, const std::string& name) {
    Color c;
    FieldCodec<Color>::Read(c, j, ctx, name);
    out = Color32(c);
}

// Goes through Color, so the JSON holds float channels rather than bytes and Read accepts it back.
nlohmann::json FieldCodec<Color32>::Write(const Color32& v, const WriteContext& w) {
    return FieldCodec<Color>::Write(Color(v), w);
}

}  // namespace engine
