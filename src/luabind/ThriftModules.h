#pragma once
// The native modules that Apache Thrift's Lua protocols and memory buffer call.
#include <lua.hpp>

namespace luabind {

// Each returns its module table and also sets the global of the module's name.
int luaopen_libluabpack(lua_State* L);
int luaopen_libluabitwise(lua_State* L);
int luaopen_liblualongnumber(lua_State* L);

// Makes the three available to `require` under "libluabpack", "libluabitwise" and
// "liblualongnumber" without loading any of them yet.
void PreloadThriftModules(lua_State* L);

}  // namespace luabind
