/*
 * Turns the component's guid into a live Lua object: guid to path, path to plug-in and class,
 * class to instance. A step that finds nothing logs an error and returns, leaving the component
 * without a table.
 */
#include "luahost/LuaScript.h"

#include <fmt/format.h>

#include "engine/Debug.h"
#include "luahost/LuaManager.h"
#include "luahost/LuaReferenceCache.h"
#include "engine/Transform.h"

namespace luahost {

void LuaScript::Awake() {
    std::string path = LuaReferenceCache::GUIDToPath(guid);
    if (path.empty()) {
        engine::Debug::LogError("Can not find lua class file for guid = " + guid);
        return;
    }
    std::string plugin, cls;
    LuaManager::ExtractFullpath(path, plugin, cls);
    // The file must run before the lookup below, which expects the class under the same name as
    // the file.
    LuaManager::UseFile(plugin, cls);
    luabind::LuaRef c = LuaManager::FindLuaVar(plugin, cls);
    if (!c.IsTable()) {
        engine::Debug::LogError(fmt::format("Can not find lua class in plugin = {0},class = {1}", plugin, cls));
        return;
    }
    auto make = c.AsTable().Get<luabind::LuaRef>("new");
    if (!make || !make->IsFunction()) {
        engine::Debug::LogError("Can't find new function");
        return;
    }
    // `new` is called with no arguments, so it does not receive the class table.
    auto instance = make->AsFunction().Invoke<luabind::LuaRef>();
    if (!instance || !instance->IsTable()) {
        engine::Debug::LogError(fmt::format("The lua class {0} of plugin {1} made no instance", cls, plugin));
        return;
    }
    luabind::LuaTable i = instance->AsTable();
    i.Set("gameObject", gameObject());
    i.Set("transform", transform());
    // Binding comes last, so `update` finds gameObject and transform already set.
    __BindLuaTable(i);
}

}  // namespace luahost
