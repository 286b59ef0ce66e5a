// The whole start-up road on loopback: a fresh persistent folder, the version service and the
// bundles from the local server, then the Lua host launching the downloaded plug-in to `main`.
#include "LuaHostFixture.h"
#include "content/BundleUpdater.h"
#include "engine/BundleCache.h"
#include "engine/ComponentRegistry.h"
#include "engine/PlayerPrefs.h"
#include "localserver/LocalServer.h"
#include "startup/GameBuildSettings.h"
#include "startup/LoadingData.h"
#include "startup/WebURLUtil.h"

namespace luahosttest {
namespace {

class UpdateToLuaTest : public LuaHostTest {
protected:
    UpdateToLuaTest() {
        // A fresh app: nothing packed inside it, nothing cached.
        fs::remove_all(dir.path() / "app" / "StreamingAssets");
        engine::PlayerPrefs::Open(eng->Info().persistentDataPath);
        engine::ComponentRegistry::Register<startup::GameBuildSettings>();
        startup::WebURLUtil::serverURLDev.clear();
        startup::LoadingData::versionInfoData.reset();
        content::BundleUpdater::instance = {};
    }
    ~UpdateToLuaTest() override {
        content::BundleUpdater::instance = {};
        content::BundleUpdater::updateAction = nullptr;
        content::BundleUpdater::failedAction = nullptr;
        content::BundleUpdater::endAction = nullptr;
        startup::WebURLUtil::serverURLDev.clear();
        startup::LoadingData::versionInfoData.reset();
        engine::PlayerPrefs::Close();
    }
};

TEST_F(UpdateToLuaTest, AFreshInstallReachesLuasMain) {
    localserver::Options options;
    options.root = VQ_LUAHOST_BUNDLES;
    localserver::LocalServer server(options);
    std::string error;
    ASSERT_TRUE(server.Start(&error)) << error;
    nlohmann::json settings = {
        {"name", "settings"},
        {"components",
         {{{"type", "GameBuildSettings"}, {"fields", {{"_mode", "dev"}, {"_serverURLDev", server.BaseUrl()}}}}}}};
    dir.Write("app/Resources/Build/settings.prefab", settings.dump());
    ASSERT_FALSE(fs::exists(engine::BundleCache::Root()));

    std::vector<std::string> stages;
    std::string failure;
    bool ended = false;
    content::BundleUpdater::Go(
        [&](const std::string& tag, float, const std::string&) {
            if (stages.empty() || stages.back() != tag) stages.push_back(tag);
        },
        [&](const std::string& tag, const std::string& message) { failure = tag + ": " + message; },
        [&] {
            ended = true;
            // What the loading page does at the end: the launcher object comes alive.
            AddLauncher({"game"});
        });
    for (int i = 0; i < 40000 && !luahost::LuaLauncher::isLaunched && failure.empty(); ++i) {
        Frame(0.002);  // slow on the clock, so that no loopback answer is late
        std::this_thread::sleep_for(std::chrono::microseconds(300));
    }
    ASSERT_EQ(failure, "");
    ASSERT_TRUE(ended);
    ASSERT_TRUE(luahost::LuaLauncher::isLaunched);
    EXPECT_EQ(stages, (std::vector<std::string>{"VersionInfo", "DownloadBundle", "DownloadLua"}));
    EXPECT_EQ(Events(), "game:chunk,game:main");
    EXPECT_GT(server.bundleRequests(), 2) << "the bundles came from the server";
    EXPECT_TRUE(fs::exists(engine::BundleCache::Root()));
    EXPECT_EQ(Eval("LoadingData.versionInfoData.rstInfo.luaManifest == nil"), "false");
}

}  // namespace
}  // namespace luahosttest
