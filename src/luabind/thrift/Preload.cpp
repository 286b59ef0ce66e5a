/*
 * Registers the openers of three native modules in package.preload, where a script's require looks
 * first and then runs the opener it finds.
 */
#include "luabind/ThriftModules.h"

namespace luabind {

void PreloadThriftModules(lua_State* L) {
    luaL_findtable(L, LUA_GLOBALSINDEX, "package.preload", 3);
    lua_pushcfunction(L, luaopen_libluabpack);
    lua_setfield(L, -2, "libluabpack");
    lua_pushcfunction(L, luaopen_libluabitwise);
    lua_setfield(L, -2, "libluabitwise");
    lua_pushcfunction(L, luaopen_liblualongnumber);
    lua_setfield(L, -2, "liblualongnumber");
    lua_pop(L, 1);
}

}  // namespace luabind
