/*
 * Drives a bundle group against a test server, from reading its manifest through bulk loading and
 * upgrading to tracking packs of downloads. A test starts a request, pumps frames until it is
 * done, and then reads the outcome off the request, the group's loaders, the log or the server's
 * hit count. A manifest that reads well decides which loaders the group has; one that fails leaves
 * them as they were. The checks keep three states of a bundle apart: loaded in memory, stored in
 * the cache, and shipped with the app.
 */
#include "content/ContentFixture.h"
#include "engine/AssetBundleManifest.h"
#include "engine/BundleCache.h"
#include "engine/GameObject.h"

namespace contenttest {
namespace {

using content::AssetBundleGroup;
using content::AssetBundleLoader;
using content::AssetBundlePack;
using Urls = std::vector<std::string>;

// Keeps the order of the loaders, so comparing names also checks their order.
std::vector<std::string> Names(const std::vector<std::shared_ptr<AssetBundleLoader>>& ls) {
    std::vector<std::string> out;
    for (auto& l : ls) out.push_back(l->name());
    return out;
}

// Returns the text of the exception. When nothing is thrown, the fixed text makes the comparison
// fail with a readable message.
std::string ErrorOf(const std::function<void()>& fn) {
    try {
        fn();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "no error";
}

// Lets a test swap the manifest that the server delivers while a group is already running.
class BundleGroupTest : public ContentTest {
protected:
    // A manifest bundle with the given manifest JSON (or none), served under "Bundles".
    void ServeManifest(const std::string& manifestJson) {
        std::string p = (dir.path() / "manifest-bundle").string();
        std::map<std::string, testsupport::BundleEntry> entries;
        // With no JSON the bundle still holds an asset, so it opens normally and only the search
        // for a manifest fails.
        if (!manifestJson.empty()) entries["assetbundlemanifest"] = {"AssetBundleManifest", manifestJson};
        else entries["other.txt"] = {"TextAsset", "no manifest here"};
        testsupport::WriteBundleFile(p, "Bundles", entries);
        // Stored under the name the group asks for, so the next download gets this bundle.
        server.Put("Bundles", testsupport::ReadFileText(p));
    }
};

TEST(BundleVariants, ResolveByFallbackOrder) {
    auto m = std::make_shared<engine::AssetBundleManifest>();
    for (const char* n : {"a.hd", "a.sd", "b", "ui/c.sd"}) m->Add(n, engine::Hash128::Of(n, 2));
    // The names cover three situations: a has two variants, b has none, and c exists only as sd.
    // With hd first, a becomes a.hd while c falls back to ui/c.sd. With xhd, which nothing has, a
    // takes the first variant listed.
    struct Case {
        content::UrlList variants;
        std::vector<std::string> resolved;
    };
    const Case cases[] = {
        {Urls{"sd", "hd"}, {"a.sd", "b", "ui/c.sd"}},
        {Urls{"hd", "sd"}, {"a.hd", "b", "ui/c.sd"}},
        {Urls{"xhd"}, {"a.hd", "b", "ui/c.sd"}},
        {std::nullopt, {"a.hd", "b", "ui/c.sd"}},
    };
    for (const auto& c : cases) {
        AssetBundleGroup::AssetBundleManifestWrapper w(m, c.variants);
        EXPECT_EQ(w.GetAllAssetBundles(), c.resolved);
        EXPECT_EQ(w.FindBundleNameWithVariant("a"), c.resolved[0]);
        // The name is found without its folder as well as without its variant.
        EXPECT_EQ(w.FindBundleNameWithVariant("c"), "ui/c.sd");
        // An unknown name gives an empty result here. The group's own lookup throws instead.
        EXPECT_FALSE(w.FindBundleNameWithVariant("d"));
    }
}

TEST_F(BundleGroupTest, ManifestBuildsOneHashLoaderPerResolvedName) {
    auto* g = AssetBundleGroup::CreateManager("Bundles", Urls{Remote("Bundles")});
    // Looking up a loader before there is a manifest throws.
    EXPECT_EQ(ErrorOf([&] { g->GetBundleLoaderWithMainName("ui"); }), "Manifest should be loaded first!");
    auto r = g->LoadManifest(Urls{"sd"}, 99);
    bool handlerSawLoaders = false;
    // Checks the order of completion: the loaders must exist before the handlers run, because
    // handlers will look them up.
    r->onDone.push_back([&](const std::any&) { handlerSawLoaders = g->ContainsBundleLoader("ui.sd"); });
    ASSERT_TRUE(Wait(r));
    EXPECT_TRUE(r->success) << r->userValue;
    EXPECT_TRUE(handlerSawLoaders);
    // One loader per bundle. The ui bundle appears once, in the variant asked for.
    EXPECT_EQ(Names(g->GetAllBundleLoaders()),
              (Urls{"data_csv", "guild", "level_arena1", "level_far", "prefab", "ui.sd"}));
    EXPECT_FALSE(g->manifestLoader()->isLoaded()) << "the manifest bundle is closed after reading";
    EXPECT_EQ(g->manifestName(), "Bundles");
    auto ui = g->GetBundleLoaderWithMainName("ui");
    EXPECT_EQ(ui->name(), "ui.sd");
    // Loaders made from a manifest go by the hash it lists and carry no URLs of their own.
    EXPECT_TRUE(ui->isHashMode());
    EXPECT_EQ(ui->hash(), HashOf("ui.sd"));
    EXPECT_FALSE(ui->urls().has_value());
    EXPECT_EQ(ErrorOf([&] { g->GetBundleLoaderWithMainName("nothing"); }), "Can not find bundle name for :nothing");
    EXPECT_EQ(AssetBundleGroup::GetManager("Bundles"), g);
    // GetManager does not create a missing group but throws.
    EXPECT_EQ(ErrorOf([] { AssetBundleGroup::GetManager("Nope"); }),
              "AssetBundleManager with manifest :Nope ,have not been loaded!");
    // The group lives on a game object named after its manifest.
    EXPECT_TRUE(engine::GameObject::Find("Bundles_AssetBundleManager"));
}

TEST_F(BundleGroupTest, SecondManifestKeepsListedLoadersAndReplacesTheRest) {
    auto* g = LoadGroup();
    auto prefab = g->GetBundleLoader("prefab");
    auto guild = g->GetBundleLoader("guild");
    // Loaded on purpose, so that its unloading can be seen once the new manifest no longer lists
    // it.
    ASSERT_TRUE(Wait(guild->LoadAsync()));
    engine::AssetBundleManifest next;
    next.Add("prefab", HashOf("guild"));  // a changed hash is not taken over
    next.Add("newbundle", HashOf("data_csv"));
    ServeManifest(next.ToJson().dump());
    g->manifestLoader()->UpdateVersion(2);
    auto r = g->LoadManifest(std::nullopt, -1);
    ASSERT_TRUE(Wait(r));
    ASSERT_TRUE(r->success) << r->userValue;
    // In the order of the manifest, not of the alphabet.
    EXPECT_EQ(Names(g->GetAllBundleLoaders()), (Urls{"prefab", "newbundle"}));
    // The very same loader object, so pointers held by callers stay valid across a reload. It also
    // keeps its old hash.
    EXPECT_EQ(g->GetBundleLoader("prefab"), prefab);
    EXPECT_EQ(prefab->hash(), HashOf("prefab"));
    EXPECT_FALSE(guild->isLoaded()) << "a dropped loader is unloaded";
    EXPECT_FALSE(g->GetBundleLoader("newbundle")->urls().has_value());
}

TEST_F(BundleGroupTest, ManifestBundleWithoutManifestFailsItsRequestForEveryHandler) {
    auto* g = LoadGroup();
    // Names taken beforehand, to show after each failed attempt that the group has not changed.
    auto before = Names(g->GetAllBundleLoaders());
    ServeManifest("");
    g->manifestLoader()->UpdateVersion(3);
    auto r = g->LoadManifest(std::nullopt, -1);
    // Two handlers, because the outcome has to be settled before the first of them runs. If it
    // were set in between, the entries would differ.
    std::vector<bool> seen;
    r->onDone.push_back([&](const std::any&) { seen.push_back(r->success); });
    r->onDone.push_back([&](const std::any&) { seen.push_back(r->success); });
    ASSERT_TRUE(Wait(r));
    EXPECT_FALSE(r->success);
    EXPECT_EQ(r->userValue, "Load manifest failed! : Bundles");
    EXPECT_EQ(seen, (std::vector<bool>{false, false}));
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "Load manifest failed! : Bundles"));
    EXPECT_EQ(Names(g->GetAllBundleLoaders()), before) << "the previous loaders stay";

    // A manifest bundle that does not load at all keeps the group as it was too.
    g->manifestLoader()->UpdateVersion(4);
    // Points to a path the server does not have, so the download itself fails and its 404 ends up
    // in the request's text.
    g->manifestLoader()->UpdateUrl(Urls{Remote("missing/Bundles")});
    auto failed = g->LoadManifest(std::nullopt, -1);
    ASSERT_TRUE(Wait(failed));
    EXPECT_FALSE(failed->success);
    EXPECT_NE(failed->userValue.find("404"), std::string::npos) << failed->userValue;
    EXPECT_EQ(Names(g->GetAllBundleLoaders()), before);
}

TEST_F(BundleGroupTest, CorruptManifestFailsAndALaterManifestStillLoads) {
    auto* g = LoadGroup();
    // Cut off in the middle of the array: the bundle opens and the asset is there, but parsing it
    // fails.
    ServeManifest("{\"bundles\": [");
    g->manifestLoader()->UpdateVersion(5);
    auto bad = g->LoadManifest(std::nullopt, -1);
    ASSERT_TRUE(Wait(bad));
    EXPECT_FALSE(bad->success);
    EXPECT_FALSE(bad->userValue.empty());
    EXPECT_FALSE(g->manifestLoader()->isLoaded()) << "closed on every path, so the next read can start";

    engine::AssetBundleManifest next;
    next.Add("guild", HashOf("guild"));
    ServeManifest(next.ToJson().dump());
    g->manifestLoader()->UpdateVersion(6);
    auto good = g->LoadManifest(std::nullopt, -1);
    ASSERT_TRUE(Wait(good));
    EXPECT_TRUE(good->success) << good->userValue;
    // The group has recovered: its loaders now follow the later manifest.
    EXPECT_EQ(Names(g->GetAllBundleLoaders()), Urls{"guild"});
}

TEST_F(BundleGroupTest, BulkRoutinesWithoutManifestFail) {
    auto* g = AssetBundleGroup::CreateManager("Bundles");
    // The start is wrapped in a function so that each routine begins only after the log has been
    // cleared for it.
    struct Case {
        std::function<std::shared_ptr<AssetBundleGroup::Request>()> start;
        const char* logged;
    };
    const Case cases[] = {
        {[&] { return g->LoadAllAssetBundles(); }, "Manifest is null!! Try load manifest first"},
        {[&] { return g->UpgradeAssetBundles(); }, "Manifest is null, Upgrade failed!"},
        {[&] { return g->UpgradeLocalAssetBundles(); }, "Manifest is null, Upgrade failed!"},
        {[&] { return g->UpgradeRemoteAssetBundles(); }, "Manifest is null, Upgrade failed!"},
    };
    for (const auto& c : cases) {
        // Three of the cases share one message, so an entry left by an earlier case would satisfy
        // a later check.
        log.Clear();
        auto r = c.start();
        // Even without a manifest a request is returned and completes. The failure is reported in
        // it instead of being thrown.
        ASSERT_TRUE(Wait(r));
        EXPECT_FALSE(r->success);
        EXPECT_TRUE(log.Contains(engine::LogLevel::Error, c.logged));
    }
}

TEST_F(BundleGroupTest, LoadAllStopsAtTheFirstFailure) {
    auto* g = LoadGroup();
    EXPECT_EQ(Names(g->GetUnloadedLoaders()), (Urls{"data_csv", "guild", "prefab", "ui.sd"})) << "no scene bundles";
    // prefab ships in the app, so its packaged copy comes first: take it away, and truncate the remote.
    g->GetBundleLoader("prefab")->UpdateUrl(Urls{server.Url("trunc", "prefab")});
    fs::remove(dir.path() / "app" / "StreamingAssets" / "prefab");
    auto r = g->LoadAllAssetBundles();
    std::vector<float> progress;
    // Gives up after 5000 frames, so a request that never ends can't hang the test. The short
    // sleep gives the download real time to go on.
    while (!r->isDone && progress.size() < 5000) {
        progress.push_back(r->progress);
        Frame();
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    ASSERT_TRUE(r->isDone);
    EXPECT_FALSE(r->success);
    EXPECT_FALSE(r->userValue.empty());
    // The bundles load one after another in list order: two were finished before prefab failed,
    // and ui.sd after it was never tried.
    EXPECT_EQ(g->loadedBundleNames(), (Urls{"data_csv", "guild"}));
    EXPECT_FALSE(g->GetBundleLoader("ui.sd")->isLoaded());
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    // Must hold before the next check, since back() on an empty vector is undefined.
    ASSERT_FALSE(progress.empty());
    // Two finished bundles of four make 0.5, and the unfinished third can add at most another
    // 0.25.
    EXPECT_LE(progress.back(), 0.75f) << "the third of four never finished";
}

TEST_F(BundleGroupTest, BulkProgressFollowsCountOrBytes) {
    // By bytes: the 300 already include the current bundle's 100, of which half is done, so (300 -
    // 100 + 50) / 1000 = 0.25.
    EXPECT_FLOAT_EQ(content::BulkProgress(true, 1, 3, 0.5f, 300, 100, 1000), 0.25f);
    // By count: one finished bundle and half of the next out of four, 1.5 / 4 = 0.375.
    EXPECT_FLOAT_EQ(content::BulkProgress(false, 1, 4, 0.5f, 300, 100, 1000), 0.375f);
    EXPECT_FLOAT_EQ(content::BulkProgress(false, 0, 1, 1.0f, 1, 0, 1), 1.0f);
}

TEST_F(BundleGroupTest, UpgradesFillTheCacheAndFiltersFollowIt) {
    auto* g = LoadGroup();
    // prefab and level_arena1 ship in the app; level_far is a scene that does not.
    EXPECT_EQ(Names(g->GetUncachedLocalLoaders()), (Urls{"level_arena1", "prefab"}));
    // The scene level_far is in neither list, so it is in neither upgrade and remains uncached in
    // the check after the remote one.
    EXPECT_EQ(Names(g->GetUncachedRemoteLoaders()), (Urls{"data_csv", "guild", "ui.sd"}));
    EXPECT_FALSE(g->CheckIsAllAssetBundlesCached());
    for (auto& l : g->GetAllBundleLoaders()) l->UpdateSize(100);
    auto r = g->UpgradeRemoteAssetBundles();
    ASSERT_TRUE(Wait(r));
    ASSERT_TRUE(r->success) << r->userValue;
    EXPECT_EQ(g->loadedBundleNames(), (Urls{"data_csv", "guild", "ui.sd"})) << "upgraded bundles stay loaded";
    EXPECT_TRUE(g->GetUncachedRemoteLoaders().empty());
    EXPECT_EQ(Names(g->GetUncachedLoaders()), (Urls{"level_arena1", "level_far", "prefab"}));

    // Caches the packaged bundles too, and the hit count below shows that nothing was downloaded
    // for them.
    auto local = g->UpgradeLocalAssetBundles();
    ASSERT_TRUE(Wait(local));
    EXPECT_TRUE(local->success) << local->userValue;
    EXPECT_EQ(server.hits(), 4) << "manifest and three remote bundles; local ones came from the app";
    // Looks for an asset in the loaded bundles and names the one that holds it.
    auto pair = g->Contains("ship_01");
    EXPECT_TRUE(pair.first);
    EXPECT_EQ(pair.second, "guild");
    // For a name found nowhere the search goes on until it meets level_far, which was never
    // loaded, and throws there instead of answering false.
    EXPECT_EQ(ErrorOf([&] { g->Contains("nothing"); }), "bundle should be loaded first :level_far");
    // Drops the bundles from memory and leaves the cache alone.
    g->UnloadAll();
    EXPECT_TRUE(g->loadedBundleNames().empty());
    EXPECT_TRUE(Names(g->GetUncachedRemoteLoaders()).empty()) << "still cached after unloading";
}

TEST_F(BundleGroupTest, CreateManagerReplacesTheOldGroup) {
    auto* old = LoadGroup();
    // Shows whether the old group still exists; the raw pointer may not be followed once it is
    // destroyed.
    engine::Handle<AssetBundleGroup> oldHandle(old);
    auto guild = old->GetBundleLoader("guild");
    ASSERT_TRUE(Wait(guild->LoadAsync()));
    auto* fresh = AssetBundleGroup::CreateManager("Bundles");
    // Lets the destruction of the old group take effect.
    Frame();
    EXPECT_FALSE(oldHandle);
    // The test still holds this loader, so it outlives the group, but its bundle has been
    // unloaded.
    EXPECT_FALSE(guild->isLoaded());
    EXPECT_NE(fresh, old);
    // Nothing is taken over from the old group: no manifest and no loaders.
    EXPECT_FALSE(fresh->manifest());
    EXPECT_TRUE(fresh->GetAllBundleLoaders().empty());
    EXPECT_EQ(AssetBundleGroup::GetOrCreateManager("Bundles"), fresh);
}

TEST_F(BundleGroupTest, PacksSkipCachedBundlesAndTrackTheirDownloads) {
    auto* g = LoadGroup();
    // Loading puts guild into the cache, and unloading it afterwards leaves it cached but not in
    // memory.
    ASSERT_TRUE(Wait(g->GetBundleLoader("guild")->LoadAsync()));
    g->GetBundleLoader("guild")->Unload(true);
    auto pack = AssetBundlePack::Get("extra");
    EXPECT_EQ(AssetBundlePack::Get("extra"), pack);
    pack->AddTargetBundle("guild");   // cached
    pack->AddTargetBundle("prefab");  // local
    // Neither bundle needs a download, so the pack does not take them in.
    EXPECT_TRUE(pack->bundleNames.empty());
    EXPECT_FALSE(pack->shouldDownload());

    g->GetBundleLoader("ui.sd")->UpdateSize(3 * 1024 * 1024 + 5);
    g->GetBundleLoader("data_csv")->UpdateSize(1024 * 1024);
    pack->AddTargetBundle("ui.sd");
    pack->AddTargetBundle("data_csv");
    // A name added twice counts once, both in the list and in the size.
    pack->AddTargetBundle("ui.sd");
    EXPECT_EQ(pack->bundleNames, (Urls{"ui.sd", "data_csv"}));
    // 3 MiB + 5 bytes and 1 MiB make 4 MiB + 5 bytes, and the text rounds down.
    EXPECT_EQ(pack->sizeString(), "4M");
    EXPECT_TRUE(pack->shouldDownload());
    pack->Download();
    // A second call while the first is under way must be harmless.
    pack->Download();
    ASSERT_TRUE(Pump([&] { return pack->progress() >= 1; }));
    EXPECT_FALSE(pack->shouldDownload());
    // guild is missing here because it was skipped as cached and never loaded again.
    EXPECT_EQ(g->loadedBundleNames(), (Urls{"data_csv", "ui.sd"}));

    // The cases sit at the edges of each unit. 1048575 bytes are one short of 1M and give 1023K,
    // as fractions are cut off.
    for (auto [size, text] : std::vector<std::pair<long long, std::string>>{
             {0, "0K"}, {1023, "0K"}, {1024, "1K"}, {1048575, "1023K"}, {1048576, "1M"}, {5 * 1048576 + 999, "5M"}})
        EXPECT_EQ(content::FileLengthToString(size), text) << size;
}

TEST_F(BundleGroupTest, AFailedPackDownloadCountsAsNotFetchedAndCanBeRetried) {
    auto* g = LoadGroup();
    g->GetBundleLoader("ui.sd")->UpdateUrl(Urls{Remote("gone")});
    auto pack = AssetBundlePack::Get("retry");
    pack->AddTargetBundle("ui.sd");
    pack->AddTargetBundle("data_csv");
    ASSERT_EQ(pack->bundleNames.size(), 2u);
    pack->Download();
    // Static and keyed by bundle name: the requests belong to the class, not to a single pack.
    auto& reqs = AssetBundlePack::bundleReqs;
    // Waits for the requests themselves, since the pack's progress can't reach 1 while one of them
    // has failed.
    ASSERT_TRUE(Pump([&] { return reqs["ui.sd"]->isDone && reqs["data_csv"]->isDone; }));
    ASSERT_FALSE(reqs["ui.sd"]->success);
    // One of two bundles arrived. The failed request is done as well, but does not count.
    EXPECT_FLOAT_EQ(pack->progress(), 0.5f) << "the failed bundle is not there";
    EXPECT_TRUE(pack->shouldDownload());
    EXPECT_FALSE(pack->isDownloading);

    // The retry fetches only what failed.
    int hits = server.hits();
    // Gives the loader a working address before the retry.
    g->GetBundleLoader("ui.sd")->UpdateUrl(Urls{Remote("ui.sd")});
    pack->Download();
    EXPECT_TRUE(pack->isDownloading);
    EXPECT_LT(pack->progress(), 1.0f);
    ASSERT_TRUE(Pump([&] { return pack->progress() >= 1; }));
    EXPECT_FALSE(pack->shouldDownload());
    // One more hit, for ui.sd; data_csv is not fetched a second time.
    EXPECT_EQ(server.hits(), hits + 1);
    EXPECT_TRUE(g->GetBundleLoader("ui.sd")->isLoaded());
}

}  // namespace
}  // namespace contenttest
