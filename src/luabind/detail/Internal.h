#pragma once
// Shared by the binding layer's own sources, not by its users.
#include <string_view>

#include "luabind/Class.h"

namespace luabind::detail {

inline void PushRef(lua_State* L, int ref) { lua_rawgeti(L, LUA_REGISTRYINDEX, ref); }

inline int NewTableRef(lua_State* L) {
    lua_newtable(L);
    return luaL_ref(L, LUA_REGISTRYINDEX);
}

// getmetatable gives scripts nothing to copy or change (the table on top of the stack).
inline void ProtectMetatable(lua_State* L) {
    lua_pushboolean(L, 0);
    lua_setfield(L, -2, "__metatable");
}

// The metamethod names a member may be described under, and the operator names that stand for
// them ("op_Addition" is "__add"); empty when a name is neither.
bool IsMetaName(std::string_view name);
std::string_view MetaAlias(std::string_view name);

// The metatable entries of boxes and of class tables.
int BoxGc(lua_State* L);
int BoxToString(lua_State* L);
int BoxEq(lua_State* L);
int InstanceIndex(lua_State* L);     // upvalues: methods, getters
int InstanceNewIndex(lua_State* L);  // upvalues: setters, getters, class record
int StaticIndex(lua_State* L);       // upvalues: static getters, the base class table (or nil)
int StaticNewIndex(lua_State* L);    // upvalues: static setters, static getters, class record
int ClassCall(lua_State* L);         // upvalue: class record

// Ties the state's data to the Lua state, and the layer's Lua helpers (luabind.isnull, typeof).
void AttachData(lua_State* L, StateData* sd);
void RegisterHelpers(lua_State* L);
// Forgets a bridge's function (main thread only).
void ReleaseBridgeRef(StateHandle& h, int ref);

}  // namespace luabind::detail
