/*
 * Drives bundle loaders from a bare request object up to real loads from the app directory and a
 * content server. A test builds a loader from a name, a hash or a version number and an optional
 * URL list, calls LoadAsync, steps frames until the returned request is done, then reads the
 * request's success, userValue and value beside the loader's own state. The local hash table is
 * static state behind the loaders: it decides whether a packaged copy goes in front of the URLs.
 * The two plain TEST cases run without the fixture, so they switch or reset the statics they touch
 * themselves.
 */
#include "content/SceneLoader.h"
#include "content/ContentFixture.h"
#include "engine/BundleCache.h"
#include "engine/Resources.h"

namespace contenttest {
namespace {

using content::AssetBundleGroup;
using content::AssetBundleLoader;
using content::AssetBundleLocalHash;
using Request = AssetBundleGroup::Request;
using Urls = std::vector<std::string>;

TEST(BundleRequest, CompletesOnceAndRunsEveryHandlerInOrder) {
    // The throwing handler below logs an error on purpose, so the echo is off for this test and
    // back on at its end.
    engine::Debug::SetEcho(false);
    engine::LogCapture log;
    auto r = std::make_shared<Request>();
    EXPECT_TRUE(r->keepWaiting());
    EXPECT_EQ(r->userValue, "");
    std::vector<int> calls;
    r->onDone.push_back([&](const std::any& v) { calls.push_back(std::any_cast<int>(v)); });
    // A throwing handler must not cost the later ones their call: the exception is caught, its
    // text is logged as an error, and the third handler still adds -1.
    r->onDone.push_back([&](const std::any&) { throw std::runtime_error("handler broke"); });
    r->onDone.push_back([&](const std::any&) { calls.push_back(-1); });
    // The first answer is final. The later call with 8 and true changes neither the value nor
    // success and runs no handler again, so calls holds 7 and -1 once. Progress reaches 1 on a
    // failure too, because it tells completion and not success.
    r->NotifyDone(7, false);
    r->NotifyDone(8, true);
    EXPECT_TRUE(r->isDone);
    EXPECT_FALSE(r->keepWaiting());
    EXPECT_FLOAT_EQ(r->progress, 1.0f);
    EXPECT_FALSE(r->success);
    EXPECT_EQ(std::any_cast<int>(r->value()), 7);
    EXPECT_EQ(calls, (std::vector<int>{7, -1}));
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "handler broke"));
    engine::Debug::SetEcho(true);
}

class BundleLoaderTest : public ContentTest {};

TEST_F(BundleLoaderTest, MissingPackagedCopyThenRemoteSucceedsQuietly) {
    auto loader = std::make_shared<AssetBundleLoader>("guild", HashOf("guild"),
                                                      Urls{Packaged("guild"), Remote("guild")});
    auto r = loader->LoadAsync();
    int handled = 0;
    // Handlers may be added after LoadAsync has returned, since the request completes in a later
    // frame. The value must hold exactly a shared_ptr to AssetBundle, as any_cast does not
    // convert.
    r->onDone.push_back([&](const std::any& v) {
        ++handled;
        EXPECT_TRUE(std::any_cast<std::shared_ptr<engine::AssetBundle>>(v));
    });
    ASSERT_TRUE(Wait(r));
    EXPECT_TRUE(r->success);
    EXPECT_TRUE(loader->isLoaded());
    EXPECT_EQ(handled, 1);
    // The packaged copy is tried first and is absent. Its error stays in userValue although the
    // load succeeds, but it does not reach the error log.
    EXPECT_NE(r->userValue.find("open file"), std::string::npos) << "the last error is kept: " << r->userValue;
    EXPECT_FALSE(log.Contains(engine::LogLevel::Error, "open file"));
    EXPECT_TRUE(loader->Contains("ship_01"));
    EXPECT_EQ(loader->GetAllAssetNames(), Urls{"ship_01.prefab"});
    // A loaded loader refuses a second LoadAsync by throwing. The inner catch compares the text
    // and rethrows, so that EXPECT_THROW still sees the exception type.
    EXPECT_THROW(
        {
            try {
                loader->LoadAsync();
            } catch (const std::runtime_error& e) {
                EXPECT_STREQ(e.what(), "Already load guild");
                throw;
            }
        },
        std::runtime_error);
    Frames(2);
    EXPECT_EQ(handled, 1);
}

TEST_F(BundleLoaderTest, NoUrlsFailsAfterTheEndOfTheFrame) {
    auto loader = std::make_shared<AssetBundleLoader>("guild", HashOf("guild"), std::nullopt);
    auto r = loader->LoadAsync();
    // Even with no URL to try, the answer waits for the frame to end, which gives the caller time
    // to add handlers. No attempt was made, so the error text and the value both stay empty.
    EXPECT_FALSE(r->isDone);
    Frame();
    EXPECT_TRUE(r->isDone);
    EXPECT_FALSE(r->success);
    EXPECT_EQ(r->userValue, "");
    EXPECT_FALSE(r->value().has_value());
}

TEST_F(BundleLoaderTest, EveryUrlFailingKeepsTheLastErrorText) {
    auto loader = std::make_shared<AssetBundleLoader>("guild", HashOf("guild"),
                                                      Urls{Remote("absent"), server.Url("trunc", "guild")});
    auto r = loader->LoadAsync();
    ASSERT_TRUE(Wait(r));
    EXPECT_FALSE(r->success);
    EXPECT_FALSE(loader->isLoaded());
    EXPECT_FALSE(r->userValue.empty());
    // The two URLs fail in different ways, which shows whose text survives: userValue is
    // overwritten by the later failure, and the earlier 404 can be found only in the log.
    EXPECT_EQ(r->userValue.find("404"), std::string::npos) << "the truncated body failed last: " << r->userValue;
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "404"));
}

TEST_F(BundleLoaderTest, RunnerDestroyedMidLoadFailsTheRequestAndTheBulkLoadWaitingOnIt) {
    auto loader = std::make_shared<AssetBundleLoader>("guild", HashOf("guild"), Urls{server.Url("slow", "guild")});
    auto r = loader->LoadAsync();
    int handled = 0;
    r->onDone.push_back([&](const std::any&) { ++handled; });
    Frames(2);
    ASSERT_FALSE(r->isDone);
    // The load runs as a coroutine on this runner object. Destroying it must still complete the
    // request as a failure with a text, or whoever waits on it would wait forever.
    engine::Object::Destroy(AssetBundleLoader::CoroutineRunner::_instance->gameObject());
    Frame();
    EXPECT_TRUE(r->isDone);
    EXPECT_FALSE(r->success);
    EXPECT_FALSE(r->userValue.empty());
    EXPECT_EQ(handled, 1);
    EXPECT_FALSE(loader->isLoaded());

    // A group routine waiting on a loader's request is answered too, and a new runner serves
    // the next load.
    auto* g = LoadGroup();
    // Slow URLs keep the loads unfinished for the two frames before the runner is destroyed.
    for (auto& l : g->GetAllBundleLoaders()) l->UpdateUrl(Urls{server.Url("slow", l->name())});
    auto bulk = g->LoadAllAssetBundles();
    Frames(2);
    ASSERT_FALSE(bulk->isDone);
    engine::Object::Destroy(AssetBundleLoader::CoroutineRunner::_instance->gameObject());
    ASSERT_TRUE(Pump([&] { return bulk->isDone; }, 20));
    EXPECT_FALSE(bulk->success);
    EXPECT_FALSE(bulk->userValue.empty());
    // A failed load leaves the loader unloaded, so the same object takes new URLs and another
    // LoadAsync.
    loader->UpdateUrl(Urls{Remote("guild")});
    auto retry = loader->LoadAsync();
    ASSERT_TRUE(Wait(retry));
    EXPECT_TRUE(retry->success) << retry->userValue;
}

TEST_F(BundleLoaderTest, VersionModeLogsTheVersionAndCachesByIt) {
    auto loader = std::make_shared<AssetBundleLoader>("level_far", 5, Urls{Remote("level_far")});
    auto r = loader->LoadAsync();
    ASSERT_TRUE(Wait(r));
    EXPECT_TRUE(r->success) << r->userValue;
    EXPECT_TRUE(log.Contains(engine::LogLevel::Log, "Bundle Version 5 : " + Remote("level_far")));
    // In version mode the number is part of the cache key: the entry stored under 5 is no hit once
    // the loader asks for 6.
    EXPECT_TRUE(engine::BundleCache::IsCached(Remote("level_far"), 5));
    EXPECT_TRUE(loader->IsVersionCached());
    loader->UpdateVersion(6);
    EXPECT_FALSE(loader->IsVersionCached());
}

TEST_F(BundleLoaderTest, UnloadedLoaderRaisesItsMisuseTexts) {
    auto loader = std::make_shared<AssetBundleLoader>("guild", HashOf("guild"), std::nullopt);
    // Gives the exception's text, or "no error" when nothing was thrown, so a missing throw shows
    // up as a plain text mismatch.
    auto text = [&](auto fn) {
        try {
            fn();
        } catch (const std::exception& e) {
            return std::string(e.what());
        }
        return std::string("no error");
    };
    EXPECT_EQ(text([&] { loader->LoadAsset("x", engine::AssetType::Any); }), "AssetBundle has not been loaded : guild");
    EXPECT_EQ(text([&] { loader->LoadAsset<engine::TextAsset>("x"); }), "AssetBundle has not been loaded : guild");
    EXPECT_EQ(text([&] { loader->LoadAllAssets(); }), "you should call AssetBundleLoader.Load() first!");
    EXPECT_EQ(text([&] { loader->Contains("x"); }), "bundle should be loaded first :guild");
    EXPECT_EQ(text([&] { loader->GetAllAssetNames(); }), "AssetBundle has not been loaded : guild");
    bool called = false;
    // The asynchronous call reports misuse through the log instead of throwing, and its callback
    // is never run.
    loader->LoadAssetAsync("x", engine::AssetType::Any, [&](auto) { called = true; });
    Frames(2);
    EXPECT_FALSE(called);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "AssetBundle has not been loaded : guild"));
    loader->Unload(true);  // nothing to do
}

TEST_F(BundleLoaderTest, AsyncAssetLoadsRunOnTheRunner) {
    auto loader = std::make_shared<AssetBundleLoader>("data_csv", HashOf("data_csv"), Urls{Remote("data_csv")});
    ASSERT_TRUE(Wait(loader->LoadAsync()));
    std::shared_ptr<engine::Asset> one;
    std::vector<std::shared_ptr<engine::Asset>> all;
    // The flags are separate from the results, so a callback that brings a null asset ends the
    // wait and fails at the check below.
    bool gotOne = false, gotAll = false;
    loader->LoadAssetAsync("hero", engine::AssetType::TextAsset, [&](auto a) { one = a, gotOne = true; });
    loader->LoadAllAssetAsync(engine::AssetType::TextAsset, [&](auto v) { all = v, gotAll = true; });
    ASSERT_TRUE(Pump([&] { return gotOne && gotAll; }, 10));
    ASSERT_TRUE(one && one->text);
    EXPECT_EQ(one->text->text(), "id,name,hp\n1,Ayla,120\n2,Bren,95\n");
    EXPECT_EQ(all.size(), 1u);
    EXPECT_TRUE(engine::GameObject::Find("CoroutineRunner"));
}

TEST_F(BundleLoaderTest, PackagedCopyRuleFollowsTheLocalTable) {
    std::string local = HashOf("prefab").ToString();
    ASSERT_EQ(AssetBundleLocalHash::Get("prefab"), local);
    auto same = std::make_shared<AssetBundleLoader>("prefab", HashOf("prefab"), std::nullopt);
    // This loader has the name of the packaged bundle but another bundle's hash, so the packaged
    // copy counts as outdated and is left out of a non-empty list.
    auto changed = std::make_shared<AssetBundleLoader>("prefab", HashOf("guild"), std::nullopt);
    same->UpdateUrl(Urls{"u1", "u2"});
    changed->UpdateUrl(Urls{"u1", "u2"});
    EXPECT_EQ(*same->urls(), (Urls{Packaged("prefab"), "u1", "u2"}));
    EXPECT_EQ(*changed->urls(), (Urls{"u1", "u2"}));
    for (auto& l : {same, changed}) {
        // With an empty list the packaged copy is the one source left, so it is used even when the
        // hashes differ.
        l->UpdateUrl(Urls{});
        EXPECT_EQ(*l->urls(), Urls{Packaged("prefab")});
    }
    same->UpdateUrl(Urls{"u1"});
    // UpdateUrl does not look for a packaged URL already in the list, so feeding a loader its own
    // URLs adds a second one.
    same->UpdateUrl(*same->urls());
    EXPECT_EQ(*same->urls(), (Urls{Packaged("prefab"), Packaged("prefab"), "u1"})) << "applied twice, twice in front";

    // Version mode: only a packed scene whose table version is new enough.
    struct Case {
        const char* name;
        int version;
        bool local;
    };
    // A packaged scene serves requests up to its table version: 2 and 3 are local, 4 is not. The
    // last two rows show that a low version alone does not make a bundle local.
    for (const Case& c : {Case{"level_arena1", 3, true}, Case{"level_arena1", 2, true}, Case{"level_arena1", 4, false},
                          Case{"level_far", 1, false}, Case{"prefab", 1, false}}) {
        SCOPED_TRACE(std::string(c.name) + " v" + std::to_string(c.version));
        AssetBundleLoader l(c.name, c.version, std::nullopt);
        EXPECT_EQ(l.isLocal(), c.local);
    }
}

TEST_F(BundleLoaderTest, PackagedCopyLoadsFromInsideTheApp) {
    auto loader = std::make_shared<AssetBundleLoader>("prefab", HashOf("prefab"), std::nullopt);
    loader->UpdateUrl(Urls{Remote("prefab")});
    auto r = loader->LoadAsync();
    ASSERT_TRUE(Wait(r));
    ASSERT_TRUE(r->success) << r->userValue;
    // No request reached the server, so the packaged URL in front of the remote one was used.
    EXPECT_EQ(server.hits(), 0);
    EXPECT_TRUE(loader->LoadAsset<engine::GameObject>("ui_main"));
}

TEST_F(BundleLoaderTest, IsVersionCachedMovesTheCachedUrlFirst) {
    ASSERT_TRUE(Wait(std::make_shared<AssetBundleLoader>("guild", HashOf("guild"), Urls{Remote("guild")})->LoadAsync()));
    auto l = std::make_shared<AssetBundleLoader>("guild", HashOf("guild"), Urls{Remote("guild_old"), Remote("guild")});
    EXPECT_TRUE(l->IsVersionCached());
    // The cached URL is written over the first entry, not swapped with it: guild_old is gone and
    // guild stands twice. The load above filled the cache for this.
    EXPECT_EQ(*l->urls(), (Urls{Remote("guild"), Remote("guild")}));
    AssetBundleLoader none("guild", HashOf("guild"), std::nullopt);
    EXPECT_FALSE(none.IsVersionCached());
}

TEST_F(BundleLoaderTest, SizeAndSceneFacts) {
    AssetBundleLoader l("level_mine", 1, std::nullopt);
    // Sizes below 2 count as 1, so 0 and -5 both become 1 while 2 and 4096 are kept.
    for (auto [in, out] : std::vector<std::pair<int, int>>{{0, 1}, {1, 1}, {-5, 1}, {2, 2}, {4096, 4096}}) {
        l.UpdateSize(in);
        EXPECT_EQ(l.size(), out) << in;
    }
    EXPECT_TRUE(l.isScene());
    EXPECT_TRUE(l.isPackedScene());
    EXPECT_FALSE(AssetBundleLoader("level_3", 1, std::nullopt).isPackedScene());
    EXPECT_FALSE(AssetBundleLoader("prefab", 1, std::nullopt).isScene());
    // Level names match without regard to case but otherwise exactly, so a trailing space or a
    // missing prefix is refused.
    for (const char* yes : {"Level_Mine", "LEVEL_MINE", "level_mine", "level_2"})
        EXPECT_TRUE(content::SceneLoader::IsLevelIncluded(yes)) << yes;
    for (const char* no : {"level_3", "level_mine ", "mine"}) EXPECT_FALSE(content::SceneLoader::IsLevelIncluded(no)) << no;
    EXPECT_EQ(content::SceneLoader::includeLevels.size(), 9u);
}

TEST(BundleLocalHash, TakesOnlyInAppLinesWithFourFields) {
    AssetBundleLocalHash::Reset();
    AssetBundleLocalHash::Parse(
        "#name\thash\tinapp\tversion\n"
        "\n"
        "skipped\thash0\t0\t5\n"
        "short\thash1\t1\n"
        "odd\thash2\t1\tlatest\n"
        "good\thash3\t1\t12\textra\n"
        "good\thash4\t1\t13\n"
        "crlf\thash5\t1\t7\r\n");
    // Marks the table as loaded, so the lookups below answer from the parsed lines and do not load
    // the app's own table.
    AssetBundleLocalHash::isLoaded = true;
    // A line with 0 in the third field is dropped, and its name then answers like an unknown one:
    // an empty hash and version 1.
    EXPECT_EQ(AssetBundleLocalHash::Get("skipped"), "");
    EXPECT_EQ(AssetBundleLocalHash::GetVersion("skipped"), 1);
    EXPECT_EQ(AssetBundleLocalHash::Get("short"), "");
    // A version that is not a number falls back to 1, but the line keeps its hash.
    EXPECT_EQ(AssetBundleLocalHash::Get("odd"), "hash2");
    EXPECT_EQ(AssetBundleLocalHash::GetVersion("odd"), 1);
    // The first line for a name wins, so hash3 and 12 stand against the later hash4 and 13. Fields
    // after the fourth are ignored.
    EXPECT_EQ(AssetBundleLocalHash::Get("good"), "hash3");
    EXPECT_EQ(AssetBundleLocalHash::GetVersion("good"), 12);
    EXPECT_EQ(AssetBundleLocalHash::GetVersion("crlf"), 7);
    EXPECT_EQ(AssetBundleLocalHash::Get("unknown"), "");
    EXPECT_EQ(AssetBundleLocalHash::GetVersion("unknown"), 1);
    AssetBundleLocalHash::Reset();
}

TEST_F(BundleLoaderTest, MissingLocalTableMeansNothingIsLocal) {
    // The table is read on demand, so the file has to go before the first lookup.
    fs::remove(dir.path() / "app" / "Resources" / "Build" / "assetsHash.txt");
    AssetBundleLoader l("prefab", HashOf("prefab"), std::nullopt);
    EXPECT_FALSE(l.isLocal());
    // A missing file still counts as loaded, leaving an empty table instead of a new attempt at
    // each lookup.
    EXPECT_TRUE(AssetBundleLocalHash::isLoaded);
}

}  // namespace
}  // namespace contenttest
