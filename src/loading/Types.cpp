/*
 * Registers the table's component types first, because the table is then moved into the Lua
 * bindings.
 */
#include "loading/Types.h"

#include "loading/LoadingLua.h"
#include "luahost/BindLists.h"

namespace loading {

void RegisterComponentTypes() {
    auto table = LuaBindings();
    luabind::RegisterTypes(table);
    luahost::AddBindings("BindCustom", std::move(table));
}

}  // namespace loading
