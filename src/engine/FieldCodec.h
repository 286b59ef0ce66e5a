#pragma once
// How one field type is read from template JSON, copied between instances and written back.
//
// FieldCodec<T> gives
//     kData   false for what is not template data (callbacks, caches, raw pointers): such fields
//             are refused by the loader, left alone by copies and not written
//     Read    (T&, json, FieldContext&, name): fails through FieldContext::Fail, naming the field
//     Copy    (T& dst, const T& src, const RefMap&): references into the copied tree follow it
//     Write   (const T&, const WriteContext&) -> json
//
// Numbers are checked against the field's type (an int field refuses 1e300, an enum field the
// values it does not declare). Engine objects are referenced through Handle<T> (a path in the
// JSON, see Templates.h), assets through std::shared_ptr<T> (see AssetResolver.h).
#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/AssetResolver.h"
#include "engine/EnumValues.h"
#include "engine/Math.h"
#include "engine/Object.h"
#include "engine/Reflection.h"
#include "engine/TypeName.h"

namespace engine {

class GameObject;
class Component;
class Transform;

// Maps objects of a source tree to their copies, so that references inside a copied tree point
// into the copy.
using RefMap = std::unordered_map<const Object*, Object*>;

// The state of one read of a template or scene: where it is (for messages and for references
// relative to the tree being read), the trees read so far, and the work left until every
// object exists (references, serialised properties).
class FieldContext {
public:
    // `where` opens every message: "template hero", "Scene 'Level_1'".
    explicit FieldContext(std::string where) : where_(std::move(where)) {}

    struct Place {
        GameObject* object = nullptr;
        GameObject* treeRoot = nullptr;
        std::string component;  // empty for the object's own keys
    };
    void SetPlace(Place place) { place_ = std::move(place); }
    const Place& place() const { return place_; }

    // Every tree of the scene or template, in order; "/Name/..." references start from them.
    void AddRoot(GameObject* root) { roots_.push_back(root); }
    const std::vector<GameObject*>& Roots() const { return roots_; }

    void Defer(std::function<void()> fixup) { fixups_.push_back(std::move(fixup)); }
    // In the order deferred: references first, then the properties that were read with them.
    void RunFixups();

    // "" or "." is the tree's root, "a/b" a path below it, "/Root/a/b" a path from the roots.
    GameObject* Resolve(const std::string& path, GameObject* treeRoot) const;

    [[noreturn]] void Fail(const std::string& field, const std::string& text) const { FailAt(place_, field, text); }
    [[noreturn]] void FailAt(const Place& place, const std::string& field, const std::string& text) const;
    void WarnAt(const Place& place, const std::string& field, const std::string& text) const;
    // "template hero: object 'Body/Arm', component Marker, field 'count'"
    std::string Describe(const Place& place, const std::string& field) const;

private:
    std::string where_;
    Place place_;
    std::vector<GameObject*> roots_;
    std::vector<std::function<void()>> fixups_;
};

// Where a tree is written from, so that references come out as paths the loader reads back.
class WriteContext {
public:
    explicit WriteContext(const GameObject* root) : root_(root) {}
    // A path below the written tree ("" its root), "/Root/a" for an object of a scene, or null.
    nlohmann::json RefTo(const Object* target) const;

private:
    const GameObject* root_;
};

namespace detail {

// A short text of a JSON value for a message: a scalar as written, anything else by its kind.
std::string Brief(const nlohmann::json& j);
std::string NumberText(double d);

template <class T> std::string RangeText() {
    if constexpr (std::is_floating_point_v<T>)
        return NumberText(-double(std::numeric_limits<T>::max())) + " to " + NumberText(double(std::numeric_limits<T>::max()));
    else
        return std::to_string(+std::numeric_limits<T>::min()) + " to " + std::to_string(+std::numeric_limits<T>::max());
}

template <class T> [[noreturn]] void NotData(FieldContext& ctx, const std::string& name) {
    if constexpr (std::is_pointer_v<T> && std::is_base_of_v<Object, std::remove_cv_t<std::remove_pointer_t<T>>>)
        ctx.Fail(name, "cannot be set from a template: it holds a raw pointer (hold engine objects by engine::Handle)");
    else
        ctx.Fail(name, "cannot be set from a template");
}

// Reads a number into T when it fits; a fraction into an integer is cut towards zero.
template <class T> void ReadNumber(T& out, const nlohmann::json& j, FieldContext& ctx, const std::string& name) {
    if (!j.is_number()) ctx.Fail(name, "number expected, got " + Brief(j));
    auto outside = [&] { ctx.Fail(name, Brief(j) + " is out of range (" + RangeText<T>() + ")"); };
    if constexpr (std::is_floating_point_v<T>) {
        double d = j.get<double>();
        if (!std::isfinite(d) || std::fabs(d) > double(std::numeric_limits<T>::max())) outside();
        out = T(d);
    } else if (j.is_number_unsigned()) {
        auto u = j.get<uint64_t>();
        if (u > uint64_t(std::numeric_limits<T>::max())) outside();
        out = T(u);
    } else if (j.is_number_integer()) {
        auto i = j.get<int64_t>();
        if constexpr (std::is_signed_v<T>) {
            if (i < int64_t(std::numeric_limits<T>::min()) || i > int64_t(std::numeric_limits<T>::max())) outside();
        } else {
            if (i < 0 || uint64_t(i) > uint64_t(std::numeric_limits<T>::max())) outside();
        }
        out = T(i);
    } else {
        double t = std::trunc(j.get<double>());
        // Both bounds are powers of two (or zero), exact in a double.
        if (!(t >= double(std::numeric_limits<T>::min()) && t < double(std::numeric_limits<T>::max()) + 1.0))
            outside();
        out = T(t);
    }
}

}  // namespace detail

template <class T, class = void> struct FieldCodec;

// Fields of a type without a codec (callbacks, caches, Lua handles, raw pointers) are not
// template data: templates cannot set them and copies leave them as the new object made them.
template <class T, class>
struct FieldCodec {
    static constexpr bool kData = false;
    static void Read(T&, const nlohmann::json&, FieldContext& ctx, const std::string& name) {
        detail::NotData<T>(ctx, name);
    }
    static void Copy(T&, const T&, const RefMap&) {}
    static nlohmann::json Write(const T&, const WriteContext&) { return nullptr; }
};

template <class T>
struct FieldCodec<T, std::enable_if_t<std::is_arithmetic_v<T>>> {
    static constexpr bool kData = true;
    static void Read(T& out, const nlohmann::json& j, FieldContext& ctx, const std::string& name) {
        if constexpr (std::is_same_v<T, bool>) {
            if (!j.is_boolean()) ctx.Fail(name, "true or false expected, got " + detail::Brief(j));
            out = j.get<bool>();
        } else {
            detail::ReadNumber(out, j, ctx, name);
        }
    }
    static void Copy(T& dst, const T& src, const RefMap&) { dst = src; }
    static nlohmann::json Write(const T& v, const WriteContext&) { return v; }
};

template <>
struct FieldCodec<std::string> {
    static constexpr bool kData = true;
    static void Read(std::string& out, const nlohmann::json& j, FieldContext& ctx, const std::string& name) {
        if (!j.is_string()) ctx.Fail(name, "text expected, got " + detail::Brief(j));
        out = j.get<std::string>();
    }
    static void Copy(std::string& dst, const std::string& src, const RefMap&) { dst = src; }
    static nlohmann::json Write(const std::string& v, const WriteContext&) { return v; }
};

// An enum takes one of its declared values, by number or by name.
template <class E>
struct FieldCodec<E, std::enable_if_t<std::is_enum_v<E>>> {
    static constexpr bool kData = true;
    static void Read(E& out, const nlohmann::json& j, FieldContext& ctx, const std::string& name) {
        const auto& values = EnumValues<E>();
        if (j.is_string()) {
            auto text = j.get<std::string>();
            for (auto& v : values)
                if (v.name == text) {
                    out = v.value;
                    return;
                }
        } else if (j.is_number()) {
            std::underlying_type_t<E> n{};
            detail::ReadNumber(n, j, ctx, name);
            for (auto& v : values)
                if (v.value == E(n)) {
                    out = v.value;
                    return;
                }
        } else {
            ctx.Fail(name, "a value of " + std::string(TypeNameOf<E>()) + " expected, got " + detail::Brief(j));
        }
        std::string known;
        for (auto& v : values) known += (known.empty() ? "" : ", ") + std::string(v.name) + " = " + std::to_string(+static_cast<std::underlying_type_t<E>>(v.value));
        ctx.Fail(name, detail::Brief(j) + " is not a value of " + std::string(TypeNameOf<E>()) + " (" + known + ")");
    }
    static void Copy(E& dst, const E& src, const RefMap&) { dst = src; }
    static nlohmann::json Write(const E& v, const WriteContext&) { return +static_cast<std::underlying_type_t<E>>(v); }
};

namespace detail {
void ReadFloats(const nlohmann::json& j, float* out, size_t n, FieldContext& ctx, const std::string& name,
                const char* expected);
}  // namespace detail

#define ENGINE_FLOAT_CODEC(Type, N, ...)                                                                   \
    template <>                                                                                            \
    struct FieldCodec<Type> {                                                                              \
        static constexpr bool kData = true;                                                                \
        static void Read(Type& out, const nlohmann::json& j, FieldContext& ctx, const std::string& name) { \
            float f[N];                                                                                    \
            detail::ReadFloats(j, f, N, ctx, name, #N " numbers");                                         \
            out = Type(__VA_ARGS__);                                                                       \
        }                                                                                                  \
        static void Copy(Type& dst, const Type& src, const RefMap&) { dst = src; }                         \
        static nlohmann::json Write(const Type& v, const WriteContext&);                                   \
    };
ENGINE_FLOAT_CODEC(Vector2, 2, f[0], f[1])
ENGINE_FLOAT_CODEC(Vector3, 3, f[0], f[1], f[2])
ENGINE_FLOAT_CODEC(Vector4, 4, f[0], f[1], f[2], f[3])
ENGINE_FLOAT_CODEC(Rect, 4, f[0], f[1], f[2], f[3])
#undef ENGINE_FLOAT_CODEC

// A rotation is written as Euler degrees [x, y, z] or as a quaternion [x, y, z, w].
template <>
struct FieldCodec<Quaternion> {
    static constexpr bool kData = true;
    static void Read(Quaternion& out, const nlohmann::json& j, FieldContext& ctx, const std::string& name);
    static void Copy(Quaternion& dst, const Quaternion& src, const RefMap&) { dst = src; }
    static nlohmann::json Write(const Quaternion& v, const WriteContext&);
};

// Colours as [r, g, b] or [r, g, b, a] in 0..1, or "#RRGGBB" / "#RRGGBBAA".
template <>
struct FieldCodec<Color> {
    static constexpr bool kData = true;
    static void Read(Color& out, const nlohmann::json& j, FieldContext& ctx, const std::string& name);
    static void Copy(Color& dst, const Color& src, const RefMap&) { dst = src; }
    static nlohmann::json Write(const Color& v, const WriteContext&);
};
template <>
struct FieldCodec<Color32> {
    static constexpr bool kData = true;
    static void Read(Color32& out, const nlohmann::json& j, FieldContext& ctx, const std::string& name);
    static void Copy(Color32& dst, const Color32& src, const RefMap&) { dst = src; }
    static nlohmann::json Write(const Color32& v, const WriteContext&);
};

template <class T>
struct FieldCodec<std::vector<T>> {
    static constexpr bool kData = FieldCodec<T>::kData;
    static void Read(std::vector<T>& out, const nlohmann::json& j, FieldContext& ctx, const std::string& name) {
        if constexpr (!kData) {
            detail::NotData<T>(ctx, name);
        } else {
            if (!j.is_array()) ctx.Fail(name, "array expected, got " + detail::Brief(j));
            out.clear();
            // Elements are read in place: a reference fills its slot once the tree is complete,
            // so the list must not move until then.
            out.resize(j.size());
            for (size_t i = 0; i < j.size(); ++i) {
                std::string at = name + "[" + std::to_string(i) + "]";
                if constexpr (std::is_same_v<T, bool>) {
                    bool b = false;
                    FieldCodec<bool>::Read(b, j[i], ctx, at);
                    out[i] = b;
                } else {
                    FieldCodec<T>::Read(out[i], j[i], ctx, at);
                }
            }
        }
    }
    static void Copy(std::vector<T>& dst, const std::vector<T>& src, const RefMap& refs) {
        if constexpr (kData) {
            dst.resize(src.size());
            for (size_t i = 0; i < src.size(); ++i) {
                if constexpr (std::is_same_v<T, bool>)
                    dst[i] = src[i];
                else
                    FieldCodec<T>::Copy(dst[i], src[i], refs);
            }
        }
    }
    static nlohmann::json Write(const std::vector<T>& v, const WriteContext& w) {
        nlohmann::json a = nlohmann::json::array();
        if constexpr (kData)
            for (size_t i = 0; i < v.size(); ++i) a.push_back(FieldCodec<T>::Write(T(v[i]), w));
        return a;
    }
};

// What a reference to an object names: a path (see FieldContext::Resolve), or an object template
// by asset reference.
struct ObjectRef {
    std::string path;
    bool isAsset = false;
    AssetRef asset;
    std::string component;  // the registered type of the component meant, when the object has several
    std::string ToString() const { return isAsset ? asset.ToString() : path; }
    // A path as text, {"ref": path}, {"asset": ...} or {"bundle": ..., "asset": ...}; the last
    // three may add "component": type name.
    static bool Parse(const nlohmann::json& j, ObjectRef& out, std::string* error);
};

// Narrows an object to what a field of a given type holds: the object, its transform or its
// first component of that type (or the first of the named registered type that is one).
using RefCast = Object* (*)(GameObject* go, const std::string& component);

// The object a reference names, narrowed by `cast` to the field's type; null with `why` set.
Object* ResolveObjectRef(const FieldContext& ctx, const ObjectRef& ref, GameObject* treeRoot, RefCast cast,
                         std::string_view typeName, std::string* why);

// References to engine objects: checked handles, so that a destroyed target reads as none. A
// component reference takes that component of the object named.
template <class T>
struct FieldCodec<Handle<T>> {
    static_assert(std::is_base_of_v<Object, T>);
    static constexpr bool kData = true;
    // Defined in ComponentRegistry.h, where the object types are complete.
    static Object* Cast(GameObject* go, const std::string& component);
    static void Read(Handle<T>& out, const nlohmann::json& j, FieldContext& ctx, const std::string& name) {
        out.Reset();
        if (j.is_null()) return;
        ObjectRef ref;
        std::string why;
        if (!ObjectRef::Parse(j, ref, &why)) ctx.Fail(name, why);
        Handle<T>* slot = &out;
        ctx.Defer([slot, ref = std::move(ref), place = ctx.place(), &ctx, name] {
            std::string why;
            Object* o = ResolveObjectRef(ctx, ref, place.treeRoot, &Cast, TypeNameOf<T>(), &why);
            if (!o) ctx.WarnAt(place, name, why);
            *slot = Handle<T>(static_cast<T*>(o));
        });
    }
    static void Copy(Handle<T>& dst, const Handle<T>& src, const RefMap& refs) {
        T* s = src.Get();
        auto it = s ? refs.find(s) : refs.end();
        dst = it != refs.end() ? Handle<T>(static_cast<T*>(it->second)) : src;
    }
    static nlohmann::json Write(const Handle<T>& v, const WriteContext& w) { return w.RefTo(v.Get()); }
};

// Assets, shared by reference. A shared_ptr of a type that is not a registered asset (a request,
// a cache) is not template data: it is refused when read and left alone by copies.
template <class T>
struct FieldCodec<std::shared_ptr<T>> {
    static constexpr bool kData = true;
    static void Read(std::shared_ptr<T>& out, const nlohmann::json& j, FieldContext& ctx, const std::string& name) {
        out.reset();
        if (j.is_null()) return;
        if (!AssetResolver::Registered<T>())
            ctx.Fail(name, "cannot be set from a template: " + std::string(TypeNameOf<T>()) + " is not an asset type");
        AssetRef ref;
        std::string why;
        if (!AssetRef::Parse(j, ref, &why)) ctx.Fail(name, why);
        out = AssetResolver::Load<T>(ref, &why);
        if (!out) ctx.WarnAt(ctx.place(), name, why);
    }
    static void Copy(std::shared_ptr<T>& dst, const std::shared_ptr<T>& src, const RefMap&) {
        if (AssetResolver::Registered<T>()) dst = src;
    }
    static nlohmann::json Write(const std::shared_ptr<T>& v, const WriteContext&) {
        auto ref = v ? AssetResolver::RefOf(v.get()) : std::nullopt;
        return ref ? ref->ToJson() : nlohmann::json();
    }
};

namespace detail {

template <class G> struct PropertyType;
template <class R, class C> struct PropertyType<R (C::*)() const> {
    using type = std::decay_t<R>;
};

// Reads the described members of obj from the keys of j; a key that names none is refused.
template <class T>
struct ReadMembers : VisitorBase {
    T& obj;
    const nlohmann::json& j;
    FieldContext& ctx;
    std::string prefix;
    std::vector<std::string> seen;
    ReadMembers(T& o, const nlohmann::json& jj, FieldContext& c, std::string p)
        : obj(o), j(jj), ctx(c), prefix(std::move(p)) {}
    template <class B> void Base() { Reflect<B>::Describe(*this); }
    template <class C, class M> void EditorField(std::string_view n, M C::*member) { Field(n, member); }
    template <class C, class M> void Field(std::string_view n, M C::*member) {
        auto it = j.find(std::string(n));
        if (it == j.end()) return;
        seen.emplace_back(n);
        FieldCodec<M>::Read(obj.*member, *it, ctx, prefix + std::string(n));
    }
    template <class G, class S> void SerializedProperty(std::string_view n, G /*get*/, S set) {
        using V = typename PropertyType<G>::type;
        auto it = j.find(std::string(n));
        if (it == j.end()) return;
        seen.emplace_back(n);
        // Read into a value of its own and set it once the references in it are resolved.
        auto value = std::make_shared<V>();
        FieldCodec<V>::Read(*value, *it, ctx, prefix + std::string(n));
        T* o = &obj;
        ctx.Defer([o, value, set] { (o->*set)(std::move(*value)); });
    }
    void Run() {
        Reflect<T>::Describe(*this);
        for (auto it = j.begin(); it != j.end(); ++it)
            if (std::find(seen.begin(), seen.end(), it.key()) == seen.end())
                ctx.Fail(prefix + it.key(), "no such field");
    }
};

template <class T>
struct CopyMembers : VisitorBase {
    const T& src;
    T& dst;
    const RefMap& refs;
    CopyMembers(const T& s, T& d, const RefMap& r) : src(s), dst(d), refs(r) {}
    template <class B> void Base() { Reflect<B>::Describe(*this); }
    template <class C, class M> void EditorField(std::string_view n, M C::*member) { Field(n, member); }
    template <class C, class M> void Field(std::string_view, M C::*member) {
        FieldCodec<M>::Copy(dst.*member, src.*member, refs);
    }
    template <class G, class S> void SerializedProperty(std::string_view, G get, S set) {
        using V = typename PropertyType<G>::type;
        if constexpr (FieldCodec<V>::kData) {
            V out{};
            FieldCodec<V>::Copy(out, (src.*get)(), refs);
            (dst.*set)(std::move(out));
        }
    }
};

template <class T>
struct WriteMembers : VisitorBase {
    const T& obj;
    nlohmann::json& out;
    const WriteContext& w;
    WriteMembers(const T& o, nlohmann::json& j, const WriteContext& wc) : obj(o), out(j), w(wc) {}
    template <class B> void Base() { Reflect<B>::Describe(*this); }
    template <class C, class M> void EditorField(std::string_view n, M C::*member) { Field(n, member); }
    template <class C, class M> void Field(std::string_view n, M C::*member) {
        if constexpr (FieldCodec<M>::kData) out[std::string(n)] = FieldCodec<M>::Write(obj.*member, w);
    }
    template <class G, class S> void SerializedProperty(std::string_view n, G get, S) {
        using V = typename PropertyType<G>::type;
        if constexpr (FieldCodec<V>::kData) out[std::string(n)] = FieldCodec<V>::Write((obj.*get)(), w);
    }
};

}  // namespace detail

// Plain described records (not engine objects) nest as JSON objects. A record type that is also
// a registered asset type (AnimationCurve) takes an asset reference as well.
template <class T>
struct FieldCodec<T, std::enable_if_t<std::is_class_v<T> && !std::is_base_of_v<Object, T> && Described<T> &&
                                      std::is_default_constructible_v<T>>> {
    static constexpr bool kData = true;
    static void Read(T& out, const nlohmann::json& j, FieldContext& ctx, const std::string& name) {
        if (j.is_object() && j.contains("asset") && AssetResolver::Registered<T>()) {
            AssetRef ref;
            std::string why;
            if (!AssetRef::Parse(j, ref, &why)) ctx.Fail(name, why);
            auto a = AssetResolver::Load<T>(ref, &why);
            if (!a) ctx.Fail(name, why);
            out = *a;
            return;
        }
        if (!j.is_object()) ctx.Fail(name, "object expected, got " + detail::Brief(j));
        detail::ReadMembers<T>(out, j, ctx, name + ".").Run();
    }
    static void Copy(T& dst, const T& src, const RefMap& refs) {
        detail::CopyMembers<T> v(src, dst, refs);
        Reflect<T>::Describe(v);
    }
    static nlohmann::json Write(const T& v, const WriteContext& w) {
        nlohmann::json j = nlohmann::json::object();
        detail::WriteMembers<T> m(v, j, w);
        Reflect<T>::Describe(m);
        return j;
    }
};

}  // namespace engine
