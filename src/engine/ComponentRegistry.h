#pragma once
// Component types by name, for templates and scenes. Field values come from each type's
// reflection description, so what a template sets is exactly what scripts see.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/Component.h"
#include "engine/FieldCodec.h"
#include "engine/Reflection.h"
#include "engine/TypeName.h"

namespace engine {

struct ComponentType {
    std::string name;
    std::type_index type = typeid(void);
    std::function<std::unique_ptr<Component>()> create;
    std::function<bool(const Component&)> isInstance;
    // Sets the fields and serialised properties a template gives; an unknown key is refused.
    std::function<void(Component&, const nlohmann::json&, FieldContext&)> apply;
    // Copies fields and serialised properties (assets by reference, references into the copied
    // tree remapped); callbacks and other state that is not template data stay as created.
    std::function<void(const Component&, Component&, const RefMap&)> copy;
    std::function<nlohmann::json(const Component&, const WriteContext&)> save;
};

class ComponentRegistry {
public:
    template <class T> static void Register() {
        ComponentType t;
        t.name = std::string(TypeNameOf<T>());
        t.type = typeid(T);
        t.create = [] { return std::unique_ptr<Component>(new T()); };
        t.isInstance = [](const Component& c) {
            // Every component is one of its bases; a cast would compare a reference's address with null.
            if constexpr (std::is_base_of_v<T, Component>)
                return true;
            else
                return dynamic_cast<const T*>(&c) != nullptr;
        };
        t.apply = [](Component& c, const nlohmann::json& fields, FieldContext& ctx) {
            detail::ReadMembers<T>(static_cast<T&>(c), fields, ctx, "").Run();
        };
        t.copy = [](const Component& s, Component& d, const RefMap& refs) {
            detail::CopyMembers<T> v(static_cast<const T&>(s), static_cast<T&>(d), refs);
            Reflect<T>::Describe(v);
        };
        t.save = [](const Component& c, const WriteContext& w) {
            nlohmann::json j = nlohmann::json::object();
            detail::WriteMembers<T> v(static_cast<const T&>(c), j, w);
            Reflect<T>::Describe(v);
            return j;
        };
        Add(std::move(t));
    }

    static const ComponentType* Find(const std::string& name);
    // The registration of the object's exact type, or none.
    static const ComponentType* TypeOf(const Component& c);
    static bool IsA(const Component& c, const std::string& name);
    static const char* NameOf(const Component& c);

private:
    static void Add(ComponentType t);
};

}  // namespace engine

#include "engine/Transform.h"

namespace engine {
template <class T>
Object* FieldCodec<Handle<T>>::Cast(GameObject* go, const std::string& component) {
    if (!go) return nullptr;
    if (!component.empty()) {
        if constexpr (std::is_base_of_v<Component, T> || std::is_same_v<T, Object>) {
            for (auto& c : go->Components())
                if (c->IsAlive() && ComponentRegistry::IsA(*c, component))
                    if (auto* t = dynamic_cast<T*>(c.get())) return t;
        }
        return nullptr;
    }
    if constexpr (std::is_same_v<T, GameObject> || std::is_same_v<T, Object>)
        return go;
    else if constexpr (std::is_same_v<T, Transform>)
        return go->transform();
    else
        return go->template GetComponent<T>();
}
}  // namespace engine
