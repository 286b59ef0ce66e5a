/*
 * Passes this folder's binding list to the Lua type registration.
 */
#include "content/Types.h"

#include "content/ContentLua.h"

namespace content {

void RegisterComponentTypes() { luabind::RegisterTypes(LuaBindings()); }

}  // namespace content
