/*
 * Builds scene objects, finds them by name or path, attaches components and passes activity
 * changes on to behaviours. The engine takes ownership of each object in Create, and each object
 * owns its components. Components added here or through the header's template go through Attach,
 * which fills in their back pointers. The hierarchy walks start from transform_, so an object
 * needs its Transform before it is searched or its activity is queried.
 */
#include "engine/GameObject.h"

#include <typeinfo>

#include "engine/ComponentRegistry.h"
#include "engine/Engine.h"
#include "engine/SceneManager.h"
#include "engine/Transform.h"

namespace engine {

GameObject::GameObject() = default;
GameObject::~GameObject() = default;

GameObject* GameObject::Create(std::string name) {
    auto go = std::unique_ptr<GameObject>(new GameObject());
    // Must precede Attach, which copies the object's name into the Transform.
    go->SetName(std::move(name));
    go->scene_ = SceneManager::GetActiveScene();
    GameObject* raw = Engine::Get().Adopt(std::move(go));
    raw->Attach(std::make_unique<Transform>());
    return raw;
}

GameObject* GameObject::Find(const std::string& name) {
    auto* e = Engine::Current();
    if (!e || name.empty()) return nullptr;
    if (name.find('/') != std::string::npos) {
        // "/Root/a/b" becomes "Root/a/b": the root name is "Root" and "a/b" is looked up below it.
        // With no further slash, the root itself is the result.
        std::string path = name[0] == '/' ? name.substr(1) : name;
        size_t slash = path.find('/');
        std::string rootName = path.substr(0, slash);
        for (auto& go : e->Objects()) {
            if (!go->IsAlive() || go->isTemplate_ || go->transform_->parent()) continue;
            if (go->GetName() != rootName) continue;
            Transform* t = slash == std::string::npos ? go->transform_ : go->transform_->Find(path.substr(slash + 1));
            // A miss or an inactive target doesn't end the search, since another root may share
            // the name.
            if (t && t->gameObject()->activeInHierarchy()) return t->gameObject();
        }
        return nullptr;
    }
    for (auto& go : e->Objects())
        if (go->IsAlive() && !go->isTemplate_ && go->GetName() == name && go->activeInHierarchy()) return go.get();
    return nullptr;
}

bool GameObject::activeInHierarchy() const {
    if (isTemplate_) return false;
    for (const Transform* t = transform_; t; t = t->parent())
        if (!t->gameObject()->active_) return false;
    return true;
}

void GameObject::SetActive(bool active) {
    if (active == active_) return;
    // Taken before the flag changes; under an inactive parent both states are false and nobody is
    // notified.
    bool was = activeInHierarchy();
    active_ = active;
    PropagateActive(was);
}

void GameObject::PropagateActive(bool wasActive, bool now) {
    if (now == wasActive || isTemplate_) return;
    auto* e = Engine::Current();
    if (!e) return;
    // Walk the subtree; children whose own flag is off were and stay inactive.
    std::vector<GameObject*> stack{this};
    while (!stack.empty()) {
        GameObject* go = stack.back();
        stack.pop_back();
        // The starting object is exempt from the flag test, otherwise switching it off would
        // notify nothing.
        if (!go->IsAlive() || (go != this && !go->active_)) continue;
        // Indexing with a fresh size stays valid if a notification adds components, where
        // iterators would not.
        for (size_t i = 0; i < go->components_.size(); ++i)
            if (auto* b = dynamic_cast<Behaviour*>(go->components_[i].get()); b && b->IsAlive())
                e->NotifyActiveChanged(b, now);
        for (auto* c : go->transform_->Children()) stack.push_back(c->gameObject());
    }
}

Component* GameObject::Attach(std::unique_ptr<Component> component) {
    Component* raw = component.get();
    raw->gameObject_ = this;
    raw->SetName(GetName());
    auto* e = Engine::Current();
    raw->creationSeq_ = e ? e->NextSequence() : 0;
    // Only the first Transform is taken, and before the next line, so that a Transform's own
    // transform_ points to itself.
    if (auto* t = dynamic_cast<Transform*>(raw); t && !transform_) transform_ = t;
    raw->transform_ = transform_;
    components_.push_back(std::move(component));
    // Runs last, so a behaviour that wakes here already has its owner, transform and place in the
    // list.
    if (auto* b = dynamic_cast<Behaviour*>(raw); b && e) {
        e->RegisterBehaviour(b);
        // While a tree is built nothing wakes: skip the walk up to the root.
        if (!e->AwakeSuspended() && activeInHierarchy()) e->AwakeIfNeeded(b);
    }
    return raw;
}

Component* GameObject::AddComponent(std::unique_ptr<Component> component) { return Attach(std::move(component)); }

Component* GameObject::GetComponentByTypeName(const std::string& typeName) const {
    for (auto& c : components_)
        if (c->IsAlive() && ComponentRegistry::IsA(*c, typeName)) return c.get();
    return nullptr;
}

Component* GameObject::AddComponentByTypeName(const std::string& typeName) {
    const ComponentType* t = ComponentRegistry::Find(typeName);
    if (!t) throw std::invalid_argument("AddComponent: unknown component type '" + typeName + "'");
    return Attach(t->create());
}

void GameObject::DestroyNow() {}

}  // namespace engine
