#pragma once
// This folder's part of the Lua registrar lists; the app hands it to the Lua host at start-up.
#include <vector>

#include "luabind/BindEntry.h"

namespace netengine {

std::vector<luabind::BindEntry> LuaBindings();

}  // namespace netengine
