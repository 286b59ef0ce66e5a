#pragma once
// The openers of the three native Lua modules that Thrift's Lua library needs, by module name.
#include <lua.hpp>

#include <utility>

namespace luahost {

class LuaThriftDll {
public:
    // The library that carries the Lua runtime and these entry points.
    static constexpr const char* LUADLL = "libluajit-5.1.so.2";

    static int luaopen_libluabpack(lua_State* L);
    static int luaopen_libluabitwise(lua_State* L);
    static int luaopen_liblualongnumber(lua_State* L);

    // Module name -> opener, as the native-module scan finds them.
    static const std::pair<const char*, lua_CFunction> kModules[3];
};

}  // namespace luahost
