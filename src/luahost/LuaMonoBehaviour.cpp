/*
 * Forwards engine callbacks to a bound Lua table. Binding stores the table and its `update`, which
 * then runs each frame without a new lookup, while other functions are looked up by name at each
 * call.
 */
#include "luahost/LuaMonoBehaviour.h"

#include <stdexcept>

namespace luahost {

void LuaMonoBehaviour::__BindLuaTable(luabind::LuaTable table) {
    if (table.IsNil()) throw std::runtime_error("LuaObject is null");
    _luaTable = std::move(table);
    auto update = _luaTable.Get<luabind::LuaRef>("update");
    _update = update ? update->AsFunction() : luabind::LuaFunction();
}

void LuaMonoBehaviour::Update() {
    if (!_update.IsNil()) _update.Call(_luaTable);
}

void LuaMonoBehaviour::CallLuaFunction(const std::string& funcName, const std::vector<luabind::LuaRef>& args) {
    if (_luaTable.IsNil()) return;
    auto f = _luaTable.Get<luabind::LuaRef>(funcName);
    // A missing name or a value that is not a function is skipped silently.
    if (f && f->IsFunction()) f->AsFunction().Call(_luaTable, args);
}

void LuaMonoBehaviour::OnSubmitMessage(const std::string& msg) {
    lua_State* L = _luaTable.GetState();
    if (!L) return;
    luabind::Push(L, msg);
    luabind::LuaRef arg(L, -1);
    // The reference is taken before the pop, which leaves the Lua stack at its former height.
    lua_pop(L, 1);
    CallLuaFunction("OnSubmitMessage", {arg});
}

bool LuaMonoBehaviour::OnMessage(const std::string& method, const std::string& arg) {
    if (method != "OnSubmitMessage") return false;
    OnSubmitMessage(arg);
    return true;
}

}  // namespace luahost
