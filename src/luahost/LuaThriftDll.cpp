/*
 * Forwards each module opener to the binding layer and lists them by name.
 */
#include "luahost/LuaThriftDll.h"

#include "luabind/ThriftModules.h"

namespace luahost {

int LuaThriftDll::luaopen_libluabpack(lua_State* L) { return luabind::luaopen_libluabpack(L); }
int LuaThriftDll::luaopen_libluabitwise(lua_State* L) { return luabind::luaopen_libluabitwise(L); }
int LuaThriftDll::luaopen_liblualongnumber(lua_State* L) { return luabind::luaopen_liblualongnumber(L); }

// The names are what a scan matches, and the size 3 is repeated in the header, so a new module
// changes both places.
const std::pair<const char*, lua_CFunction> LuaThriftDll::kModules[3] = {
    {"libluabpack", &LuaThriftDll::luaopen_libluabpack},
    {"libluabitwise", &LuaThriftDll::luaopen_libluabitwise},
    {"liblualongnumber", &LuaThriftDll::luaopen_liblualongnumber},
};

}  // namespace luahost
