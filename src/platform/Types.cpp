#include "platform/Types.h"

#include "luahost/BindLists.h"
#include "platform/PlatformLua.h"

namespace platform {

void RegisterComponentTypes() {
    auto table = LuaBindings();
    luabind::RegisterTypes(table);
    luahost::AddBindings("BindCustom", std::move(table));
}

}  // namespace platform
