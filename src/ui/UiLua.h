#pragma once
// This folder's class table, with the toolkit's classes that the game's scripts use;
// RegisterComponentTypes (Types.h), which the app calls at start-up, hands it to the Lua host.
#include <vector>

#include "luabind/BindEntry.h"

namespace ui {

std::vector<luabind::BindEntry> LuaBindings();

}  // namespace ui
