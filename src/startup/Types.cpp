/*
 * Passes the list that LuaBindings builds to luabind's type registration.
 */
#include "startup/Types.h"

#include "startup/StartupLua.h"

namespace startup {

void RegisterComponentTypes() { luabind::RegisterTypes(LuaBindings()); }

}  // namespace startup
