/*
 * Builds object trees from JSON, copies existing trees and writes them back to JSON. Each build or
 * copy runs with awakening suspended, so no component wakes in a half-made tree; the matching
 * resume gets the root to wake, or null when nothing should. A build collects its roots in a
 * context, runs the deferred fixups once the trees are complete, and on an error destroys those
 * roots before resuming. Inert trees carry the template flag until Wake clears it and puts them in
 * a scene.
 */
#include "engine/Templates.h"

#include "engine/ComponentRegistry.h"
#include "engine/Debug.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/SceneManager.h"
#include "engine/Transform.h"

namespace engine {
namespace {

// Values are local to the parent. A key that is absent leaves that part of the transform as it was
// created.
void ReadTransform(Transform* t, const nlohmann::json& j, FieldContext& ctx) {
    if (auto it = j.find("position"); it != j.end()) {
        Vector3 p;
        FieldCodec<Vector3>::Read(p, *it, ctx, "position");
        t->SetLocalPosition(p);
    }
    if (auto it = j.find("rotation"); it != j.end()) {
        Quaternion q = Quaternion::identity;
        FieldCodec<Quaternion>::Read(q, *it, ctx, "rotation");
        t->SetLocalRotation(q);
    }
    if (auto it = j.find("scale"); it != j.end()) {
        Vector3 s(1, 1, 1);
        FieldCodec<Vector3>::Read(s, *it, ctx, "scale");
        t->SetLocalScale(s);
    }
}

// An absent key leaves out untouched, so the caller's initial value serves as the default.
template <class T> void ReadKey(T& out, const nlohmann::json& j, const char* key, FieldContext& ctx) {
    if (auto it = j.find(key); it != j.end()) FieldCodec<T>::Read(out, *it, ctx, key);
}

// Every object of the tree, parents before children, siblings in order.
std::vector<GameObject*> TreeOf(GameObject* root) {
    std::vector<GameObject*> out;
    std::vector<GameObject*> stack{root};
    while (!stack.empty()) {
        GameObject* go = stack.back();
        stack.pop_back();
        out.push_back(go);
        auto& kids = go->transform()->Children();
        // Pushed in reverse so that they are popped in order: with children A and B, A and its
        // whole subtree come out before B. A dead child is left out together with its subtree.
        for (auto it = kids.rbegin(); it != kids.rend(); ++it)
            if (Object::Alive(*it)) stack.push_back((*it)->gameObject());
    }
    return out;
}

void DestroyRoots(const std::vector<GameObject*>& roots) {
    for (GameObject* r : roots)
        if (Object::Alive(r)) Engine::Get().DestroyImmediate(r);
}

// An error of the loader names where it happened already; anything else is given the place.
std::string WithWhere(const std::string& where, const std::exception& e) {
    // The test is for a prefix: with where "template Box", the error "bad value" becomes "template
    // Box: bad value", while one already starting with "template Box" stays as it is.
    std::string what = e.what();
    return what.rfind(where, 0) == 0 ? what : where + ": " + what;
}

}  // namespace

GameObject* Templates::Build(const nlohmann::json& j, Transform* parent, bool isTemplate, FieldContext& ctx) {
    // Depth first with a stack of its own, creating objects in the order a recursive walk would.
    struct Pending {
        // Points into the caller's JSON, which must stay unchanged until the build ends.
        const nlohmann::json* j;
        Transform* parent;
    };
    std::vector<Pending> stack{{&j, parent}};
    GameObject* root = nullptr;
    while (!stack.empty()) {
        Pending p = stack.back();
        stack.pop_back();
        const nlohmann::json& node = *p.j;
        // The object does not exist yet, so an error up to its creation is placed at its parent,
        // or at no object for the root.
        ctx.SetPlace({p.parent && root ? p.parent->gameObject() : nullptr, root, ""});
        // The code after each Fail counts on it not returning, since it goes on to use the value
        // just checked.
        if (!node.is_object()) ctx.Fail(root ? "children" : "", "object expected, got " + detail::Brief(node));
        std::string name = "GameObject";
        ReadKey(name, node, "name", ctx);

        GameObject* go = GameObject::Create(std::move(name));
        // Set before any component is added, so that components join an object already marked as a
        // template.
        if (isTemplate) go->isTemplate_ = true;
        if (!root) {
            root = go;
            // Registered before anything else about the object is read, so that the caller can
            // destroy it if a later step throws. Children are linked to their parent at once and
            // go with the root.
            ctx.AddRoot(go);
            if (p.parent) go->transform()->SetParent(p.parent, false);
        } else {
            go->transform()->LinkNew(p.parent);
        }
        ctx.SetPlace({go, root, ""});
        ReadKey(go->active_, node, "active", ctx);
        ReadKey(go->layer, node, "layer", ctx);
        ReadKey(go->tag, node, "tag", ctx);
        ReadTransform(go->transform(), node, ctx);

        if (auto comps = node.find("components"); comps != node.end()) {
            if (!comps->is_array()) ctx.Fail("components", "array expected, got " + detail::Brief(*comps));
            for (size_t i = 0; i < comps->size(); ++i) {
                const nlohmann::json& cj = (*comps)[i];
                std::string at = "components[" + std::to_string(i) + "]";
                if (!cj.is_object()) ctx.Fail(at, "object expected, got " + detail::Brief(cj));
                auto ti = cj.find("type");
                if (ti == cj.end() || !ti->is_string()) ctx.Fail(at, "a component names its \"type\"");
                std::string type = ti->get<std::string>();
                const ComponentType* ct = ComponentRegistry::Find(type);
                if (!ct) ctx.Fail(at, "unknown component type '" + type + "'");
                // Unknown keys are refused, so a misspelt "feilds" is reported instead of being
                // silently ignored.
                for (auto it = cj.begin(); it != cj.end(); ++it)
                    if (it.key() != "type" && it.key() != "enabled" && it.key() != "fields")
                        ctx.Fail(at + "." + it.key(), "unknown key of a component (type, enabled, fields)");
                Component* c = go->AddComponent(ct->create());
                // From here to the reset below, errors name the component's type as well as its
                // object.
                ctx.SetPlace({go, root, type});
                // Written straight to the member, so no setter runs during the build. A component
                // that is not a Behaviour accepts the key without using it.
                if (auto* b = dynamic_cast<Behaviour*>(c)) ReadKey(b->enabled_, cj, "enabled", ctx);
                if (auto f = cj.find("fields"); f != cj.end()) {
                    if (!f->is_object()) ctx.Fail("fields", "object expected, got " + detail::Brief(*f));
                    ct->apply(*c, *f, ctx);
                }
                ctx.SetPlace({go, root, ""});
            }
        }
        if (auto kids = node.find("children"); kids != node.end()) {
            if (!kids->is_array()) ctx.Fail("children", "array expected, got " + detail::Brief(*kids));
            // Pushed last to first, so the first child is built next, before its siblings.
            for (size_t i = kids->size(); i-- > 0;) stack.push_back({&(*kids)[i], go->transform()});
        }
    }
    return root;
}

// Failure is reported by a null result, with the text in error if the caller passed one.
GameObject* Templates::FromJson(const nlohmann::json& j, const std::string& name, std::string* error) {
    Engine& e = Engine::Get();
    FieldContext ctx("template " + name);
    e.SuspendAwake();
    try {
        Build(j, nullptr, true, ctx);
        ctx.RunFixups();
    } catch (const std::exception& ex) {
        if (error) *error = WithWhere("template " + name, ex);
        // Destroyed while awakening is still suspended, so that nothing of the broken tree wakes.
        DestroyRoots(ctx.Roots());
        e.ResumeAwake(nullptr);
        return nullptr;
    }
    e.ResumeAwake(nullptr);
    GameObject* root = ctx.Roots().front();
    // A template belongs to no scene, so it does not count among the objects of the active one.
    root->scene_ = nullptr;
    return root;
}

// Unlike FromJson, this reports failure by throwing, and the finished tree wakes before it is
// returned.
GameObject* Templates::BuildLive(const nlohmann::json& j, Transform* parent, const std::string& where) {
    Engine& e = Engine::Get();
    FieldContext ctx(where);
    e.SuspendAwake();
    try {
        Build(j, parent, false, ctx);
        ctx.RunFixups();
    } catch (const std::exception& ex) {
        DestroyRoots(ctx.Roots());
        e.ResumeAwake(nullptr);
        throw TemplateError(WithWhere(where, ex));
    }
    GameObject* root = ctx.Roots().front();
    // Outside the try block, so an exception from here would not destroy the finished tree.
    e.ResumeAwake(root);
    return root;
}

// All or nothing: if the second of three trees is bad, the first and the started second are
// destroyed and the third is not begun. An empty array gives no roots.
std::vector<GameObject*> Templates::BuildInert(const nlohmann::json& trees, const std::string& where) {
    Engine& e = Engine::Get();
    FieldContext ctx(where);
    e.SuspendAwake();
    try {
        if (!trees.is_array()) throw TemplateError(where + ": an array of objects expected");
        for (auto& t : trees) Build(t, nullptr, true, ctx);
        // Run once after the last tree, so that deferred work finds the objects of all the trees
        // in place.
        ctx.RunFixups();
    } catch (const std::exception& ex) {
        DestroyRoots(ctx.Roots());
        e.ResumeAwake(nullptr);
        throw TemplateError(WithWhere(where, ex));
    }
    e.ResumeAwake(nullptr);
    for (GameObject* r : ctx.Roots()) r->scene_ = nullptr;
    return ctx.Roots();
}

void Templates::Wake(const std::vector<GameObject*>& roots, Scene* scene) {
    Engine& e = Engine::Get();
    // A first pass turns every tree live before any root wakes, so code run by the first root
    // already sees the others as objects of the scene.
    for (GameObject* r : roots) {
        if (!Object::Alive(r)) continue;
        for (GameObject* go : TreeOf(r)) {
            go->isTemplate_ = false;
            go->scene_ = scene;
        }
    }
    for (GameObject* r : roots) {
        // Checked again, because waking an earlier root may have destroyed this one.
        if (!Object::Alive(r)) continue;
        // Suspends just to have a matching resume, which is the step that wakes a root.
        e.SuspendAwake();
        e.ResumeAwake(r);
    }
}

GameObject* Templates::Instantiate(GameObject* original, Transform* parent, bool worldPositionStays) {
    if (!Object::Alive(original)) throw DestroyedObjectError("The Object you want to instantiate is null.");
    Engine& e = Engine::Get();
    // Listed before any copy is made, so the copies cannot end up in the list, even when parent
    // lies inside the original.
    std::vector<GameObject*> src = TreeOf(original);
    // Maps each original object, transform and component to its copy, for redirecting references
    // inside the tree.
    RefMap refs;
    e.SuspendAwake();
    GameObject* root = nullptr;
    try {
        std::vector<std::pair<const Component*, Component*>> pairs;
        for (GameObject* s : src) {
            // Only the root's name is marked: Box becomes Box(Clone), and its children keep their
            // names. The template flag is not carried over, so a copy of a template is an ordinary
            // object.
            GameObject* c = GameObject::Create(s == original ? s->GetName() + "(Clone)" : s->GetName());
            if (s == original) root = c;
            c->active_ = s->active_;
            c->layer = s->layer;
            c->tag = s->tag;
            refs[s] = c;
            refs[s->transform()] = c->transform();
            // Parents come first, so the parent's copy exists.
            if (s != original) c->transform()->LinkNew(static_cast<Transform*>(refs.at(s->transform()->parent())));
            c->transform()->localPosition_ = s->transform()->localPosition_;
            c->transform()->localRotation_ = s->transform()->localRotation_;
            c->transform()->localScale_ = s->transform()->localScale_;
            for (auto& comp : s->Components()) {
                // The transform is skipped because the new object already has one, whose values
                // were copied above.
                if (!comp->IsAlive() || dynamic_cast<Transform*>(comp.get())) continue;
                const ComponentType* ct = ComponentRegistry::TypeOf(*comp);
                if (!ct) {
                    Debug::LogError(std::string("Instantiate: component of unregistered type on ") + s->GetName() +
                                    " is not copied");
                    continue;
                }
                Component* nc = c->AddComponent(ct->create());
                // The static cast holds because nc was created from the registered type of the
                // component being copied.
                if (auto* b = dynamic_cast<Behaviour*>(comp.get())) static_cast<Behaviour*>(nc)->enabled_ = b->enabled_;
                refs[comp.get()] = nc;
                pairs.emplace_back(comp.get(), nc);
            }
        }
        // Fields are copied in a second pass, when refs is complete, so that a component on the
        // root can refer to one on a child that was created later.
        for (auto& [s, d] : pairs) ComponentRegistry::TypeOf(*s)->copy(*s, *d, refs);
        // With a parent, the flag decides whether the world placement is kept. Without one, world
        // position and rotation are taken from the original: a child at (1, 0, 0) under an
        // unrotated, unscaled parent at (5, 0, 0) gives a copy at (6, 0, 0).
        if (parent) {
            root->transform()->SetParent(parent, worldPositionStays);
        } else {
            // A template's copy keeps the template's placement as its world placement.
            root->transform()->SetPosition(original->transform()->position());
            root->transform()->SetRotation(original->transform()->rotation());
        }
    } catch (...) {
        // The root is null if creating the first object failed. Until the tree is complete it has
        // no outside parent, and destroying it removes the copies linked below it.
        if (root) e.DestroyImmediate(root);
        e.ResumeAwake(nullptr);
        throw;
    }
    e.ResumeAwake(root);
    return root;
}

// Writes the same keys that Build reads, so the result can be built again. Dead objects and
// components are left out, as are components of unregistered types.
nlohmann::json Templates::ToJson(const GameObject* root) {
    WriteContext w(root);
    nlohmann::json out;
    // Each object is written into a slot of its parent's "children", sized once so that the
    // slots do not move while their subtrees are still to be written.
    std::vector<std::pair<const GameObject*, nlohmann::json*>> stack{{root, &out}};
    while (!stack.empty()) {
        auto [go, slot] = stack.back();
        stack.pop_back();
        nlohmann::json& j = *slot;
        j = nlohmann::json::object();
        j["name"] = go->GetName();
        j["active"] = go->activeSelf();
        j["layer"] = go->layer;
        j["tag"] = go->tag;
        Transform* t = go->transform();
        j["position"] = FieldCodec<Vector3>::Write(t->localPosition(), w);
        j["rotation"] = FieldCodec<Quaternion>::Write(t->localRotation(), w);
        j["scale"] = FieldCodec<Vector3>::Write(t->localScale(), w);
        nlohmann::json comps = nlohmann::json::array();
        for (auto& c : go->Components()) {
            if (!c->IsAlive() || dynamic_cast<Transform*>(c.get())) continue;
            const ComponentType* ct = ComponentRegistry::TypeOf(*c);
            if (!ct) continue;
            nlohmann::json cj{{"type", ct->name}, {"fields", ct->save(*c, w)}};
            // Written for a Behaviour only, matching what Build reads.
            if (auto* b = dynamic_cast<Behaviour*>(c.get())) cj["enabled"] = b->GetEnabled();
            comps.push_back(std::move(cj));
        }
        j["components"] = std::move(comps);
        // Live children are gathered first, so that the number of slots is known before the array
        // is sized.
        std::vector<const GameObject*> kids;
        for (auto* c : t->Children())
            if (Object::Alive(c)) kids.push_back(c->gameObject());
        j["children"] = nlohmann::json::array();
        // Reaches the underlying vector, because the JSON value itself offers no resize.
        auto& slots = j["children"].get_ref<nlohmann::json::array_t&>();
        slots.resize(kids.size());
        // Pushed in reverse, so children are written in sibling order; the slot index fixes each
        // one's place in the array.
        for (size_t i = kids.size(); i-- > 0;) stack.emplace_back(kids[i], &slots[i]);
    }
    return out;
}

}  // namespace engine
