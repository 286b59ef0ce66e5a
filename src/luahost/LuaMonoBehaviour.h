#pragma once
// A component bound to a Lua table: the table's `update` runs every frame with the table.
#include <string>
#include <vector>

#include "engine/Component.h"
#include "luabind/Ref.h"

namespace luahost {

class LuaMonoBehaviour : public engine::MonoBehaviour {
public:
    // Raises "LuaObject is null" for none; takes `update` as it is now.
    void __BindLuaTable(luabind::LuaTable table);
    const luabind::LuaTable& luaObject() const { return _luaTable; }

    // Calls table[funcName](table, args) when the table holds such a function.
    void CallLuaFunction(const std::string& funcName, const std::vector<luabind::LuaRef>& args);
    void OnSubmitMessage(const std::string& msg);

    // After the dispatcher, before the game's own behaviours.
    int ExecutionOrder() const override { return -100; }

    template <class V> static void Describe(V& v) {
        v.template Base<engine::MonoBehaviour>();
        v.Method("__BindLuaTable", &LuaMonoBehaviour::__BindLuaTable);
        v.Property("luaObject", &LuaMonoBehaviour::luaObject, nullptr);
    }

protected:
    void Update() override;
    bool OnMessage(const std::string& method, const std::string& arg) override;

    luabind::LuaTable _luaTable;
    luabind::LuaFunction _update;
};

}  // namespace luahost
