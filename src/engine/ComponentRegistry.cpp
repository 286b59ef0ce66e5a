/*
 * Holds the registered component types in one process-wide table, created on first use. Lookups go
 * by name or by the exact C++ type.
 */
#include "engine/ComponentRegistry.h"

#include "engine/Debug.h"

namespace engine {
namespace {
struct Registry {
    std::map<std::string, ComponentType> byName;
    std::unordered_map<std::type_index, const ComponentType*> byType;
};
Registry& R() {
    static Registry r;
    return r;
}
}  // namespace

void ComponentRegistry::Add(ComponentType t) {
    auto& r = R();
    std::string name = t.name;
    auto type = t.type;
    r.byName[name] = std::move(t);
    // Map nodes do not move as others are added, so this pointer stays valid; registering a name
    // again overwrites the entry in place.
    r.byType[type] = &r.byName[name];
}

const ComponentType* ComponentRegistry::Find(const std::string& name) {
    auto& r = R();
    auto it = r.byName.find(name);
    return it == r.byName.end() ? nullptr : &it->second;
}

const ComponentType* ComponentRegistry::TypeOf(const Component& c) {
    auto& r = R();
    // typeid gives the dynamic type, so an unregistered subclass finds nothing even when its base
    // is registered.
    auto it = r.byType.find(std::type_index(typeid(c)));
    return it == r.byType.end() ? nullptr : it->second;
}

bool ComponentRegistry::IsA(const Component& c, const std::string& name) {
    const ComponentType* t = Find(name);
    return t && t->isInstance(c);
}

const char* ComponentRegistry::NameOf(const Component& c) {
    const ComponentType* t = TypeOf(c);
    return t ? t->name.c_str() : "Component";
}

}  // namespace engine
