/*
 * Starts the game from packaged bundles alone: Start runs Boot as a coroutine, which finishes one
 * group's loads before it begins the next and only then turns to the Lua launcher.
 */
#include "battlefx/TestGame.h"

#include <string>
#include <vector>

#include "content/AssetBundleGroup.h"
#include "content/AssetBundleLoader.h"
#include "engine/Debug.h"
#include "startup/LoadingData.h"

namespace battlefx {
namespace {

// An empty URL list points a loader at the app's built-in bundle folder.
const content::UrlList kInApp = std::vector<std::string>{};

engine::Routine LoadGroup(const std::string& name, int version) {
    auto* group = content::AssetBundleGroup::GetOrCreateManager(name);
    group->manifestLoader()->UpdateVersion(version);
    group->manifestLoader()->UpdateUrl(kInApp);
    co_await engine::WaitCustom(group->LoadManifest(std::nullopt, -1));
    // The bundle loaders come from the manifest just read and start without URLs, so they need
    // their in-app location before the bulk load.
    for (const auto& loader : group->GetUnloadedLoaders()) loader->UpdateUrl(kInApp);
    co_await engine::WaitCustom(group->LoadAllAssetBundles());
}

}  // namespace

void TestGame::Start() { StartCoroutine(Boot(this)); }

engine::Routine TestGame::Boot(TestGame* self) {
    co_await LoadGroup("Bundles", self->version);
    co_await LoadGroup("LuaPlugins", self->version);
    if (!self->luaLauncher) {
        engine::Debug::LogError("TestGame has no Lua launcher to enable");
        co_return;
    }
    // Set first, so the flag is in place when SetEnabled takes effect.
    self->luaLauncher->useBundles = true;
    self->luaLauncher->SetEnabled(true);
    startup::LoadingData::forceBundle = true;
}

}  // namespace battlefx
