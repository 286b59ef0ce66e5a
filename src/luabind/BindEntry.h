#pragma once
// One line of a folder's class table: the class's Lua registrar, what a list check needs (its
// Lua name and the type tags of the class and of its described ancestors), and, for a concrete
// component, its registration for templates and scenes. Each name is the class's own
// (engine::TypeNameOf), so a table line names a class once:
//
//     luabind::Bind<startup::OneInstance>()
//     luabind::Bind<Foo>(&FooExtras)          // void FooExtras(luabind::ClassBuilder<Foo>&)
//     luabind::TemplateOnly<Bar>()            // a component templates use and Lua does not see
#include <string>
#include <vector>

#include "engine/ComponentRegistry.h"
// Component descriptions name Transform, which Component.h only declares.
#include "engine/Transform.h"
#include "engine/TypeName.h"
#include "luabind/Class.h"
#include "luabind/Runtime.h"

namespace luabind {

struct BindEntry {
    std::string name;
    Registrar registrar;  // empty for a template-only line
    const void* tag = nullptr;
    std::vector<const void*> ancestors;  // every described base, nearest first
    void (*registerType)() = nullptr;    // templates and scenes, for concrete components
};

template <class T> void CollectAncestors(std::vector<const void*>& out) {
    if constexpr (engine::Described<T> && !std::is_enum_v<T>) {
        detail::BaseVisitor v([&]<class B>() {
            out.push_back(detail::TypeTag<B>());
            CollectAncestors<B>(out);
        });
        engine::Describe<T>(v);
    }
}

template <class T> constexpr bool IsTemplateComponent =
    std::is_base_of_v<engine::Component, T> && !std::is_abstract_v<T> && std::is_default_constructible_v<T>;

template <class T> BindEntry TemplateOnly() {
    static_assert(IsTemplateComponent<T>, "only concrete components go into templates");
    BindEntry e;
    e.name = std::string(engine::TypeNameOf<T>());
    e.tag = detail::TypeTag<T>();
    e.registerType = [] { engine::ComponentRegistry::Register<T>(); };
    return e;
}

template <class T, class F> BindEntry Bind(F extras) {
    BindEntry e;
    e.name = std::string(engine::TypeNameOf<T>());
    e.tag = detail::TypeTag<T>();
    CollectAncestors<T>(e.ancestors);
    e.registrar = [extras](lua_State* L) {
        auto c = Class<T>(L);
        extras(c);
    };
    if constexpr (IsTemplateComponent<T>) e.registerType = [] { engine::ComponentRegistry::Register<T>(); };
    return e;
}

template <class T> BindEntry Bind() {
    return Bind<T>([](ClassBuilder<T>&) {});
}

// Registers the table's components for templates and scenes.
inline void RegisterTypes(const std::vector<BindEntry>& table) {
    for (auto& e : table)
        if (e.registerType) e.registerType();
}

}  // namespace luabind
