/*
 * Keeps a group's loaders in step with its manifest and runs loads over them one at a time.
 * LoadManifest has to succeed first: its completion hook reads the manifest bundle, settles the
 * variants and rebuilds the loader list. Bulk loads then walk a filtered snapshot of that list. A
 * static registry maps manifest names to handles on the group components, and callers follow the
 * work through Request objects.
 */
#include "content/AssetBundleGroup.h"
#include "content/RequestGuard.h"

#include <stdexcept>

#include "content/AssetBundleLoader.h"
#include "engine/AssetBundleManifest.h"
#include "engine/Debug.h"
#include "engine/GameObject.h"

namespace content {

using engine::Debug;

namespace {
// File name without folder and without the last extension.
std::string MainName(const std::string& name) {
    // For example "ui/icons.hd" gives "icons", and "a.b.hd" gives "a.b".
    auto slash = name.find_last_of('/');
    std::string file = slash == std::string::npos ? name : name.substr(slash + 1);
    auto dot = file.find_last_of('.');
    return dot == std::string::npos ? file : file.substr(0, dot);
}

}  // namespace

// ---- Request ----

void AssetBundleGroup::Request::NotifyDone(std::any value, bool ok) {
    if (isDone) return;
    if (beforeDone) {
        // Moved out and cleared before the call, so the hook runs at most once even if it calls
        // NotifyDone itself.
        auto hook = std::move(beforeDone);
        beforeDone = nullptr;
        try {
            hook(*this, value, ok);
        } catch (const std::exception& e) {
            // A throwing hook turns the request into a failure, but a message already in userValue
            // is kept over the exception's text.
            Debug::LogError(e.what());
            if (userValue.empty()) userValue = e.what();
            ok = false;
        }
    }
    // The fields are final before the first handler runs, so a handler can read the request as
    // well as its argument. Progress ends at 1 on failure too.
    success = ok;
    isDone = true;
    _value = std::move(value);
    progress = 1;
    // A handler may drop the last outside reference or change onDone; the extra reference and the
    // copied list keep the loop valid. This needs the request to be owned by a shared_ptr.
    auto keep = shared_from_this();
    auto handlers = onDone;
    for (auto& h : handlers) {
        if (!h) continue;
        try {
            h(_value);
        } catch (const std::exception& e) {
            Debug::LogError(std::string("Request onDone handler failed: ") + e.what());
        }
    }
}

engine::Routine AssetBundleGroup::Request::WaitUntilDone() {
    // The coroutine frame holds the request, so it lives on if the caller lets go of it during the
    // wait.
    auto self = shared_from_this();
    co_await engine::WaitCustom(self);
}

// ---- AssetBundleManifestWrapper ----

AssetBundleGroup::AssetBundleManifestWrapper::AssetBundleManifestWrapper(
    std::shared_ptr<engine::AssetBundleManifest> m, UrlList variants)
    : _variantsFallback(std::move(variants)), manifest(std::move(m)) {
    // The map has no order of its own, so keys records when each main name was first seen.
    // _bundleNames, and the loaders made from it, follow that order.
    std::vector<std::string> keys;
    std::unordered_map<std::string, std::vector<std::string>> groups;
    for (const auto& name : manifest->GetAllAssetBundles()) {
        // The key drops both folder and variant, so names that differ only in those compete for a
        // single place in _bundleNames.
        std::string key = MainName(name);
        if (!groups.count(key)) keys.push_back(key);
        groups[key].push_back(name);
    }
    for (const auto& key : keys) {
        const auto& names = groups[key];
        // The first listed name is the default. The order of the fallback list outranks the
        // manifest's: with variants "hd", "sd" and names "ui.sd", "ui.hd", the loop tries "hd"
        // first and picks "ui.hd".
        std::string chosen = names.front();
        if (_variantsFallback) {
            for (const auto& v : *_variantsFallback) {
                auto it = std::find_if(names.begin(), names.end(), [&](const std::string& n) {
                    // The size test keeps the start offset from wrapping below zero. For "ui.hd"
                    // and "hd" the offset is 5 - 2 - 1 = 2, where ".hd" begins.
                    return n.size() > v.size() && n.compare(n.size() - v.size() - 1, std::string::npos, "." + v) == 0 &&
                           MainName(n) == key;
                });
                if (it != names.end()) {
                    chosen = *it;
                    break;
                }
            }
        }
        _bundleNames.push_back(chosen);
    }
}

engine::Hash128 AssetBundleGroup::AssetBundleManifestWrapper::GetAssetBundleHash(const std::string& fullname) const {
    return manifest->GetAssetBundleHash(fullname);
}

std::optional<std::string> AssetBundleGroup::AssetBundleManifestWrapper::FindBundleNameWithVariant(
    const std::string& mainName) const {
    for (const auto& n : _bundleNames)
        if (MainName(n) == mainName) return n;
    return std::nullopt;
}

// ---- registry ----

std::unordered_map<std::string, engine::Handle<AssetBundleGroup>>& AssetBundleGroup::_dict() {
    // A function-local static is built on first use, so it exists even if another static
    // initialiser asks for it. The entries are handles, which is why lookups test the handle as
    // well as the key.
    static std::unordered_map<std::string, engine::Handle<AssetBundleGroup>> dict;
    return dict;
}

void AssetBundleGroup::ResetRegistry() { _dict().clear(); }

AssetBundleGroup* AssetBundleGroup::CreateManager(const std::string& manifestName, UrlList urls) {
    auto& dict = _dict();
    if (auto it = dict.find(manifestName); it != dict.end()) {
        // A live group of the same name is replaced, not reused: its loaders drop their bundles,
        // then its object is destroyed. Pointers to it from earlier calls must not be used
        // afterwards.
        if (AssetBundleGroup* old = it->second.Get()) {
            old->UnloadAll();
            engine::Object::Destroy(old->gameObject());
        }
        dict.erase(it);
    }
    auto* go = engine::GameObject::Create(manifestName + "_AssetBundleManager");
    auto* group = go->AddComponent<AssetBundleGroup>();
    // The manifest bundle cannot take its hash from the manifest it carries, so this loader goes
    // by version, which is -1 until UpdateVersion changes it.
    group->_manifestLoader = std::make_shared<AssetBundleLoader>(manifestName, -1, std::move(urls));
    engine::Object::DontDestroyOnLoad(go);
    dict[manifestName] = group;
    return group;
}

AssetBundleGroup* AssetBundleGroup::GetManager(const std::string& manifestName) {
    auto& dict = _dict();
    auto it = dict.find(manifestName);
    // An entry whose component is gone counts as absent. This throws where GetOrCreateManager
    // would build a new group.
    if (it == dict.end() || !it->second)
        throw std::runtime_error("AssetBundleManager with manifest :" + manifestName + " ,have not been loaded!");
    return it->second.Get();
}

AssetBundleGroup* AssetBundleGroup::GetOrCreateManager(const std::string& manifestName) {
    auto& dict = _dict();
    if (auto it = dict.find(manifestName); it != dict.end() && it->second) return it->second.Get();
    return CreateManager(manifestName, std::nullopt);
}

// ---- manifest ----

std::shared_ptr<AssetBundleGroup::Request> AssetBundleGroup::LoadManifest(UrlList variantsFallback, int /*version*/) {
    // Throws if the manifest bundle is already loaded. The loader's routine waits for the end of
    // the frame before its first download, which leaves time to set beforeDone on the returned
    // request.
    auto req = _manifestLoader->LoadAsync();
    // A handle, because the group may be destroyed while the load runs; the hook then leaves the
    // load's own result as it is.
    engine::Handle<AssetBundleGroup> self(this);
    // Read inside the completion, before any handler runs, so that the new loaders exist when
    // waiters resume and a bundle without a usable manifest reports failure to all of them.
    req->beforeDone = [self, variantsFallback](Request& r, std::any&, bool& ok) {
        AssetBundleGroup* group = self.Get();
        if (!group) return;
        std::string error;
        if (!group->ReadManifest(variantsFallback, ok, error)) {
            Debug::LogError(error);
            // A failed download keeps its own error text. The manifest error replaces it only when
            // the load itself succeeded or left no text.
            if (ok || r.userValue.empty()) r.userValue = error;
            ok = false;
        }
    };
    return req;
}

bool AssetBundleGroup::ReadManifest(const UrlList& variants, bool loaded, std::string& error) {
    if (!loaded || !_manifestLoader->isLoaded()) {
        error = "AssetBundle has not been loaded : " + manifestName();
        return false;
    }
    auto asset = _manifestLoader->LoadAsset("assetbundlemanifest", engine::AssetType::AssetBundleManifest);
    // Unloaded before the asset is checked, so a failed read also releases the bundle and
    // LoadManifest can be called again. Passing false keeps the manifest asset usable after its
    // bundle is gone.
    _manifestLoader->Unload(false);
    if (!asset || !asset->manifest) {
        error = "Load manifest failed! : " + manifestName();
        return false;
    }
    // The failure returns above leave the previous wrapper and loaders in place. The wrapper is
    // replaced first because ReGenerateBundleLoaders takes its names and hashes from it.
    _manifestWrapper = std::make_shared<AssetBundleManifestWrapper>(asset->manifest, variants);
    ReGenerateBundleLoaders();
    return true;
}

void AssetBundleGroup::ReGenerateBundleLoaders() {
    const auto& names = _manifestWrapper->GetAllAssetBundles();
    auto listed = [&](const std::string& n) { return std::find(names.begin(), names.end(), n) != names.end(); };
    // Loaders that are still listed stay as they are, with any loaded bundle and their URLs. With
    // loaders a, b and names b, c, the loader for a is unloaded and removed, b stays and c is
    // appended.
    std::erase_if(_bundleLoaders, [&](const std::shared_ptr<AssetBundleLoader>& l) {
        if (listed(l->name())) return false;
        l->Unload(true);
        return true;
    });
    for (const auto& n : names) {
        if (ContainsBundleLoader(n)) continue;
        // A new loader has no URLs. UpdateUrl must be called on it before a load, or the load has
        // nothing to try and fails.
        _bundleLoaders.push_back(
            std::make_shared<AssetBundleLoader>(n, _manifestWrapper->GetAssetBundleHash(n), std::nullopt));
    }
}

// ---- lookups ----

std::shared_ptr<AssetBundleLoader> AssetBundleGroup::GetBundleLoader(const std::string& bundleName) const {
    for (const auto& l : _bundleLoaders)
        if (l->name() == bundleName) return l;
    return nullptr;
}

std::shared_ptr<AssetBundleLoader> AssetBundleGroup::GetBundleLoaderWithMainName(const std::string& mainName) const {
    if (!_manifestWrapper) throw std::runtime_error("Manifest should be loaded first!");
    // Two steps: the main name leads to the variant chosen from the manifest, such as "icons" to
    // "ui/icons.hd", and that full name leads to the loader.
    auto name = _manifestWrapper->FindBundleNameWithVariant(mainName);
    if (!name) throw std::runtime_error("Can not find bundle name for :" + mainName);
    return GetBundleLoader(*name);
}

bool AssetBundleGroup::ContainsBundleLoader(const std::string& bundleName) const {
    return GetBundleLoader(bundleName) != nullptr;
}

std::vector<std::shared_ptr<AssetBundleLoader>> AssetBundleGroup::GetAllBundleLoaders() const { return _bundleLoaders; }

std::vector<std::shared_ptr<AssetBundleLoader>> AssetBundleGroup::GetUnloadedLoaders() const {
    std::vector<std::shared_ptr<AssetBundleLoader>> out;
    // Scene bundles are left out, so LoadAllAssetBundles does not load them.
    for (const auto& l : _bundleLoaders)
        if (!l->isScene() && !l->isLoaded()) out.push_back(l);
    return out;
}

std::vector<std::shared_ptr<AssetBundleLoader>> AssetBundleGroup::GetUncachedLoaders() const {
    std::vector<std::shared_ptr<AssetBundleLoader>> out;
    // IsVersionCached is more than a test: when it finds a cached URL it puts that URL first in
    // the loader's list, which steers the next load.
    for (const auto& l : _bundleLoaders)
        if (!l->IsVersionCached() && !l->isLoaded()) out.push_back(l);
    return out;
}

std::vector<std::shared_ptr<AssetBundleLoader>> AssetBundleGroup::GetUncachedLocalLoaders() const {
    std::vector<std::shared_ptr<AssetBundleLoader>> out;
    for (const auto& l : _bundleLoaders)
        if (!l->IsVersionCached() && !l->isLoaded() && l->isLocal()) out.push_back(l);
    return out;
}

std::vector<std::shared_ptr<AssetBundleLoader>> AssetBundleGroup::GetUncachedRemoteLoaders() const {
    std::vector<std::shared_ptr<AssetBundleLoader>> out;
    for (const auto& l : _bundleLoaders) {
        // Scene bundles that do not ship inside the app are fetched when their scene loads.
        if (l->isScene() && !l->isPackedScene()) continue;
        // With GetUncachedLocalLoaders this splits the result of GetUncachedLoaders in two, apart
        // from the scenes skipped above.
        if (!l->IsVersionCached() && !l->isLoaded() && !l->isLocal()) out.push_back(l);
    }
    return out;
}

bool AssetBundleGroup::CheckIsAllAssetBundlesCached() const {
    // A group without loaders reports true, while a loader without URLs makes the answer false.
    for (const auto& l : _bundleLoaders)
        if (!l->IsVersionCached()) return false;
    return true;
}

std::string AssetBundleGroup::manifestName() const { return _manifestLoader ? _manifestLoader->name() : ""; }

std::vector<std::string> AssetBundleGroup::loadedBundleNames() const {
    std::vector<std::string> out;
    for (const auto& l : _bundleLoaders)
        if (l->isLoaded()) out.push_back(l->name());
    return out;
}

// ---- bulk routines ----

std::shared_ptr<AssetBundleGroup::Request> AssetBundleGroup::LoadAllAssetBundles() { return StartBulk(Bulk::LoadAll); }
std::shared_ptr<AssetBundleGroup::Request> AssetBundleGroup::UpgradeAssetBundles() { return StartBulk(Bulk::Upgrade); }
std::shared_ptr<AssetBundleGroup::Request> AssetBundleGroup::UpgradeLocalAssetBundles() {
    return StartBulk(Bulk::UpgradeLocal);
}
std::shared_ptr<AssetBundleGroup::Request> AssetBundleGroup::UpgradeRemoteAssetBundles() {
    return StartBulk(Bulk::UpgradeRemote);
}

std::shared_ptr<AssetBundleGroup::Request> AssetBundleGroup::StartBulk(Bulk kind) {
    auto req = std::make_shared<Request>();
    // The coroutine runs on this component and so ends with the group. With no manifest or nothing
    // to load, the request may be done before it is returned, and handlers attached after that are
    // not called; check isDone or wait on the request.
    StartCoroutine(BulkRoutine(this, kind, req));
    return req;
}

engine::Routine AssetBundleGroup::BulkRoutine(AssetBundleGroup* self, Bulk kind, std::shared_ptr<Request> req) {
    // Answers waiters if the coroutine is torn down while suspended. After a normal end the
    // request is already done and ignores a second completion.
    CompleteOnExit guard{req, "bundle group destroyed before the load finished"};
    if (!self->_manifestWrapper) {
        Debug::LogError(kind == Bulk::LoadAll ? "Manifest is null!! Try load manifest first" : "Manifest is null, Upgrade failed!");
        req->NotifyDone({}, false);
        co_return;
    }
    // The choice is made once. The shared pointers keep these loaders alive even if a new manifest
    // drops them from the group during the run.
    std::vector<std::shared_ptr<AssetBundleLoader>> list;
    switch (kind) {
        case Bulk::LoadAll: list = self->GetUnloadedLoaders(); break;
        case Bulk::Upgrade: list = self->GetUncachedLoaders(); break;
        case Bulk::UpgradeLocal: list = self->GetUncachedLocalLoaders(); break;
        case Bulk::UpgradeRemote: list = self->GetUncachedRemoteLoaders(); break;
    }
    float totalSize = 0, doneSize = 0;
    for (const auto& l : list) totalSize += float(l->size());
    for (size_t i = 0; i < list.size(); ++i) {
        const auto& loader = list[i];
        // LoadAsync throws on a loaded bundle, and one may have been loaded since the list was
        // made or, in an earlier turn, by someone else.
        loader->Unload(true);
        auto r = loader->LoadAsync();
        while (!r->isDone) {
            float p = r->progress;
            req->progress = BulkProgress(kind == Bulk::UpgradeRemote, i, list.size(), p, float(loader->size()),
                                         doneSize, totalSize);
            co_await engine::NextFrame{};
        }
        // The first failure ends the run: bundles loaded before it stay loaded, later ones are not
        // tried, and the loader's error is passed on.
        if (!r->success) {
            req->userValue = r->userValue;
            req->NotifyDone({}, false);
            co_return;
        }
        doneSize += float(loader->size());
    }
    // An empty list comes straight here and counts as success.
    req->NotifyDone({}, true);
}

float BulkProgress(bool bySize, size_t index, size_t count, float p, float size, float doneSize, float totalSize) {
    // With 60 of 200 bytes done and a 40-byte bundle at 0.5, this gives (20 + 60) / 200 = 0.4.
    if (bySize) return (p * size + doneSize) / totalSize;
    // Each bundle gets an equal share: index 1 of 4 covers 0.25 to 0.5, so at p = 0.5 the result
    // is 0.375.
    float from = float(index) / float(count), to = float(index + 1) / float(count);
    return from + (to - from) * p;
}

// ---- unload and lookups across the group ----

void AssetBundleGroup::UnloadBundle(const std::string& bundleName, bool unloadAll) {
    auto l = GetBundleLoader(bundleName);
    if (!l) throw std::runtime_error("The bundle " + bundleName + " is not in the group " + manifestName());
    l->Unload(unloadAll);
}

void AssetBundleGroup::UnloadAll() {
    // The loaders stay in the list and can load again; the manifest loader is not touched.
    for (const auto& l : _bundleLoaders) l->Unload(true);
}

void AssetBundleGroup::LoadAllAssets() {
    // A loader throws here if its bundle is not loaded, so the whole group has to be loaded first.
    for (const auto& l : _bundleLoaders) l->LoadAllAssets();
}

std::pair<bool, std::string> AssetBundleGroup::Contains(const std::string& filepath) const {
    // Loaders are asked in list order up to the first hit; reaching one that is not loaded throws.
    for (const auto& l : _bundleLoaders)
        if (l->Contains(filepath)) return {true, l->name()};
    return {false, ""};
}

}  // namespace content
