#include "platform/Types.h"

#include "luahost/BindLists.h"
#include "platform/AndroidSystem.h"
#include "platform/PlatformLua.h"
#include "startup/GameSettings.h"

namespace platform {

void RegisterComponentTypes() {
    // The device utilities of the start-up folder take the one activity this folder keeps.
    startup::GameSettingsAndroid::activitySource = [] { return AndroidSystem::mainActivity(); };
    auto table = LuaBindings();
    luabind::RegisterTypes(table);
    luahost::AddBindings("BindCustom", std::move(table));
}

}  // namespace platform
