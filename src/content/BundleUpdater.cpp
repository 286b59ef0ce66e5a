/*
 * Runs the start-up update as one chain: version request, app version check, download of the group
 * Bundles, loading it, and then the Lua bundles. Go stores three callbacks and starts the chain; a
 * stage hands over to the next only on success and otherwise ends in Fail with its tag. The reply
 * is parked in LoadingData, where the later stages read it. running_ marks a live run, and Fail
 * and End clear it before they call out, so a run ends with one closing callback at most.
 */
#include "content/BundleUpdater.h"

#include "content/AssetBundleGroup.h"
#include "content/AssetBundleLoader.h"
#include "engine/Debug.h"
#include "engine/GameObject.h"
#include "engine/PlayerPrefs.h"
#include "startup/Analytics.h"
#include "startup/GameBuildSettings.h"
#include "startup/GameSettings.h"
#include "startup/GameSystem.h"
#include "startup/LoadingData.h"
#include "startup/LocalizeLabel.h"
#include "startup/NATUtil.h"
#include "startup/TextLength.h"
#include "startup/WebTextRequest.h"
#include "startup/WebURLUtil.h"

namespace content {

using engine::Debug;
using startup::WebTextRequest;
using startup::WebURLUtil;

engine::Handle<BundleUpdater> BundleUpdater::instance;
BundleUpdater::UpdateAction BundleUpdater::updateAction;
BundleUpdater::FailedAction BundleUpdater::failedAction;
BundleUpdater::EndAction BundleUpdater::endAction;

namespace {

// True only for a dis build with no test server set; it selects the configured login and fallback
// addresses over serverInfoURL.
bool IsReleaseLogin() {
    return startup::GameBuildSettings::mode() == startup::GameBuildSettings::BuildMode::dis &&
           WebURLUtil::testServerURL.empty();
}

UrlList Urls(const std::vector<std::string>& urls) { return urls; }

}  // namespace

// Picks out name lookup and SSL errors, for which VersionInfoIP is the next step. Both words are
// needed, in either order, and case counts: "Cannot resolve destination host" matches, "Host
// unreachable" does not.
bool BundleUpdater::HasAddressMark(const std::string& error) {
    return (error.find("host") != std::string::npos && error.find("resolve") != std::string::npos) ||
           error.find("SSL") != std::string::npos;
}

void BundleUpdater::Go(UpdateAction update, FailedAction failed, EndAction end) {
    BundleUpdater* u = instance.Get();
    if (u && u->running_) {
        // Sign-in and consent can each start a run; two runs would replace each other's groups.
        Debug::LogWarning("BundleUpdater.Go: an update is already running; this call is ignored");
        return;
    }
    // Stored only after the check above, so a rejected call leaves the callbacks of the running
    // update in place.
    updateAction = std::move(update);
    failedAction = std::move(failed);
    endAction = std::move(end);
    if (!u) {
        auto* go = engine::GameObject::Create(kObjectName);
        u = go->AddComponent<BundleUpdater>();
        engine::Object::DontDestroyOnLoad(go);
        instance = u;
    }
    u->StartUpdate();
}

void BundleUpdater::StartUpdate() {
    if (running_) {
        Debug::LogWarning("BundleUpdater.StartUpdate: an update is already running; this call is ignored");
        return;
    }
    // Must be set before the first request, since Fail, End and the guard in Post all do nothing
    // while it is false.
    running_ = true;
    try {
        VersionInfoSmart();
    } catch (const std::exception& e) {
        // Settings that cannot be read (no build settings) end the run like any other failure.
        Fail("VersionInfo", e.what());
    }
}

// ---- reports ----

void BundleUpdater::Report(const std::string& tag, float progress, const std::string& sizeText) {
    if (UpdateAction a = updateAction) a(tag, progress, sizeText);
}

void BundleUpdater::Fail(const std::string& tag, const std::string& message) {
    if (!running_) return;
    // Cleared before the callback, which may call Go at once; Go would ignore that call otherwise.
    // It also makes a second failure of the same run stop at the check above.
    running_ = false;
    Debug::LogWarning("BundleUpdater " + tag + ": " + message);
    // A copy: the callback may start the next run, which replaces the stored callbacks.
    if (FailedAction a = failedAction) a(tag, message);
}

void BundleUpdater::End() {
    if (!running_) return;
    running_ = false;
    if (EndAction a = endAction) a();
}

// ---- version requests ----

void BundleUpdater::Post(const std::string& url, int attempts, Text success, Text failed) {
    // Each callback first asks this handle whether the updater still exists. The lambdas passed in
    // capture a bare this, so they may run only behind that check.
    engine::Handle<BundleUpdater> self(this);
    // The callbacks run from the request's routine; an updater destroyed meanwhile ends nothing.
    auto guard = [self](Text f) {
        return [self, f](WebTextRequest* r) {
            BundleUpdater* u = self.Get();
            if (!u || !u->running_) return;
            try {
                f(r);
            } catch (const std::exception& e) {
                u->Fail("VersionInfo", e.what());
            }
        };
    };
    WebTextRequest::RequestWithData(url, startup::GameSettings::versionInfoData().dump(), guard(std::move(success)),
                                    guard(std::move(failed)), attempts);
}

// Up to three routes lead to the reply: this one, then VersionInfoDirect after an ordinary error
// or VersionInfoIP after a lookup or SSL error. A timeout here followed by an SSL error in
// VersionInfoDirect passes through all three.
void BundleUpdater::VersionInfoSmart() {
    Report("VersionInfo", 0, "");
    std::string url = IsReleaseLogin() ? startup::GameBuildSettings::loginURL() : WebURLUtil::serverInfoURL();
    Post(
        url, 2, [this](WebTextRequest* r) { VersionInfoCheck(r->text, false); },
        [this](WebTextRequest* r) {
            if (HasAddressMark(r->error)) VersionInfoIP();
            else VersionInfoDirect();
        });
}

// Asks serverInfoURL even in a release login, where the first request went to loginURL.
void BundleUpdater::VersionInfoDirect() {
    Post(
        WebURLUtil::serverInfoURL(), 1, [this](WebTextRequest* r) { VersionInfoCheck(r->text, false); },
        [this](WebTextRequest* r) {
            if (HasAddressMark(r->error)) return VersionInfoIP();
            startup::Analytics::RecordSeg("~ServerReq_Failed", "type", r->error);
            Fail("VersionInfo", r->error);
        });
}

void BundleUpdater::VersionInfoIP() {
    startup::NATUtil::UseIP();
    startup::Analytics::RecordSimple("~ServerReq_IP");
    // Starts at 0 and alternates through 1 - index after each failure: 0, 1, 0. A success leaves
    // it alone, so the address that worked is used again.
    int index = engine::PlayerPrefs::GetInt(kAddressIndexKey, 0);
    // Deployed builds reach the service at a fixed address over plain HTTP here; see the build
    // settings for why (a TLS or name-resolution failure brought us to this request).
    std::string url = IsReleaseLogin() ? startup::GameBuildSettings::fallbackURL(index) : WebURLUtil::serverInfoURL();
    Post(
        url, 2, [this](WebTextRequest* r) { VersionInfoCheck(r->text, false); },
        [this, index](WebTextRequest* r) {
            // The next run (the page's retry) tries the other address.
            engine::PlayerPrefs::SetInt(kAddressIndexKey, 1 - index);
            engine::PlayerPrefs::Save();
            startup::Analytics::RecordSeg("~ServerReq_Failed_IP", "type", r->error);
            Fail("VersionInfo", r->error);
        });
}

// Has no fallback route: once a reply has redirected the run, a failed request ends it.
void BundleUpdater::VersionInfoSpecial() {
    Report("VersionInfo", 0, "");
    Post(
        WebURLUtil::serverInfoURL(), 2, [this](WebTextRequest* r) { VersionInfoCheck(r->text, true); },
        [this](WebTextRequest* r) { Fail("VersionInfo", r->error); });
}

// The order of the checks counts: a maintenance or blocked answer ends the run before any redirect
// is followed.
void BundleUpdater::VersionInfoCheck(const std::string& text, bool special) {
    startup::Analytics::RecordSimple("~ServerReq_OK");
    std::shared_ptr<startup::VersionInfoData> data;
    try {
        data = startup::VersionInfoData::FromJson(text);
    } catch (const std::exception& e) {
        return Fail("VersionInfo", std::string("The version reply cannot be read: ") + e.what());
    }
    // Stored before rstInfo is checked. CheckAppVersion and the routines dereference rstInfo
    // without asking and rely on the check that follows here.
    startup::LoadingData::versionInfoData = data;
    if (!data->rstInfo) return Fail("VersionInfo", "The version reply has no rstInfo");
    const auto& rst = *data->rstInfo;
    if (rst.serverCode == 0) return Fail("VersionInfo2", startup::LocalizeLabel::GetText("base_server_maintain"));
    if (rst.serverCode == -1) return Fail("VersionInfo2", startup::LocalizeLabel::GetText("base_server_user_blocked"));
    // A special server's own reply is never sent on again.
    if (startup::CharacterCount(rst.serverUrl) >= 10 && !special) {
        // Set before VersionInfoSpecial asks for its address. Texts under 10 characters count as
        // no address, so an empty serverUrl falls through to the app version check.
        WebURLUtil::specialServerURL = rst.serverUrl;
        return VersionInfoSpecial();
    }
    Report("VersionInfo", 1, "");
    CheckAppVersion();
}

// A forced app update travels as a failure: the tag ForceUpdate tells it apart, and the message
// carries the first store address instead of an error text.
void BundleUpdater::CheckAppVersion() {
    const auto& rst = *startup::LoadingData::versionInfoData->rstInfo;
    if (rst.forceUpdate) {
        if (rst.urls.empty()) {
            // The page still asks for the update; it just has no store page to open.
            Debug::LogError("The version reply forces an app update but names no store page");
            return Fail("ForceUpdate", "");
        }
        return Fail("ForceUpdate", rst.urls.front());
    }
    StartCoroutine(DownloadBundleRoutine(this));
}

// ---- bundles ----

namespace {

// Points the group's loaders at the reply's entries; scene bundles take the entry's version
// when `versions` is set, the others keep the hash the manifest gave them.
void ApplyResources(AssetBundleGroup& group, const startup::AssetBundleData& data, bool versions) {
    // Loaders are looked up by name in the group, so its manifest must be loaded first; an entry
    // without a loader is skipped.
    for (const auto& entry : data.resources) {
        auto loader = group.GetBundleLoader(entry.name);
        if (!loader) continue;
        if (versions && loader->isScene()) loader->UpdateVersion(entry.version);
        loader->UpdateUrl(Urls(entry.urls));
        loader->UpdateSize(entry.filelength);
    }
}

// Replaces the group and reads its manifest from the reply's manifest bundle.
std::shared_ptr<AssetBundleGroup::Request> StartManifest(const std::string& name, const startup::AssetBundleData& data) {
    AssetBundleGroup* group = AssetBundleGroup::CreateManager(name, std::nullopt);
    // The version and addresses must be in place before LoadManifest starts.
    group->manifestLoader()->UpdateVersion(data.version);
    group->manifestLoader()->UpdateUrl(Urls(data.urls));
    return group->LoadManifest(std::nullopt, -1);
}

long long SizeOf(const std::vector<std::shared_ptr<AssetBundleLoader>>& loaders) {
    long long total = 0;
    for (const auto& l : loaders) total += l->size();
    return total;
}

}  // namespace

engine::Routine BundleUpdater::DownloadBundleRoutine(BundleUpdater* self) {
    // Holding the shared pointer keeps the reply alive across the waits, since manifest is a
    // reference into it and LoadingData may be given another reply meanwhile.
    auto reply = startup::LoadingData::versionInfoData;
    if (!reply->rstInfo->bundleManifest) {
        self->Fail("DownloadBundle", "The version reply has no bundleManifest");
        co_return;
    }
    const auto& manifest = *reply->rstInfo->bundleManifest;
    auto req = StartManifest("Bundles", manifest);
    co_await engine::WaitCustom(req);
    if (!req->success) {
        self->Fail("DownloadBundle", req->userValue);
        co_return;
    }
    AssetBundleGroup* group = AssetBundleGroup::GetManager("Bundles");
    ApplyResources(*group, manifest, true);

    // Asked only after ApplyResources, so that the loaders already carry the reply's versions,
    // addresses and lengths; the size text is summed from those lengths.
    auto missing = group->GetUncachedRemoteLoaders();
    if (!missing.empty()) {
        self->Report("DownloadBundle", 0, "");
        std::string sizeText = startup::Tools::fileLengthToString(SizeOf(missing));
        auto upgrade = group->UpgradeRemoteAssetBundles();
        // Polled once a frame, with one report each time. The loop can end without having reported
        // the last step, so 1 is reported below once success is known.
        while (!upgrade->isDone) {
            self->Report("DownloadBundle", upgrade->progress, sizeText);
            co_await engine::NextFrame{};
        }
        if (!upgrade->success) {
            self->Fail("DownloadBundle", upgrade->userValue);
            co_return;
        }
        self->Report("DownloadBundle", 1, sizeText);
    }
    self->StartCoroutine(LoadBundleRoutine(self));
}

engine::Routine BundleUpdater::LoadBundleRoutine(BundleUpdater* self) {
    AssetBundleGroup* group = AssetBundleGroup::GetOrCreateManager("Bundles");
    // After a fresh download everything is loaded already.
    if (!group->GetUnloadedLoaders().empty()) {
        self->Report("LoadBundle", 0, "");
        auto load = group->LoadAllAssetBundles();
        while (!load->isDone) {
            self->Report("LoadBundle", load->progress, "");
            co_await engine::NextFrame{};
        }
        if (!load->success) {
            self->Fail("LoadBundle", load->userValue);
            co_return;
        }
        self->Report("LoadBundle", 1, "");
        co_await engine::WaitForSeconds{0.1f};
    }
    self->StartCoroutine(LoadLua(self));
}

engine::Routine BundleUpdater::LoadLua(BundleUpdater* self) {
    auto reply = startup::LoadingData::versionInfoData;
    if (!reply->rstInfo->luaManifest) {
        self->Fail("DownloadLua", "The version reply has no luaManifest");
        co_return;
    }
    const auto& manifest = *reply->rstInfo->luaManifest;
    auto req = StartManifest("LuaPlugins", manifest);
    co_await engine::WaitCustom(req);
    if (!req->success) {
        self->Fail("DownloadLua", req->userValue);
        co_return;
    }
    AssetBundleGroup* group = AssetBundleGroup::GetManager("LuaPlugins");
    // The Lua bundles stay keyed by their hash.
    ApplyResources(*group, manifest, false);

    auto missing = group->GetUncachedRemoteLoaders();
    // The tag follows the work: with nothing to fetch, progress and failures go out as LoadLua.
    // Either way the one LoadAllAssetBundles call below does the job, without the separate upgrade
    // stage that the group Bundles has.
    std::string tag = missing.empty() ? "LoadLua" : "DownloadLua";
    // The size of what is actually fetched, not of the whole group.
    std::string sizeText = missing.empty() ? "" : startup::Tools::fileLengthToString(SizeOf(missing));
    self->Report(tag, 0, sizeText);
    auto load = group->LoadAllAssetBundles();
    while (!load->isDone) {
        self->Report(tag, load->progress, sizeText);
        co_await engine::NextFrame{};
    }
    if (!load->success) {
        self->Fail(tag, load->userValue);
        co_return;
    }
    self->Report(tag, 1, sizeText);
    // The only call of End: a run counts as successful once the Lua bundles are loaded, and the
    // earlier exits of the routines go through Fail or start the next stage.
    self->End();
}

}  // namespace content
