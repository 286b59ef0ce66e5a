#pragma once
// The registrar lists the runtime runs at set-up: "BindUnity" (engine types), "BindUnityUI"
// (empty) and "BindCustom" (the program's classes), each in its fixed order, which puts every
// registered base before its subclasses.
//
// Folders built before this one are gathered here; folders built after it hand their entries
// to AddBindings at start-up (the app does it), so no folder depends on a later one.
#include <string>
#include <vector>

#include "luabind/BindEntry.h"

namespace luahost {

const std::vector<std::string>& EngineOrder();
const std::vector<std::string>& CustomOrder();

// Entries of a later folder for a list; an entry of the same name replaces the earlier one.
void AddBindings(const std::string& list, std::vector<luabind::BindEntry> entries);
// The list as the runtime runs it.
std::vector<luabind::BindEntry> BindList(const std::string& list);
// Hands the three lists to the binding layer (set-up does it before creating the runtime).
void InstallBindLists();

// This folder's parts of the lists.
std::vector<luabind::BindEntry> EngineBindings();
std::vector<luabind::BindEntry> LuaHostBindings();

}  // namespace luahost
