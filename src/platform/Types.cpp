#include "platform/Types.h"

#include "luahost/BindLists.h"
#include "platform/AndroidSystem.h"
#include "platform/CountlyUtil.h"
#include "platform/PlatformLua.h"
#include "startup/Analytics.h"
#include "startup/GameSettings.h"

namespace platform {

void RegisterComponentTypes() {
    // The device utilities of the start-up folder take the one activity this folder keeps.
    startup::GameSettingsAndroid::activitySource = [] { return AndroidSystem::mainActivity(); };
    // Start-up code (the update flow) records its analytics events through the facade.
    startup::Analytics::recordSimple = &CountlyUtil::RecordSimple;
    startup::Analytics::recordSeg = &CountlyUtil::RecordSeg;
    auto table = LuaBindings();
    luabind::RegisterTypes(table);
    luahost::AddBindings("BindCustom", std::move(table));
}

}  // namespace platform
