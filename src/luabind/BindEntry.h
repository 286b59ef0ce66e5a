#pragma once
// One registrar of a registrar list together with what a list check needs: the Lua name and
// the type tags of the class and of its described ancestors.
//
//     luabind::Bind<startup::OneInstance>("OneInstance")
//     luabind::Bind<Foo>("Foo", [](luabind::ClassBuilder<Foo>& c) { c.Method("Extra", &Extra); })
#include <string>
#include <vector>

// Component descriptions name Transform, which Component.h only declares.
#include "engine/Transform.h"
#include "luabind/Class.h"
#include "luabind/Runtime.h"

namespace luabind {

struct BindEntry {
    std::string name;
    Registrar registrar;
    const void* tag = nullptr;
    std::vector<const void*> ancestors;  // every described base, nearest first
};

template <class T> void CollectAncestors(std::vector<const void*>& out) {
    if constexpr (engine::Described<T> && !std::is_enum_v<T>) {
        BaseVisitor v([&]<class B>() {
            out.push_back(TypeTag<B>());
            CollectAncestors<B>(out);
        });
        engine::Describe<T>(v);
    }
}

template <class T, class F> BindEntry Bind(std::string name, F extras) {
    BindEntry e;
    e.name = name;
    e.tag = TypeTag<T>();
    CollectAncestors<T>(e.ancestors);
    e.registrar = [name, extras](lua_State* L) {
        auto c = Class<T>(L, name);
        extras(c);
    };
    return e;
}

template <class T> BindEntry Bind(std::string name) {
    return Bind<T>(std::move(name), [](ClassBuilder<T>&) {});
}

}  // namespace luabind
