/*
 * Registers the table's types by name before moving the table to the Lua host.
 */
#include "ui/Types.h"

#include "luahost/BindLists.h"
#include "ui/UiLua.h"

namespace ui {

void RegisterComponentTypes() {
    auto table = LuaBindings();
    luabind::RegisterTypes(table);
    luahost::AddBindings("BindCustom", std::move(table));
}

}  // namespace ui
