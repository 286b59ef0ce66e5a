// The __index and __newindex handlers of instances and class tables, and Class(...).
#include <cstring>

#include "luabind/detail/Internal.h"

namespace luabind::detail {
namespace {

// The accessor stored under the key at index 2 in the table at an upvalue, or null; the stack
// is left as it was.
Accessor* AccessorFor(lua_State* L, int upvalue) {
    lua_pushvalue(L, 2);
    lua_rawget(L, lua_upvalueindex(upvalue));
    auto* a = lua_islightuserdata(L, -1) ? static_cast<Accessor*>(lua_touserdata(L, -1)) : nullptr;
    lua_pop(L, 1);
    return a;
}

// A setter was not found: either the member is read-only (it has a getter) or missing.
int RefuseWrite(lua_State* L, int getters, bool missingIsError) {
    auto* info = static_cast<ClassInfo*>(lua_touserdata(L, lua_upvalueindex(3)));
    const char* key = lua_tostring(L, 2);
    if (AccessorFor(L, getters))
        return luaL_error(L, "property '%s' of '%s' is read-only", key ? key : "?", info->name.c_str());
    if (missingIsError)
        return luaL_error(L, "field or property '%s' does not exist in '%s'", key ? key : "?", info->name.c_str());
    lua_rawset(L, 1);  // Lua may extend a class table with its own entries
    return 0;
}

int RunGetter(lua_State* L, Accessor* a) {
    int n = a->get(L, a);
    return n < 0 ? lua_error(L) : n;
}

int RunSetter(lua_State* L, Accessor* a) { return a->set(L, a) < 0 ? lua_error(L) : 0; }

}  // namespace

// __index of instances: upvalues methods, getters.
int InstanceIndex(lua_State* L) {
    lua_pushvalue(L, 2);
    lua_rawget(L, lua_upvalueindex(1));
    if (!lua_isnil(L, -1)) return 1;
    lua_pop(L, 1);
    if (Accessor* a = AccessorFor(L, 2)) return RunGetter(L, a);
    lua_pushnil(L);
    return 1;
}

// __newindex of instances: upvalues setters, getters, class record.
int InstanceNewIndex(lua_State* L) {
    if (Accessor* a = AccessorFor(L, 1)) return RunSetter(L, a);
    return RefuseWrite(L, 2, true);
}

// __index of class tables: upvalues static getters, the base class table (or nil).
int StaticIndex(lua_State* L) {
    if (Accessor* a = AccessorFor(L, 1)) return RunGetter(L, a);
    // Constructors are not inherited: a class without its own has none.
    const char* key = lua_tostring(L, 2);
    if (lua_istable(L, lua_upvalueindex(2)) && !(key && std::strcmp(key, "New") == 0)) {
        lua_pushvalue(L, 2);
        lua_gettable(L, lua_upvalueindex(2));
        return 1;
    }
    lua_pushnil(L);
    return 1;
}

// __newindex of class tables: upvalues static setters, static getters, class record.
int StaticNewIndex(lua_State* L) {
    if (Accessor* a = AccessorFor(L, 1)) return RunSetter(L, a);
    return RefuseWrite(L, 2, false);
}

// __call of class tables: Class(...) is Class.New(...).
int ClassCall(lua_State* L) {
    lua_pushstring(L, "New");
    lua_rawget(L, 1);
    if (!lua_isfunction(L, -1)) {
        auto* info = static_cast<ClassInfo*>(lua_touserdata(L, lua_upvalueindex(1)));
        return luaL_error(L, "'%s' has no public constructor", info->name.c_str());
    }
    lua_replace(L, 1);
    lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
    return lua_gettop(L);
}

}  // namespace luabind::detail
