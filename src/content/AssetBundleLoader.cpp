/*
 * Fetches one named bundle from the first URL that yields it, then serves assets out of it. A
 * loader works either by version number or by hash, and that mode decides both the cache lookups
 * and the test for a local copy. LoadAsync runs its coroutine on a shared runner object and stores
 * the bundle in _raw. The asset calls need _raw to be set, and Unload clears it so that the loader
 * can load again.
 */
#include "content/AssetBundleLoader.h"

#include <algorithm>
#include <cctype>

#include "content/AssetBundleLocalHash.h"
#include "content/RequestGuard.h"
#include "content/SceneLoader.h"
#include "engine/Application.h"
#include "engine/BundleCache.h"
#include "engine/Debug.h"
#include "engine/GameObject.h"

namespace content {

using engine::Debug;

bool AssetBundleLoader::isDebugOn = true;
engine::Handle<AssetBundleLoader::CoroutineRunner> AssetBundleLoader::CoroutineRunner::_instance;

engine::Coroutine* AssetBundleLoader::CoroutineRunner::Run(engine::Routine routine) {
    // A loader is not a component, so it borrows this one to run coroutines. The runner is built
    // on first use and again whenever its handle has become empty.
    if (!_instance) {
        auto* go = engine::GameObject::Create("CoroutineRunner");
        _instance = go->AddComponent<CoroutineRunner>();
        engine::Object::DontDestroyOnLoad(go);
    }
    return _instance->StartCoroutine(std::move(routine));
}

AssetBundleLoader::AssetBundleLoader(std::string bundleName, int version, UrlList urls)
    : _urls(std::move(urls)), _bundleName(std::move(bundleName)), _version(version), _isHashMode(false) {}

// Loads and cache checks ignore the version while hash mode holds; UpdateVersion sets one and
// leaves that mode.
AssetBundleLoader::AssetBundleLoader(std::string bundleName, const engine::Hash128& hash, UrlList urls)
    : _urls(std::move(urls)), _bundleName(std::move(bundleName)), _hash(hash), _version(-1), _isHashMode(true) {}

// A search from position 0 can match only at the start, so this is a prefix test: "level_3" passes
// and "my_level_3" does not.
bool AssetBundleLoader::isScene() const { return _bundleName.rfind("level_", 0) == 0; }

bool AssetBundleLoader::isPackedScene() const { return isScene() && SceneLoader::IsLevelIncluded(_bundleName); }

bool AssetBundleLoader::isLocal() const {
    // In hash mode the recorded local hash must be equal. In version mode only a packaged scene
    // qualifies, and its recorded version may be newer: 5 satisfies a wanted 4, but not a wanted
    // 6.
    if (_isHashMode) return _hash.ToString() == AssetBundleLocalHash::Get(_bundleName);
    return isPackedScene() && AssetBundleLocalHash::GetVersion(_bundleName) >= _version;
}

std::string AssetBundleLoader::streamingAssetsPath() {
    std::string p = engine::Application::streamingAssetsPath();
    return p.find("://") != std::string::npos ? p : "file://" + p;
}

std::shared_ptr<AssetBundleLoader::Request> AssetBundleLoader::LoadAsync() {
    // A loaded bundle is not replaced silently; call Unload first. The loader must be owned by a
    // shared_ptr, which the coroutine shares to keep it alive.
    if (isLoaded()) throw std::runtime_error("Already load " + _bundleName);
    auto req = std::make_shared<Request>();
    CoroutineRunner::Run(LoadRoutine(shared_from_this(), req));
    return req;
}

engine::Routine AssetBundleLoader::LoadRoutine(std::shared_ptr<AssetBundleLoader> self, std::shared_ptr<Request> req) {
    // The runner's object may be destroyed mid-load (DestroyAll, a scene unload): whoever waits
    // on the request is still answered.
    CompleteOnExit guard{req, "the load of " + self->_bundleName + " was stopped before it finished"};
    // The first step runs inside LoadAsync, before the caller could attach a handler.
    if (req->onDone.empty()) co_await engine::WaitForEndOfFrame{};
    std::shared_ptr<engine::AssetBundle> remembered;
    // The loop walks a copy, because UpdateUrl or IsVersionCached may change _urls while the
    // routine is suspended. A missing or empty list means no attempt and a failed request.
    const std::vector<std::string> urls = self->_urls.value_or(std::vector<std::string>{});
    for (const std::string& url : urls) {
        std::shared_ptr<engine::BundleDownload> download;
        if (self->_isHashMode) {
            download = engine::BundleCache::LoadFromCacheOrDownload(url, self->_hash);
        } else {
            Debug::Log("Bundle Version " + std::to_string(self->_version) + " : " + url);
            download = engine::BundleCache::LoadFromCacheOrDownload(url, self->_version);
        }
        while (!download->isDone()) {
            req->progress = download->progress();
            co_await engine::NextFrame{};
        }
        if (download->error().empty()) {
            if (download->assetBundle()) {
                // Stored before NotifyDone, because the group's manifest hook reads the bundle
                // through this loader.
                self->_raw = download->assetBundle();
                remembered = self->_raw;
                break;
            }
            Debug::LogError("load assetbundle failed:" + url);
        } else {
            // A packaged copy that is not there fails with "open file"; that is expected.
            if (download->error().find("open file") == std::string::npos) Debug::LogError(download->error());
            // Holds the last download error. A later URL may still succeed without clearing it, so
            // judge the outcome by success, not by this text.
            req->userValue = download->error();
        }
    }
    bool ok = remembered != nullptr;
    req->NotifyDone(ok ? std::any(remembered) : std::any(), ok);
}

void AssetBundleLoader::Unload(bool unloadAll) {
    // Doing nothing when no bundle is loaded lets UnloadAll and the bulk routine call this without
    // a check.
    if (!_raw) return;
    _raw->Unload(unloadAll);
    _raw.reset();
}

void AssetBundleLoader::RequireLoaded() const {
    if (!_raw) throw std::runtime_error("AssetBundle has not been loaded : " + _bundleName);
}

std::shared_ptr<engine::Asset> AssetBundleLoader::LoadAsset(const std::string& assetPath, engine::AssetType type) {
    RequireLoaded();
    return _raw->LoadAsset(assetPath, type);
}

engine::Coroutine* AssetBundleLoader::LoadAssetAsync(const std::string& assetPath, engine::AssetType type,
                                                     std::function<void(std::shared_ptr<engine::Asset>)> onDone) {
    // The lambda captures nothing on purpose: a coroutine frame copies its parameters but not the
    // captures of a lambda, and this lambda is gone once the function returns.
    auto routine = [](std::shared_ptr<AssetBundleLoader> self, std::string path, engine::AssetType t,
                      std::function<void(std::shared_ptr<engine::Asset>)> done) -> engine::Routine {
        self->RequireLoaded();
        auto op = self->_raw->LoadAssetAsync(path, t);
        co_await engine::WaitOperation(op);
        if (done) done(op->asset());
    };
    return CoroutineRunner::Run(routine(shared_from_this(), assetPath, type, std::move(onDone)));
}

engine::Coroutine* AssetBundleLoader::LoadAllAssetAsync(
    engine::AssetType type, std::function<void(std::vector<std::shared_ptr<engine::Asset>>)> onDone) {
    // Takes parameters instead of captures for the same reason as in LoadAssetAsync; self holds
    // the loader until the callback has run.
    auto routine = [](std::shared_ptr<AssetBundleLoader> self, engine::AssetType t,
                      std::function<void(std::vector<std::shared_ptr<engine::Asset>>)> done) -> engine::Routine {
        self->RequireLoaded();
        auto op = self->_raw->LoadAllAssetsAsync(t);
        co_await engine::WaitOperation(op);
        if (done) done(op->allAssets());
    };
    return CoroutineRunner::Run(routine(shared_from_this(), type, std::move(onDone)));
}

std::vector<std::shared_ptr<engine::Asset>> AssetBundleLoader::LoadAllAssets() {
    if (!_raw) throw std::runtime_error("you should call AssetBundleLoader.Load() first!");
    return _raw->LoadAllAssets();
}

bool AssetBundleLoader::Contains(const std::string& assetPath) const {
    if (!_raw) throw std::runtime_error("bundle should be loaded first :" + _bundleName);
    return _raw->Contains(assetPath);
}

std::vector<std::string> AssetBundleLoader::GetAllAssetNames() const {
    RequireLoaded();
    return _raw->GetAllAssetNames();
}

bool AssetBundleLoader::IsVersionCached(const std::string& url) const {
    return _isHashMode ? engine::BundleCache::IsCached(url, _hash) : engine::BundleCache::IsCached(url, _version);
}

bool AssetBundleLoader::IsVersionCached() {
    // Without URLs there is nothing to look up, so the bundle counts as not cached.
    if (!_urls) return false;
    for (const auto& url : *_urls) {
        if (IsVersionCached(url)) {
            // The next load tries the cached URL first.
            std::string keep = url;
            (*_urls)[0] = keep;
            return true;
        }
    }
    return false;
}

void AssetBundleLoader::UpdateUrl(UrlList urls) {
    _urls = std::move(urls);
    FixUrl();
}

void AssetBundleLoader::UpdateVersion(int version) {
    // Call this before UpdateUrl: FixUrl asks isLocal, whose answer depends on the mode and
    // version set here.
    _version = version;
    _isHashMode = false;
}

// Lengths of 0, 1 or below zero all become 1, so a measured bundle adds weight to the byte-based
// progress total.
void AssetBundleLoader::UpdateSize(int fileLength) { _size = fileLength < 2 ? 1 : fileLength; }

void AssetBundleLoader::FixUrl() {
    std::string packaged = streamingAssetsPath() + "/" + _bundleName;
    // No list or an empty one means the packaged copy alone. Otherwise a local bundle tries that
    // copy first, so {remote} becomes {packaged, remote}; a bundle that is not local keeps its
    // list unchanged.
    if (!_urls || _urls->empty()) {
        _urls = std::vector<std::string>{packaged};
    } else if (isLocal()) {
        _urls->insert(_urls->begin(), packaged);
    }
}

}  // namespace content
