/*
 * Fills a Lua binding table and hands it to the host under "BindCustom".
 */
#include "netengine/Types.h"

#include "luahost/BindLists.h"
#include "netengine/NetEngineLua.h"

namespace netengine {

void RegisterComponentTypes() {
    auto table = LuaBindings();
    luabind::RegisterTypes(table);
    luahost::AddBindings("BindCustom", std::move(table));
}

}  // namespace netengine
