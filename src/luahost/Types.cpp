/*
 * Passes the LuaHostBindings() list to luabind, which registers the types.
 */
#include "luahost/Types.h"

#include "luahost/BindLists.h"

namespace luahost {

void RegisterComponentTypes() { luabind::RegisterTypes(LuaHostBindings()); }

}  // namespace luahost
