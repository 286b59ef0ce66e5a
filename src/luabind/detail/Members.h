#pragma once
// What a class registration adds to the state: members, accessors, dotted names, enum values.
#include <string>
#include <string_view>

#include "luabind/detail/Invoke.h"

namespace luabind::detail {

// Property and field accessors as the state keeps them.
struct Accessor : HolderBase {
    std::string name;
    int (*get)(lua_State*, Accessor*) = nullptr;
    int (*set)(lua_State*, Accessor*) = nullptr;
};

void MarkRegistered(lua_State* L, ClassInfo* info, std::string_view dottedName);
void AddMethod(lua_State* L, ClassInfo* info, std::string_view name, Callable* c, bool isStatic);
void AddRawMethod(lua_State* L, ClassInfo* info, std::string_view name, lua_CFunction f, bool isStatic);
void AddAccessor(lua_State* L, ClassInfo* info, std::string_view name, Accessor* get, Accessor* set, bool isStatic);
// Places the value on top of the stack at a dotted global name, making the tables on the way;
// pops it.
void SetDotted(lua_State* L, std::string_view dottedName);
void AddEnumValue(lua_State* L, int tableRef, std::string_view name, double value);

template <class V> struct IsFunction : std::false_type {};
template <class S> struct IsFunction<std::function<S>> : std::true_type {};

// Runs an accessor body; a bad value reads "bad value for 'name' (...)".
template <class Fn> int ProtectSet(lua_State* L, const std::string& name, Fn&& fn) {
    return Protect(L, name, [&] {
        try {
            return fn();
        } catch (const ArgError& e) {
            ArgError asValue = e;
            asValue.index = 0;
            throw asValue;
        }
    });
}

}  // namespace luabind::detail
