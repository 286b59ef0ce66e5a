/*
 * Registers one binding table's types, then moves that table to luahost, so registration comes
 * first.
 */
#include "battlefx/Types.h"

#include "battlefx/BattlefxLua.h"
#include "luahost/BindLists.h"

namespace battlefx {

void RegisterComponentTypes() {
    auto table = LuaBindings();
    luabind::RegisterTypes(table);
    luahost::AddBindings("BindCustom", std::move(table));
}

}  // namespace battlefx
