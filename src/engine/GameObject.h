#pragma once
// Scene objects and their components.
#include <memory>
#include <string>
#include <typeindex>
#include <vector>

#include "engine/Object.h"

namespace engine {

class Component;
class Transform;
class Scene;

class GameObject final : public Object {
public:
    // A new active object at the root of the active scene.
    static GameObject* Create(std::string name = "New Game Object");
    // The first active object with this name, in the loaded scenes and survive-load objects.
    // A name with '/' is a path from a root object down through children.
    static GameObject* Find(const std::string& name);

    Transform* transform() const { return transform_; }
    Transform* GetTransform() const { return transform_; }

    bool activeSelf() const { return active_; }
    bool activeInHierarchy() const;
    void SetActive(bool active);
    int layer = 0;
    std::string tag = "Untagged";
    bool CompareTag(const std::string& t) const { return tag == t; }

    template <class T> T* AddComponent() {
        auto c = std::make_unique<T>();
        T* raw = c.get();
        Attach(std::move(c));
        return raw;
    }
    Component* AddComponent(std::unique_ptr<Component> component);

    template <class T> T* GetComponent() const {
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get()); t && Object::Alive(t)) return t;
        return nullptr;
    }
    template <class T> std::vector<T*> GetComponents() const {
        std::vector<T*> out;
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get()); t && Object::Alive(t)) out.push_back(t);
        return out;
    }
    // Searches this object then its children, depth first; inactive ones only when asked.
    template <class T> T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T> std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
    template <class T> T* GetComponentInParent() const;
    Component* GetComponentByTypeName(const std::string& typeName) const;
    // By the name a type is registered under for templates; throws for an unknown name.
    Component* AddComponentByTypeName(const std::string& typeName);
    const std::vector<std::unique_ptr<Component>>& Components() const { return components_; }

    Scene* scene() const { return scene_; }
    bool IsTemplate() const { return isTemplate_; }

    // Defined in Transform.h, where the types it names are complete.
    template <class V> static void Describe(V& v);

    ~GameObject() override;

private:
    GameObject();
    Component* Attach(std::unique_ptr<Component> component);
    void DestroyNow() override;
    void PropagateActive(bool wasActive) { PropagateActive(wasActive, activeInHierarchy()); }
    // Tells the subtree's behaviours that its activity went from wasActive to now.
    void PropagateActive(bool wasActive, bool now);

    bool active_ = true;
    bool isTemplate_ = false;
    Transform* transform_ = nullptr;
    Scene* scene_ = nullptr;
    std::vector<std::unique_ptr<Component>> components_;

    friend class Engine;
    friend class Object;
    friend class Transform;
    friend class Templates;
    friend class Scene;
    friend class SceneManager;
};

}  // namespace engine
