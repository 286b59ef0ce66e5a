#pragma once
// An engine whose app holds the packed test plug-ins in its StreamingAssets and the plug-in
// environment among its resources, with the "LuaPlugins" group pointed at the in-app bundles.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "content/AssetBundleGroup.h"
#include "content/AssetBundleLoader.h"
#include "content/AssetBundlePack.h"
#include "engine/GameObject.h"
#include "luabind/Luabind.h"
#include "luahost/LuaLauncher.h"
#include "luahost/LuaManager.h"
#include "luahost/LuaReferenceCache.h"
#include "luahost/Types.h"
#include "support/EngineFixture.h"

namespace luahosttest {

namespace fs = std::filesystem;

class LuaHostTest : public testsupport::EngineTest {
protected:
    LuaHostTest() {
        luahost::RegisterComponentTypes();
        content::AssetBundleGroup::ResetRegistry();
        content::AssetBundleLoader::CoroutineRunner::_instance = {};
        luahost::LuaLauncher::isLaunched = false;
        luahost::LuaLauncher::isToRelaunch = false;
        luahost::LuaReferenceCache::Reset();
        fs::path app = dir.path() / "app";
        fs::copy(fs::path(VQ_LUAHOST_BUNDLES) / "StreamingAssets", app / "StreamingAssets", fs::copy_options::recursive);
        dir.Write("app/Resources/LuaEnv/plugin.txt", "plugins = plugins or {}\nevents = events or {}\n");
    }
    ~LuaHostTest() override {
        content::AssetBundleGroup::ResetRegistry();
        content::AssetBundleLoader::CoroutineRunner::_instance = {};
        luabind::SetChunkLoader(nullptr);
    }

    // The group as the development boot leaves it before the launcher runs: manifest read from
    // the in-app bundles, every bundle pointed there, none loaded yet.
    content::AssetBundleGroup* PrepareGroup() {
        auto* g = content::AssetBundleGroup::GetOrCreateManager("LuaPlugins");
        g->manifestLoader()->UpdateVersion(1);
        g->manifestLoader()->UpdateUrl(std::vector<std::string>{});
        auto r = g->LoadManifest(std::nullopt, -1);
        EXPECT_TRUE(FramesUntil([&] { return r->isDone; }));
        EXPECT_TRUE(r->success) << r->userValue;
        for (auto& l : g->GetUnloadedLoaders()) l->UpdateUrl(std::vector<std::string>{});
        return g;
    }

    luahost::LuaLauncher* AddLauncher(std::vector<std::string> names, const std::string& objectName = "Launcher") {
        auto* l = engine::GameObject::Create(objectName)->AddComponent<luahost::LuaLauncher>();
        l->useBundles = true;
        l->pluginNames = std::move(names);
        return l;
    }

    // Prepares the group, launches these plug-ins and waits for the launch to finish.
    void Launch(std::vector<std::string> names) {
        PrepareGroup();
        AddLauncher(std::move(names));
        ASSERT_TRUE(FramesUntil([] { return luahost::LuaLauncher::isLaunched; }));
    }

    luabind::State& Lua() { return *luahost::LuaManager::Instance()->Server()->GetState(); }

    // The Lua global `events` as one text: "a,b,c".
    std::string Events() {
        auto t = Lua().GetGlobal("events").AsTable();
        std::string out;
        for (size_t i = 1; i <= t.Length(); ++i) {
            auto e = t.Get<std::string>(static_cast<int>(i));
            out += (out.empty() ? "" : ",") + e.value_or("?");
        }
        return out;
    }
    std::string Eval(const std::string& expr) {
        EXPECT_TRUE(Lua().DoString("__r = tostring(" + expr + ")"));
        return Lua().GetGlobal("__r").As<std::string>().value_or("?");
    }
    int CountLogged(const std::string& part) const {
        int n = 0;
        for (const auto& e : log.Lines())
            if (e.text.find(part) != std::string::npos) ++n;
        return n;
    }
};

}  // namespace luahosttest
