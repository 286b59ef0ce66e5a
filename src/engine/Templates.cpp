#include "engine/Templates.h"

#include "engine/ComponentRegistry.h"
#include "engine/Debug.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/SceneManager.h"
#include "engine/Transform.h"

namespace engine {
namespace {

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

}  // namespace

GameObject* Templates::Build(const nlohmann::json& j, Transform* parent, bool isTemplate, FieldContext& ctx) {
    if (!j.is_object()) throw TemplateError("object expected");
    GameObject* go = GameObject::Create(j.value("name", std::string("GameObject")));
    if (isTemplate) go->isTemplate_ = true;
    if (parent) go->transform()->SetParent(parent, false);
    go->active_ = j.value("active", true);
    go->layer = j.value("layer", 0);
    go->tag = j.value("tag", std::string("Untagged"));
    ReadTransform(go->transform(), j, ctx);
    if (auto comps = j.find("components"); comps != j.end()) {
        if (!comps->is_array()) throw TemplateError("'components' of " + go->GetName() + " must be an array");
        for (auto& cj : *comps) {
            std::string type = cj.value("type", std::string());
            const ComponentType* ct = ComponentRegistry::Find(type);
            if (!ct) throw TemplateError("unknown component type '" + type + "' on " + go->GetName());
            Component* c = go->AddComponent(ct->create());
            if (auto* b = dynamic_cast<Behaviour*>(c)) b->enabled_ = cj.value("enabled", true);
            if (auto f = cj.find("fields"); f != cj.end()) ct->apply(*c, *f, ctx);
        }
    }
    if (auto kids = j.find("children"); kids != j.end()) {
        if (!kids->is_array()) throw TemplateError("'children' of " + go->GetName() + " must be an array");
        for (auto& kj : *kids) Build(kj, go->transform(), isTemplate, ctx);
    }
    return go;
}

namespace {
void CollectTree(GameObject* root, std::vector<GameObject*>& out) {
    out.push_back(root);
    for (auto* c : root->transform()->Children())
        if (Object::Alive(c)) CollectTree(c->gameObject(), out);
}

}  // namespace

GameObject* Templates::FromJson(const nlohmann::json& j, const std::string& name, std::string* error) {
    Engine& e = Engine::Get();
    FieldContext ctx(name);
    e.SuspendAwake();
    GameObject* root = nullptr;
    try {
        root = Build(j, nullptr, true, ctx);
        root->scene_ = nullptr;
        ctx.SetRoot(root);
        ctx.RunFixups();
    } catch (const std::exception& ex) {
        if (error) *error = "template " + name + ": " + ex.what();
        if (root) e.DestroyImmediate(root);
        e.ResumeAwake(nullptr);
        return nullptr;
    }
    e.ResumeAwake(nullptr);
    return root;
}

GameObject* Templates::BuildLive(const nlohmann::json& j, Transform* parent, const std::string& where) {
    Engine& e = Engine::Get();
    FieldContext ctx(where);
    e.SuspendAwake();
    GameObject* root = nullptr;
    try {
        root = Build(j, parent, false, ctx);
        ctx.SetRoot(root);
        ctx.RunFixups();
    } catch (...) {
        if (root) e.DestroyImmediate(root);
        e.ResumeAwake(nullptr);
        throw;
    }
    e.ResumeAwake(root);
    return root;
}

GameObject* Templates::Instantiate(GameObject* original, Transform* parent, bool worldPositionStays) {
    if (!Object::Alive(original)) throw DestroyedObjectError("The Object you want to instantiate is null.");
    Engine& e = Engine::Get();
    std::vector<GameObject*> src;
    CollectTree(original, src);
    RefMap refs;
    e.SuspendAwake();
    GameObject* root = nullptr;
    std::vector<std::pair<const Component*, Component*>> pairs;
    for (GameObject* s : src) {
        GameObject* c = GameObject::Create(s == original ? s->GetName() + "(Clone)" : s->GetName());
        if (s == original) root = c;
        c->active_ = s->active_;
        c->layer = s->layer;
        c->tag = s->tag;
        refs[s] = c;
        refs[s->transform()] = c->transform();
        Transform* sp = s->transform()->parent();
        if (s != original) c->transform()->SetParent(static_cast<Transform*>(refs.at(sp)), false);
        c->transform()->localPosition_ = s->transform()->localPosition_;
        c->transform()->localRotation_ = s->transform()->localRotation_;
        c->transform()->localScale_ = s->transform()->localScale_;
        for (auto& comp : s->Components()) {
            if (!comp->IsAlive() || dynamic_cast<Transform*>(comp.get())) continue;
            const ComponentType* ct = ComponentRegistry::TypeOf(*comp);
            if (!ct) {
                Debug::LogError(std::string("Instantiate: component of unregistered type on ") + s->GetName() +
                                " is not copied");
                continue;
            }
            Component* nc = c->AddComponent(ct->create());
            if (auto* b = dynamic_cast<Behaviour*>(comp.get())) static_cast<Behaviour*>(nc)->enabled_ = b->enabled_;
            refs[comp.get()] = nc;
            pairs.emplace_back(comp.get(), nc);
        }
    }
    for (auto& [s, d] : pairs) ComponentRegistry::TypeOf(*s)->copy(*s, *d, refs);
    if (parent) {
        root->transform()->SetParent(parent, worldPositionStays);
    } else {
        root->transform()->SetParent(nullptr, false);
    }
    if (!parent) {
        // A template's copy keeps the template's placement as its world placement.
        root->transform()->SetPosition(original->transform()->position());
        root->transform()->SetRotation(original->transform()->rotation());
    }
    e.ResumeAwake(root);
    return root;
}

nlohmann::json Templates::ToJson(const GameObject* root) {
    nlohmann::json j;
    j["name"] = root->GetName();
    j["active"] = root->activeSelf();
    j["layer"] = root->layer;
    j["tag"] = root->tag;
    Transform* t = root->transform();
    j["position"] = FieldCodec<Vector3>::Write(t->localPosition());
    j["rotation"] = FieldCodec<Quaternion>::Write(t->localRotation());
    j["scale"] = FieldCodec<Vector3>::Write(t->localScale());
    nlohmann::json comps = nlohmann::json::array();
    for (auto& c : root->Components()) {
        if (!c->IsAlive() || dynamic_cast<Transform*>(c.get())) continue;
        const ComponentType* ct = ComponentRegistry::TypeOf(*c);
        if (!ct) continue;
        nlohmann::json cj{{"type", ct->name}, {"fields", ct->save(*c)}};
        if (auto* b = dynamic_cast<Behaviour*>(c.get())) cj["enabled"] = b->GetEnabled();
        comps.push_back(cj);
    }
    j["components"] = comps;
    nlohmann::json kids = nlohmann::json::array();
    for (auto* c : t->Children())
        if (Object::Alive(c)) kids.push_back(ToJson(c->gameObject()));
    j["children"] = kids;
    return j;
}

}  // namespace engine
