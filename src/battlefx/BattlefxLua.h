#pragma once
// This folder's part of the Lua registrar lists; RegisterComponentTypes (Types.h), which the app
// calls at start-up, hands it to the Lua host.
#include <vector>

#include "luabind/BindEntry.h"

namespace battlefx {

std::vector<luabind::BindEntry> LuaBindings();

}  // namespace battlefx
