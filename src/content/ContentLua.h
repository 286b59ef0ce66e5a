#pragma once
// This folder's part of the Lua registrar lists.
#include <vector>

#include "luabind/BindEntry.h"

namespace content {

std::vector<luabind::BindEntry> LuaBindings();

}  // namespace content
