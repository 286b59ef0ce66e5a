#pragma once
// Runs a chunk of test code in a Lua state and hands back its error, so a failing chunk fails
// the test with Lua's own message.
#include <string>

#include "luabind/State.h"

namespace testsupport {

// "" when the chunk ran, else the error message.
inline std::string RunLua(luabind::State& s, const std::string& code) {
    lua_State* L = s.L();
    int top = lua_gettop(L);
    std::string err;
    if (luaL_loadbuffer(L, code.data(), code.size(), "=test") != 0 || lua_pcall(L, 0, 0, 0) != 0)
        err = lua_tostring(L, -1) ? lua_tostring(L, -1) : "?";
    lua_settop(L, top);
    return err;
}

}  // namespace testsupport
