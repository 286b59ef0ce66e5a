#include "netengine/Types.h"

#include "engine/ComponentRegistry.h"
#include "luahost/BindLists.h"
#include "netengine/NetEngineLua.h"
#include "netengine/UnityThreadRunner.h"

namespace netengine {

void RegisterComponentTypes() {
    engine::ComponentRegistry::Register<UnityThreadRunner>("UnityThreadRunner");
    luahost::AddBindings("BindCustom", LuaBindings());
}

}  // namespace netengine
