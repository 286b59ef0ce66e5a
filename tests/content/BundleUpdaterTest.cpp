// The start-up update against the local version service and content server on loopback: the
// version requests and their fall-backs, the reply check, the bundle stages and their reports.
#include <fstream>

#include "UpdaterFixture.h"
#include "engine/Debug.h"
#include "startup/GameSettings.h"
#include "startup/GameSystem.h"

namespace contenttest {
namespace {

using content::AssetBundleGroup;
using content::BundleUpdater;

// A host name that the resolver refuses without asking any name server (a label over 63 bytes).
std::string Unresolvable() { return std::string(70, 'x') + ".test"; }

// Two runs over the same content. The first fills the download cache, so the second reports
// LoadBundle and LoadLua where a download stage stood before. In the first run LoadBundle still
// appears, because the packaged prefab needs loading but no download.
TEST_F(UpdaterTest, AFreshRunDownloadsThenACachedRunOnlyLoads) {
    ShipPackagedCopies();
    BuildSettings("dev", server->BaseUrl());
    Go();
    ASSERT_TRUE(RunToEnd());
    ASSERT_EQ(ends, 1) << Failure();
    EXPECT_EQ(Stages(), "VersionInfo,DownloadBundle,LoadBundle,DownloadLua");
    EXPECT_EQ(failures.size(), 0u);
    EXPECT_EQ(reports.front().tag, "VersionInfo");
    EXPECT_EQ(reports.front().progress, 0);
    EXPECT_EQ(events, std::vector<std::string>{"~ServerReq_OK"});
    // The body posted to the server must equal the stored request record, so the record can be
    // trusted to show what was sent.
    EXPECT_EQ(server->lastVersionBody(), startup::GameSettings::versionInfoData().dump()) << "the request record";

    auto* bundles = AssetBundleGroup::GetManager("Bundles");
    // Every content bundle but the scenes is loaded; the packaged prefab came from the app.
    EXPECT_EQ(bundles->loadedBundleNames(), (std::vector<std::string>{"data_csv", "guild", "prefab", "ui.hd"}));
    EXPECT_EQ(AssetBundleGroup::GetManager("LuaPlugins")->loadedBundleNames(),
              (std::vector<std::string>{"game", "refcache"}));
    auto paths = server->bundlePaths();
    EXPECT_EQ(std::count(paths.begin(), paths.end(), "/Bundles/prefab"), 0) << "the packaged copy serves";
    EXPECT_EQ(std::count(paths.begin(), paths.end(), "/Bundles/level_far"), 0) << "fetched with its scene";
    ASSERT_TRUE(startup::LoadingData::versionInfoData);
    EXPECT_EQ(startup::LoadingData::versionInfoData->rstInfo->bundleManifest->name, "Bundles");
    EXPECT_TRUE(engine::Object::Alive(BundleUpdater::instance.Get()));
    EXPECT_EQ(BundleUpdater::instance->gameObject()->GetName(), "BundleUpdate");

    // The second run finds everything in the download cache.
    ClearRun();
    // The server's path list goes on growing over both runs, so its length is taken here and
    // compared after the second.
    size_t fetched = server->bundlePaths().size();
    Go();
    ASSERT_TRUE(RunToEnd());
    ASSERT_EQ(ends, 1) << Failure();
    EXPECT_EQ(Stages(), "VersionInfo,LoadBundle,LoadLua");
    EXPECT_EQ(server->bundlePaths().size(), fetched) << "nothing fetched again";
    // With nothing to download there is no size to show, so the size text is empty in the loading
    // stages as well.
    for (const auto& r : reports) EXPECT_EQ(r.sizeText, "") << r.tag;
    EXPECT_EQ(AssetBundleGroup::GetManager("Bundles")->loadedBundleNames().size(), 4u);
    // Further frames would bring out a late second answer; a run has to end in exactly one
    // terminal callback.
    Settle();
    EXPECT_EQ(Terminals(), 1);
}

TEST_F(UpdaterTest, AFreshRunWithoutPackagedCopiesHasNoLoadStage) {
    // Without its table the app ships nothing; version 4 takes the packed scene from the server.
    ServerSettings({{"versions", {{"level_arena1", 4}}}});
    BuildSettings("dev", server->BaseUrl());
    Go();
    ASSERT_TRUE(RunToEnd());
    ASSERT_EQ(ends, 1) << Failure();
    EXPECT_EQ(Stages(), "VersionInfo,DownloadBundle,DownloadLua") << "everything was loaded by its download";
    auto scene = AssetBundleGroup::GetManager("Bundles")->GetBundleLoader("level_arena1");
    ASSERT_TRUE(scene);
    // The scene left hash mode when it took version 4 from the reply, so its cache entry goes by
    // number from here on.
    EXPECT_FALSE(scene->isHashMode());
    EXPECT_EQ(scene->version(), 4);
    EXPECT_TRUE(scene->isLoaded());

    // Progress rises to 1 and the size text stands from the second report on.
    auto sizes = SizeTexts("DownloadBundle");
    ASSERT_GE(sizes.size(), 2u);
    EXPECT_EQ(sizes.front(), "");
    // The expected total comes from the files on disk, so a change of content does not break the
    // test. level_far is left out because it is not fetched in this stage.
    long long total = 0;
    for (const char* n : {"data_csv", "guild", "level_arena1", "prefab", "ui.hd"})
        total += static_cast<long long>(fs::file_size(Root() / "Bundles" / n));
    for (size_t i = 1; i < sizes.size(); ++i) EXPECT_EQ(sizes[i], startup::Tools::fileLengthToString(total));
    // Starting below 0 lets a first report of 0 pass. Equal neighbours are allowed, as progress
    // may stand still but must not fall.
    float last = -1;
    for (const auto& r : reports) {
        if (r.tag != "DownloadBundle") continue;
        EXPECT_GE(r.progress, last);
        last = r.progress;
    }
    EXPECT_EQ(last, 1);
}

TEST_F(UpdaterTest, TheReplysEntriesSetVersionsUrlsAndSizes) {
    CannedServer canned;
    auto reply = server->MakeReply(server->BaseUrl());
    // Each edited entry carries one rule: a length of 0, a plain length, a scene version, and a
    // URL list whose first entry yields no usable bundle. The untouched entries keep the run able
    // to end well.
    for (auto& r : reply["rstInfo"]["bundleManifest"]["resources"]) {
        if (r["name"] == "data_csv") r["filelength"] = 0;
        if (r["name"] == "guild") r["filelength"] = 5000;
        if (r["name"] == "level_far") r["version"] = 7;
        if (r["name"] == "ui.hd") r["urls"] = {canned.Base() + "missing", r["urls"][0]};
    }
    // An entry the group has no loader for is passed over.
    reply["rstInfo"]["bundleManifest"]["resources"].push_back({{"name", "nothere"}, {"urls", {"x"}}});
    // The reply now comes from the canned server, while the bundle URLs inside it still lead to
    // the real content server.
    canned.Reply(reply.dump());
    BuildSettings("dev", canned.Base());
    Go();
    ASSERT_TRUE(RunToEnd());
    ASSERT_EQ(ends, 1) << Failure();
    auto* g = AssetBundleGroup::GetManager("Bundles");
    EXPECT_EQ(g->GetBundleLoader("data_csv")->size(), 1) << "a length below 2 counts 1";
    EXPECT_EQ(g->GetBundleLoader("guild")->size(), 5000);
    EXPECT_EQ(g->GetBundleLoader("level_far")->version(), 7);
    EXPECT_TRUE(g->GetBundleLoader("guild")->isHashMode()) << "only scenes take versions";
    EXPECT_EQ(g->GetBundleLoader("ui.hd")->urls()->size(), 2u);
    EXPECT_TRUE(g->GetBundleLoader("ui.hd")->isLoaded()) << "the second URL served";
    EXPECT_FALSE(g->ContainsBundleLoader("nothere"));
}

// ---- the version requests ----

TEST_F(UpdaterTest, FallBacksAfterTheFirstRequest) {
    // Both servers give the same complete reply, so a run ends well whichever one it reaches, and
    // the hit counts alone tell which way it went.
    CannedServer good, fallback;
    good.Reply(server->MakeReply(server->BaseUrl()).dump());
    fallback.Reply(server->MakeReply(server->BaseUrl()).dump());
    CannedServer notFound;
    notFound.Status(404);
    struct Case {
        const char* what;
        std::string login;  // where the first request goes
        std::string base;   // the direct request's base URL
        int direct;         // requests the direct URL's server sees
        int ip;             // requests the fall-back address sees
    } cases[] = {
        // TLS to a plain HTTP server, and a name that does not resolve: the IP request, no direct one.
        {"TLS failure", "https://127.0.0.1:" + std::to_string(good.port()) + "/androidFullInfo", good.Base(), 0, 1},
        {"name resolution", "http://" + Unresolvable() + "/androidFullInfo", good.Base(), 0, 1},
        // Any other error: one direct attempt.
        {"404", notFound.Base() + "androidFullInfo", good.Base(), 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ClearRun();
        // Drops the bundle groups of the previous case, so that this run builds and loads its own.
        content::AssetBundleGroup::ResetRegistry();
        // This flag is static and the two address cases leave it true. Without the reset the 404
        // case, which expects false, would fail because of them.
        startup::NATUtil::_useIP = false;
        // The servers live through all cases, so a case is judged by the difference in hits.
        int goodBefore = good.hits(), fallbackBefore = fallback.hits();
        BuildSettings("dis", c.base, c.login, {"127.0.0.1", "127.0.0.2"}, fallback.port());
        Go();
        ASSERT_TRUE(RunToEnd());
        EXPECT_EQ(ends, 1) << Failure();
        EXPECT_EQ(good.hits() - goodBefore, c.direct);
        EXPECT_EQ(fallback.hits() - fallbackBefore, c.ip);
        // The flag follows the address request: it is set when the first request failed on TLS or
        // name resolution and stays false after the 404.
        EXPECT_EQ(startup::NATUtil::_useIP, c.ip > 0) << "the relay probe switches to addresses";
        if (c.ip) {
            EXPECT_EQ(fallback.paths().back(), "/androidFullInfo");
            EXPECT_EQ(events.front(), "~ServerReq_IP");
        }
    }
    // Counted over the whole table. The server appears in one case, so a single hit means the 404
    // was taken as an answer and not repeated.
    EXPECT_EQ(notFound.hits(), 1) << "an error answer is not tried again";
}

TEST_F(UpdaterTest, ASilentServerTimesOutTwiceThenOnceDirect) {
    // Shortened time-outs: 0.3 s, then 0.4 s for the second attempt, then 0.3 s direct.
    startup::WebTextRequest::timeout = 0.3f;
    startup::WebTextRequest::timeoutAdd = 0.1f;
    localserver::Faults f;
    f.silent = true;
    server->SetFaults(f);
    BuildSettings("dev", server->BaseUrl());
    double start = clock->Now();
    Go();
    // A small step keeps the measured time close to the time-outs. They add up to 0.3 + 0.4 + 0.3
    // = 1.0 s, and three time-outs noticed up to 0.01 s late still fit into the tolerance of 0.05.
    ASSERT_TRUE(RunToEnd(0.01));
    EXPECT_EQ(failures, (std::vector<std::pair<std::string, std::string>>{{"VersionInfo", "Timeout Response"}}));
    EXPECT_NEAR(clock->Now() - start, 1.0, 0.05);
    // Two attempts at the first address and one direct request. They count as one failure towards
    // the caller, with one event.
    EXPECT_EQ(server->versionRequests(), 3);
    EXPECT_EQ(events, (std::vector<std::string>{"~ServerReq_Failed type=Timeout Response"}));
    EXPECT_EQ(Stages(), "VersionInfo");
    Settle();
    EXPECT_EQ(Terminals(), 1);
}

TEST_F(UpdaterTest, AFailedIpRequestFlipsTheStoredAddress) {
    // The two fall-back addresses on one port: 127.0.0.1 fails, 127.0.0.2 answers.
    CannedServer failing("127.0.0.1");
    failing.Status(500);
    // The settings hold one port for both addresses, so the second server has to take the port
    // that the first one was given.
    CannedServer answering("127.0.0.2", failing.port());
    // A serverCode of 0 stops the run at the reply check. The retry can then show which address
    // answered without loading any bundle.
    answering.Reply(R"({"rstInfo": {"serverCode": 0}})");
    CannedServer plain;
    // Asking a plain HTTP server for TLS makes the first request fail in the way that leads to the
    // address request instead of the direct one.
    std::string tls = "https://127.0.0.1:" + std::to_string(plain.port()) + "/androidFullInfo";
    BuildSettings("dis", server->BaseUrl(), tls, {"127.0.0.1", "127.0.0.2"}, failing.port());
    EXPECT_EQ(engine::PlayerPrefs::GetInt("AWSIP_INDEX", 0), 0);
    Go();
    ASSERT_TRUE(RunToEnd());
    EXPECT_EQ(Failure(), "VersionInfo: 500 Internal Server Error");
    // The failure moves the index from 0 to 1 but does not try the other address in the same run,
    // so the second server has no hits yet.
    EXPECT_EQ(engine::PlayerPrefs::GetInt("AWSIP_INDEX", 0), 1);
    EXPECT_EQ(events, (std::vector<std::string>{"~ServerReq_IP", "~ServerReq_Failed_IP type=500 Internal Server Error"}));
    EXPECT_EQ(failing.hits(), 1) << "an error answer fails at once";
    EXPECT_EQ(answering.hits(), 0);

    // The stored index survives a restart of the app.
    engine::PlayerPrefs::Close();
    // Opening the same path again reads the value from storage, so it must have been saved and not
    // just held in memory.
    ASSERT_TRUE(engine::PlayerPrefs::Open(eng->Info().persistentDataPath));
    EXPECT_EQ(engine::PlayerPrefs::GetInt("AWSIP_INDEX", 0), 1);

    // The retry asks the second address.
    ClearRun();
    Go();
    ASSERT_TRUE(RunToEnd());
    EXPECT_EQ(Failure(), "VersionInfo2: Down for maintenance");
    EXPECT_EQ(answering.hits(), 1);
    EXPECT_EQ(failing.hits(), 1);
    EXPECT_EQ(engine::PlayerPrefs::GetInt("AWSIP_INDEX", 0), 1) << "a reply leaves the index";
}

TEST_F(UpdaterTest, TheSecondAddressIsTakenForAnyOtherIndex) {
    // The index is tested for zero or not zero: 0 gives the first address, 1 and -3 both give the
    // second. A stray stored number therefore cannot reach past the two entries.
    EXPECT_EQ(startup::GameBuildSettings::FallbackURLFor({"198.51.100.1", "198.51.100.2"}, 8030, 0),
              "http://198.51.100.1:8030/androidFullInfo");
    EXPECT_EQ(startup::GameBuildSettings::FallbackURLFor({"198.51.100.1", "198.51.100.2"}, 8030, 1),
              "http://198.51.100.2:8030/androidFullInfo");
    EXPECT_EQ(startup::GameBuildSettings::FallbackURLFor({"198.51.100.1", "198.51.100.2"}, 8030, -3),
              "http://198.51.100.2:8030/androidFullInfo");
}

// ---- the reply ----

TEST_F(UpdaterTest, TheReplyCheck) {
    CannedServer canned;
    BuildSettings("dev", canned.Base());
    auto good = server->MakeReply(server->BaseUrl());
    // Copies the complete reply and overwrites single fields of rstInfo, so a row differs from a
    // working reply only in what it tests.
    auto with = [&](const nlohmann::json& rst) {
        auto r = good;
        for (auto& [k, v] : rst.items()) r["rstInfo"][k] = v;
        return r.dump();
    };
    // Removes one key altogether, which is a different case from an empty or zero value.
    auto without = [&](const char* key) {
        auto r = good;
        r["rstInfo"].erase(key);
        return r.dump();
    };
    // The rows also fix the order of the checks. A missing serverCode does not count as 0, so the
    // forced update behind it is reached. A 9-character serverUrl is not followed. A missing Lua
    // manifest is noticed at its own stage, after the bundles have been downloaded.
    struct Case {
        const char* what;
        std::string reply;
        std::string failure;  // empty: the run ends well
        std::string stages;
    } cases[] = {
        {"maintenance", with({{"serverCode", 0}}), "VersionInfo2: Down for maintenance", "VersionInfo"},
        {"blocked", with({{"serverCode", -1}}), "VersionInfo2: You are blocked", "VersionInfo"},
        {"no serverCode", R"({"rstInfo": {"forceUpdate": true, "urls": ["s"]}})", "ForceUpdate: s", "VersionInfo"},
        {"forced update", with({{"forceUpdate", true}, {"urls", {"https://store/vq", "other"}}}),
         "ForceUpdate: https://store/vq", "VersionInfo"},
        {"forced update without a store page", with({{"forceUpdate", true}, {"urls", nlohmann::json::array()}}),
         "ForceUpdate: ", "VersionInfo"},
        {"9-character server", with({{"serverUrl", "123456789"}}), "", "VersionInfo,DownloadBundle,DownloadLua"},
        {"not JSON", "{\"rstInfo\": ", "VersionInfo: The version reply cannot be read: VersionInfoData: the text is not JSON",
         "VersionInfo"},
        {"wrong kind", with({{"serverCode", "0"}}), "VersionInfo: The version reply cannot be read", "VersionInfo"},
        {"no rstInfo", R"({"code": 1})", "VersionInfo: The version reply has no rstInfo", "VersionInfo"},
        {"no bundle manifest", without("bundleManifest"), "DownloadBundle: The version reply has no bundleManifest",
         "VersionInfo"},
        {"no Lua manifest", without("luaManifest"), "DownloadLua: The version reply has no luaManifest",
         "VersionInfo,DownloadBundle"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ClearRun();
        // A row must not depend on the one before it. With bundles left in the cache, for example,
        // an expected DownloadBundle stage would turn into LoadBundle.
        ResetStatics();
        startup::LocalizeLabel::AddText("base_server_maintain", "Down for maintenance");
        startup::LocalizeLabel::AddText("base_server_user_blocked", "You are blocked");
        engine::BundleCache::ClearCache();
        canned.Reply(c.reply);
        Go();
        ASSERT_TRUE(RunToEnd());
        Settle(5);
        EXPECT_EQ(Terminals(), 1);
        if (c.failure.empty()) EXPECT_EQ(ends, 1) << Failure();
        else EXPECT_EQ(Failure().substr(0, c.failure.size()), c.failure);
        EXPECT_EQ(Stages(), c.stages);
        // VersionInfo2 marks a reply that was read but refused. The last report then still stands
        // at 0, while a forced update is raised after progress has reached 1.
        if (c.failure.rfind("VersionInfo2", 0) == 0) {
            EXPECT_EQ(reports.back().progress, 0) << "the check stopped";
        }
        if (c.failure.rfind("ForceUpdate", 0) == 0) {
            EXPECT_EQ(reports.back().progress, 1) << "the check passed";
        }
        // The prefix VersionInfo covers VersionInfo2 as well. These runs end before the bundle
        // groups exist, so asking for one throws.
        if (c.failure.rfind("VersionInfo", 0) == 0 || c.failure.rfind("ForceUpdate", 0) == 0) {
            EXPECT_THROW(AssetBundleGroup::GetManager("Bundles"), std::runtime_error) << "nothing is loaded";
        }
    }
}

TEST_F(UpdaterTest, ASpecialServerIsAskedOnceAndKeptForTheRetry) {
    CannedServer first, special;
    // The special server names a server again; its reply goes on all the same.
    auto specialReply = server->MakeReply(server->BaseUrl());
    // If the updater followed this address too, the two servers would send it back and forth; one
    // hop is the limit.
    specialReply["rstInfo"]["serverUrl"] = first.Base();
    // A manifest URL that cannot work makes the run fail in the download stage, which proves that
    // the special server's manifest was used and not the first one's.
    specialReply["rstInfo"]["bundleManifest"]["urls"] = {special.Base() + "missing/Bundles"};
    special.Reply(specialReply.dump());
    auto firstReply = server->MakeReply(server->BaseUrl());
    std::string specialBase = special.Base();
    specialBase.pop_back();  // without its "/", which the updater adds
    firstReply["rstInfo"]["serverUrl"] = specialBase;
    first.Reply(firstReply.dump());
    BuildSettings("dev", first.Base());

    Go();
    ASSERT_TRUE(RunToEnd());
    EXPECT_EQ(first.hits(), 1);
    EXPECT_EQ(special.paths(), std::vector<std::string>{"/androidFullInfo"});
    EXPECT_EQ(startup::WebURLUtil::specialServerURL, special.Base()) << "stored back with its '/'";
    // With the special address stored, it becomes the target of the next version request.
    EXPECT_EQ(startup::WebURLUtil::serverInfoURL(), special.Base() + "androidFullInfo");
    // The special server's own manifest URL fails: the run ends in the download stage.
    EXPECT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].first, "DownloadBundle");
    EXPECT_EQ(Stages(), "VersionInfo");
    int zeroReports = 0;
    // Adds 1 for a VersionInfo report at progress 0, the report that opens a request.
    for (const auto& r : reports) zeroReports += r.tag == "VersionInfo" && r.progress == 0;
    EXPECT_EQ(zeroReports, 2) << "the smart and the special request each report their start";
    ASSERT_TRUE(startup::LoadingData::versionInfoData);
    // The kept data names the first server, and only the special reply does that, so the second
    // reply replaced the first as a whole.
    EXPECT_EQ(startup::LoadingData::versionInfoData->rstInfo->serverUrl, first.Base()) << "the special reply replaced the first";

    // The retry goes to the special server first.
    ClearRun();
    // The retry gets a reply with no further server and a working manifest, so it can run to its
    // end.
    specialReply["rstInfo"]["serverUrl"] = "";
    specialReply["rstInfo"]["bundleManifest"] = server->MakeReply(server->BaseUrl())["rstInfo"]["bundleManifest"];
    special.Reply(specialReply.dump());
    Go();
    ASSERT_TRUE(RunToEnd());
    EXPECT_EQ(ends, 1) << Failure();
    // The first server still has its single hit and the special one now has two: the retry skipped
    // the first step.
    EXPECT_EQ(first.hits(), 1);
    EXPECT_EQ(special.hits(), 2);
}

// ---- one run at a time, one answer per run ----

TEST_F(UpdaterTest, ASecondGoDuringARunIsIgnored) {
    BuildSettings("dev", server->BaseUrl());
    Go();
    // One frame gets the run under way, so the next Go meets a run in progress.
    Frame();
    int calls = 0;
    // All three callbacks count into one number, so neither a report, a failure nor an end can
    // reach the refused caller unnoticed.
    content::BundleUpdater::Go([&](const std::string&, float, const std::string&) { ++calls; },
                               [&](const std::string&, const std::string&) { ++calls; }, [&] { ++calls; });
    EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "already running"));
    ASSERT_TRUE(RunToEnd());
    Settle();
    EXPECT_EQ(ends, 1) << Failure();
    EXPECT_EQ(calls, 0) << "the running run keeps its callbacks";
    // The refused Go sent no request of its own.
    EXPECT_EQ(server->versionRequests(), 1);

    // Once the run has ended, Go starts the next one.
    ClearRun();
    Go();
    ASSERT_TRUE(RunToEnd());
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(server->versionRequests(), 2);
}

TEST_F(UpdaterTest, WithoutBuildSettingsTheRunFails) {
    // No settings were built for this test. The missing file is reported through the failure
    // callback with its path in the text, not as an exception out of Go.
    Go();
    Settle(3);
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].first, "VersionInfo");
    EXPECT_NE(failures[0].second.find("Build/settings"), std::string::npos) << failures[0].second;
    // The run must clear its running state on this early way out too, or a later Go would be
    // refused as a second run.
    EXPECT_FALSE(BundleUpdater::instance->isRunning()) << "a retry can start";
}

// ---- bundle failures ----

TEST_F(UpdaterTest, ABundleFailureFailsItsStageAndTheRetryCompletes) {
    ShipPackagedCopies();
    BuildSettings("dev", server->BaseUrl());
    // Limits a fault to one bundle name. A status makes the server answer with that code; status 0
    // with closeAfter set lets the transfer begin and cuts it after that many bytes. The default
    // of -1 means no cut.
    auto fault = [](const char* bundle, int status, long long closeAfter = -1) {
        localserver::Faults f;
        f.bundleFilter = bundle;
        f.bundleStatus = status;
        f.closeAfter = closeAfter;
        return f;
    };
    // The tag names the stage that failed, while the stages list shows what was reported. A
    // failing manifest ends its stage before the first report, so DownloadBundle is then a tag but
    // not yet a listed stage.
    struct Case {
        const char* what;
        localserver::Faults faults;
        std::string tag, mentions, stages;
    } cases[] = {
        {"manifest", fault("Bundles", 404), "DownloadBundle", "404", "VersionInfo"},
        {"content bundle", fault("guild", 0, 20), "DownloadBundle", "transfer closed", "VersionInfo,DownloadBundle"},
        {"Lua manifest", fault("LuaPlugins", 500), "DownloadLua", "500", "VersionInfo,DownloadBundle,LoadBundle"},
        {"Lua bundle", fault("refcache", 500), "DownloadLua", "500", "VersionInfo,DownloadBundle,LoadBundle,DownloadLua"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ClearRun();
        // The bundles have to be fetched again in every case, otherwise a cached copy would hide
        // the fault.
        engine::BundleCache::ClearCache();
        server->SetFaults(c.faults);
        Go();
        ASSERT_TRUE(RunToEnd());
        Settle(5);
        EXPECT_EQ(Terminals(), 1);
        ASSERT_EQ(failures.size(), 1u);
        EXPECT_EQ(failures[0].first, c.tag);
        EXPECT_NE(failures[0].second.find(c.mentions), std::string::npos) << failures[0].second;
        EXPECT_EQ(Stages(), c.stages);
    }
    // The page's retry, without the fault, completes.
    ClearRun();
    server->SetFaults({});
    Go();
    ASSERT_TRUE(RunToEnd());
    EXPECT_EQ(ends, 1) << Failure();
    EXPECT_EQ(Stages(), "VersionInfo,LoadBundle,DownloadLua") << "the content bundles were cached before the Lua failure";
}

// The content server's copy of a bundle no longer matches its manifest (one byte changed): the
// download stage fails naming the hash, the bundle is not cached, and once the server has the
// right file again the page's retry completes.
TEST_F(UpdaterTest, ADownloadThatFailsItsHashFailsItsStageAndIsNotKept) {
    // The test changes a bundle, so it works on a copy of the content and leaves the files shared
    // with other tests alone.
    fs::path served = dir.path() / "served";
    fs::create_directories(served);
    for (const char* group : {"Bundles", "LuaPlugins"}) fs::copy(Root() / group, served / group, fs::copy_options::recursive);
    fs::path guild = served / "Bundles" / "guild";
    std::ifstream in(guild, std::ios::binary);
    std::string good((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()), changed = good;
    in.close();
    // Flips one bit in the middle and keeps the length, so the size still fits and the hash is
    // what gives the change away.
    changed[changed.size() / 2] ^= 0x01;
    // The temporary stream closes at the end of the statement, so the changed file is complete on
    // disk before the server starts.
    std::ofstream(guild, std::ios::binary | std::ios::trunc) << changed;
    localserver::Options o;
    o.root = served.string();
    localserver::LocalServer changedServer(o);
    std::string error;
    ASSERT_TRUE(changedServer.Start(&error)) << error;
    BuildSettings("dev", changedServer.BaseUrl());

    Go();
    ASSERT_TRUE(RunToEnd());
    Settle(5);
    EXPECT_EQ(Terminals(), 1);
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].first, "DownloadBundle");
    EXPECT_NE(failures[0].second.find("Hash mismatch for " + changedServer.BaseUrl() + "Bundles/guild"), std::string::npos)
        << failures[0].second;
    // The group outlives the failed run, so its loader can be asked for its state and for the hash
    // that the cache is checked with.
    auto loader = AssetBundleGroup::GetManager("Bundles")->GetBundleLoader("guild");
    ASSERT_TRUE(loader);
    EXPECT_FALSE(loader->isLoaded());
    EXPECT_FALSE(engine::BundleCache::IsCached("guild", loader->hash()));
    size_t files = 0;
    std::error_code ec;
    // The error code versions do not throw. If the directory was never created, ec is set, the
    // loop is skipped and the count stays 0, which is a correct result too.
    for (auto it = fs::recursive_directory_iterator(engine::BundleCache::Root() + "/guild", ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
        files += it->is_regular_file();
    EXPECT_EQ(files, 0u) << "no partial or temporary file of it is kept";

    std::ofstream(guild, std::ios::binary | std::ios::trunc) << good;
    // The good bytes have the same length as the changed ones and may be written within the same
    // clock tick, so the time is moved on by 2 s to mark the file as new.
    fs::last_write_time(guild, fs::last_write_time(guild) + std::chrono::seconds(2));  // the server reads it again
    ClearRun();
    Go();
    ASSERT_TRUE(RunToEnd());
    EXPECT_EQ(ends, 1) << Failure();
    EXPECT_TRUE(engine::BundleCache::IsCached("guild", loader->hash()));
}

TEST_F(UpdaterTest, AStalledDownloadFailsAfterThirtySecondsWithoutData) {
    BuildSettings("dev", server->BaseUrl());
    localserver::Faults f;
    f.stallAfter = 100;
    f.bundleFilter = "guild";
    server->SetFaults(f);
    Go();
    // Waits until the stage has shown a size text and several bundle requests have gone out, so
    // the stall is in progress before the time is taken.
    ASSERT_TRUE(Pump([&] { return SizeTexts("DownloadBundle").size() > 1 && server->bundleRequests() >= 3; }));
    // A stall of 29 s keeps waiting; one more second without a byte ends it.
    double stalledAt = clock->Now();
    // The step of 0.5 s can carry the clock to just under 29.5 s, still short of the limit. Ending
    // on a terminal callback as well lets an early failure show at the next check.
    ASSERT_TRUE(Pump([&] { return clock->Now() - stalledAt >= 29 || Terminals() > 0; }, 0.5));
    EXPECT_EQ(Terminals(), 0);
    ASSERT_TRUE(RunToEnd(0.5));
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].first, "DownloadBundle");
    EXPECT_NE(failures[0].second.find("no data for 30 s"), std::string::npos) << failures[0].second;
    EXPECT_NE(failures[0].second.find("guild"), std::string::npos) << failures[0].second;

    // The page's retry runs the stage again and completes.
    ClearRun();
    server->SetFaults({});
    Go();
    ASSERT_TRUE(RunToEnd());
    EXPECT_EQ(ends, 1) << Failure();
}

TEST_F(UpdaterTest, TheLuaSizeTextCountsOnlyWhatIsFetched) {
    CannedServer canned;
    auto reply = server->MakeReply(server->BaseUrl());
    // The lengths are made up to give texts that are easy to tell apart: 3145728 bytes read as 3M
    // and 5120 as 5K. Both together are 3150848 bytes, which still shows as 3M.
    for (auto& r : reply["rstInfo"]["luaManifest"]["resources"])
        r["filelength"] = r["name"] == "game" ? 3 * 1024 * 1024 : 5 * 1024;
    canned.Reply(reply.dump());
    BuildSettings("dev", canned.Base());
    Go();
    ASSERT_TRUE(RunToEnd());
    ASSERT_EQ(ends, 1) << Failure();
    auto sizes = SizeTexts("DownloadLua");
    ASSERT_FALSE(sizes.empty());
    EXPECT_EQ(sizes.front(), "3M") << "both Lua bundles are fetched";

    // With "game" cached, only "refcache" is fetched.
    auto refcache = AssetBundleGroup::GetManager("LuaPlugins")->GetBundleLoader("refcache");
    std::string entry = engine::BundleCache::EntryPath("refcache", engine::BundleCacheKey::Of(refcache->hash()));
    // Removing the entry by its cache key must succeed, which also proves that the first run had
    // stored it there.
    ASSERT_TRUE(fs::remove(entry));
    ClearRun();
    Go();
    ASSERT_TRUE(RunToEnd());
    ASSERT_EQ(ends, 1) << Failure();
    EXPECT_EQ(Stages(), "VersionInfo,LoadBundle,DownloadLua");
    // If the cached game bundle were counted, the text would be 3M again, so 5K means that the sum
    // covers refcache alone.
    for (const auto& s : SizeTexts("DownloadLua")) EXPECT_EQ(s, "5K");
}

}  // namespace
}  // namespace contenttest
