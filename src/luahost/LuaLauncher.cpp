/*
 * Launches the listed plug-ins on the first Start and relaunches them on a later one if asked.
 * Both routines await Prepare and stop unless it reports success. The flags are static, so they
 * outlast the component; isLaunched is set after the last launch, so a launch that throws lets the
 * next Start try again.
 */
#include "luahost/LuaLauncher.h"

#include "engine/Debug.h"
#include "luahost/LuaManager.h"

namespace luahost {

bool LuaLauncher::isFirstTimeImport = true;
bool LuaLauncher::isToRelaunch = false;
bool LuaLauncher::isLaunched = false;

void LuaLauncher::Start() {
    if (!isLaunched) {
        StartCoroutine(LaunchRoutine());
    } else if (isToRelaunch) {
        // Cleared before the routine runs, so one request gives one relaunch even if it fails.
        isToRelaunch = false;
        StartCoroutine(RelaunchRoutine());
    }
}

engine::Routine LuaLauncher::Prepare(LuaLauncher* self, bool* ok) {
    *ok = false;
    if (!LuaManager::isInited()) {
        LuaManager::Instance()->mode = self->useBundles ? LuaRunMode::AssetBundle : LuaRunMode::Editor;
        co_await engine::WaitCoroutine(LuaManager::Setup().get());
    }
    co_await engine::WaitForSeconds(0.1f);
    co_await engine::WaitCoroutine(LuaManager::LoadBundles(nullptr).get());
    try {
        LuaManager::LoadPluginEnv();
        *ok = true;
    } catch (const std::exception& e) {
        engine::Debug::LogError(std::string("Lua launch stopped: ") + e.what());
    }
}

engine::Routine LuaLauncher::LaunchRoutine() {
    bool ok = false;
    co_await Prepare(this, &ok);
    if (!ok) co_return;
    try {
        for (const auto& name : pluginNames) LuaManager::LaunchPlugin(name);
        isLaunched = true;
    } catch (const std::exception& e) {
        engine::Debug::LogError(std::string("Lua launch stopped: ") + e.what());
    }
}

engine::Routine LuaLauncher::RelaunchRoutine() {
    bool ok = false;
    co_await Prepare(this, &ok);
    if (!ok) co_return;
    try {
        for (const auto& name : pluginNames) {
            // Unloading comes first, because LaunchPlugin returns at once for a loaded plug-in.
            LuaManager::Unload(name);
            LuaManager::LaunchPlugin(name);
        }
    } catch (const std::exception& e) {
        engine::Debug::LogError(std::string("Lua relaunch stopped: ") + e.what());
    }
}

}  // namespace luahost
