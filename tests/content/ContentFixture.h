#pragma once
// An engine with the packed test bundles: the shipped ones in the app's StreamingAssets, the
// "Build/assetsHash" table in its resources, and every bundle on a loopback server.
#include <gtest/gtest.h>

#include <filesystem>

#include "content/AssetBundleGroup.h"
#include "content/AssetBundleLoader.h"
#include "content/AssetBundleLocalHash.h"
#include "content/AssetBundlePack.h"
#include "engine/BundleFixtures.h"
#include "support/EngineFixture.h"

namespace contenttest {

namespace fs = std::filesystem;

inline fs::path Built() { return fs::path(VQ_TEST_BUNDLES); }

class ContentTest : public testsupport::EngineTest {
protected:
    ContentTest() {
        content::AssetBundleLocalHash::Reset();
        content::AssetBundleGroup::ResetRegistry();
        content::AssetBundlePack::packs.clear();
        content::AssetBundlePack::bundleReqs.clear();
        content::AssetBundleLoader::CoroutineRunner::_instance = {};
        fs::path app = dir.path() / "app";
        fs::create_directories(app / "Resources" / "Build");
        fs::copy(Built() / "StreamingAssets", app / "StreamingAssets", fs::copy_options::recursive);
        fs::copy_file(Built() / "assetsHash.txt", app / "Resources" / "Build" / "assetsHash.txt");
        for (auto& e : fs::directory_iterator(Built() / "Bundles"))
            server.Put(e.path().filename().string(), testsupport::ReadFileText(e.path().string()));
    }
    ~ContentTest() override {
        content::AssetBundleGroup::ResetRegistry();
        content::AssetBundleLoader::CoroutineRunner::_instance = {};
    }

    std::string Packaged(const std::string& name) const {
        return "file://" + (dir.path() / "app" / "StreamingAssets" / name).string();
    }
    std::string Remote(const std::string& name) const { return server.Url("b", name); }
    std::string BundleBytes(const std::string& name) const {
        return testsupport::ReadFileText((Built() / "Bundles" / name).string());
    }
    engine::Hash128 HashOf(const std::string& name) const { return testsupport::HashOf(BundleBytes(name)); }

    // Network time is real time: frames are stepped with a short pause, a bounded number of times.
    template <class F> bool Pump(F done, int maxFrames = 5000) {
        for (int i = 0; i < maxFrames; ++i) {
            if (done()) return true;
            Frame();
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
        return done();
    }
    bool Wait(const std::shared_ptr<content::AssetBundleGroup::Request>& r) {
        return Pump([&] { return r->isDone; });
    }

    // The group "Bundles" with its manifest read from the server and every loader pointed at it.
    content::AssetBundleGroup* LoadGroup(content::UrlList variants = std::vector<std::string>{"sd"}) {
        auto* g = content::AssetBundleGroup::CreateManager("Bundles", std::vector<std::string>{Remote("Bundles")});
        auto r = g->LoadManifest(variants, -1);
        EXPECT_TRUE(Wait(r));
        EXPECT_TRUE(r->success) << r->userValue;
        for (auto& l : g->GetAllBundleLoaders()) l->UpdateUrl(std::vector<std::string>{Remote(l->name())});
        return g;
    }

    testsupport::BundleServer server;
};

}  // namespace contenttest
