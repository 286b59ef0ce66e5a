/*
 * Declares the object through which one bundle is loaded, queried and unloaded, together with the
 * member table that Describe hands to a visitor. A loader starts from either a version or a hash,
 * and UpdateUrl, UpdateVersion and UpdateSize can repoint it later, as BundleUpdater does before
 * it asks which bundles are still uncached. LoadAsync answers with a shared Request to wait on;
 * the open bundle then sits in _raw, which isLoaded tests and from which the typed LoadAsset
 * reads.
 */
#pragma once
// One content bundle: its URLs tried in order, its cache key (hash or version), its size for
// progress weighting and, once loaded, the open bundle.
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "content/AssetBundleGroup.h"
#include "engine/AssetBundle.h"
#include "engine/Component.h"
#include "engine/Hash128.h"
#include "engine/Routine.h"

namespace content {

// Must be owned by a shared_ptr: shared_from_this works only then, and LoadRoutine takes its
// loader as one.
class AssetBundleLoader : public std::enable_shared_from_this<AssetBundleLoader> {
public:
    using Request = AssetBundleGroup::Request;

    // The one persistent component on which all loader routines run, so loads go on across
    // scene loads.
    class CoroutineRunner : public engine::MonoBehaviour {
    public:
        static engine::Coroutine* Run(engine::Routine routine);
        static engine::Handle<CoroutineRunner> _instance;
    };

    static bool isDebugOn;

    AssetBundleLoader(std::string bundleName, int version, UrlList urls);
    AssetBundleLoader(std::string bundleName, const engine::Hash128& hash, UrlList urls);

    const std::string& name() const { return _bundleName; }
    // An int per bundle; AssetBundlePack and BundleUpdater sum it in long long, because two
    // bundles of 1.5 GiB each would no longer fit an int.
    int size() const { return _size; }
    bool isLoaded() const { return _raw != nullptr; }
    bool isScene() const;
    bool isPackedScene() const;
    bool isLocal() const;
    const UrlList& urls() const { return _urls; }
    const engine::Hash128& hash() const { return _hash; }
    int version() const { return _version; }
    bool isHashMode() const { return _isHashMode; }

    // Throws "Already load " + name when loaded.
    std::shared_ptr<Request> LoadAsync();
    void Unload(bool unloadAll);
    std::shared_ptr<engine::Asset> LoadAsset(const std::string& assetPath, engine::AssetType type);
    template <class T> auto LoadAsset(const std::string& assetPath) {
        // The check comes first because _raw is null until the bundle is loaded and the next line
        // dereferences it.
        RequireLoaded();
        return _raw->LoadAsset<T>(assetPath);
    }
    engine::Coroutine* LoadAssetAsync(const std::string& assetPath, engine::AssetType type,
                                      std::function<void(std::shared_ptr<engine::Asset>)> onDone);
    engine::Coroutine* LoadAllAssetAsync(engine::AssetType type,
                                         std::function<void(std::vector<std::shared_ptr<engine::Asset>>)> onDone);
    std::vector<std::shared_ptr<engine::Asset>> LoadAllAssets();
    bool Contains(const std::string& assetPath) const;
    std::vector<std::string> GetAllAssetNames() const;
    bool IsVersionCached();
    void UpdateUrl(UrlList urls);
    void UpdateVersion(int version);
    void UpdateSize(int fileLength);

    template <class V> static void Describe(V& v) {
        v.template Constructor<std::string, int, UrlList>();
        v.template Constructor<std::string, engine::Hash128, UrlList>();
        v.StaticField("isDebugOn", &AssetBundleLoader::isDebugOn);
        v.Property("name", &AssetBundleLoader::name, nullptr);
        v.Property("size", &AssetBundleLoader::size, nullptr);
        v.Property("isLoaded", &AssetBundleLoader::isLoaded, nullptr);
        v.Property("isScene", &AssetBundleLoader::isScene, nullptr);
        v.Property("isPackedScene", &AssetBundleLoader::isPackedScene, nullptr);
        v.Property("isLocal", &AssetBundleLoader::isLocal, nullptr);
        v.Method("LoadAsync", &AssetBundleLoader::LoadAsync);
        v.Method("Unload", &AssetBundleLoader::Unload);
        // LoadAsset also exists as a template, so the cast names the one overload to bind, which
        // takes the asset type at run time.
        v.Method("LoadAsset", static_cast<std::shared_ptr<engine::Asset> (AssetBundleLoader::*)(
                                  const std::string&, engine::AssetType)>(&AssetBundleLoader::LoadAsset));
        v.Method("LoadAssetAsync", &AssetBundleLoader::LoadAssetAsync);
        v.Method("LoadAllAssetAsync", &AssetBundleLoader::LoadAllAssetAsync);
        v.Method("LoadAllAssets", &AssetBundleLoader::LoadAllAssets);
        v.Method("Contains", &AssetBundleLoader::Contains);
        v.Method("GetAllAssetNames", &AssetBundleLoader::GetAllAssetNames);
        // The cast picks the public overload without arguments; the one that takes a URL is
        // private to the loader.
        v.Method("IsVersionCached", static_cast<bool (AssetBundleLoader::*)()>(&AssetBundleLoader::IsVersionCached));
        v.Method("UpdateUrl", &AssetBundleLoader::UpdateUrl);
        v.Method("UpdateVersion", &AssetBundleLoader::UpdateVersion);
        v.Method("UpdateSize", &AssetBundleLoader::UpdateSize);
    }

private:
    // Both parameters are shared pointers taken by value, so the coroutine frame keeps the loader
    // and its request alive until the load ends, even when the caller drops them.
    static engine::Routine LoadRoutine(std::shared_ptr<AssetBundleLoader> self, std::shared_ptr<Request> req);
    static std::string streamingAssetsPath();
    bool IsVersionCached(const std::string& url) const;
    void FixUrl();
    void RequireLoaded() const;

    UrlList _urls;
    std::string _bundleName;
    engine::Hash128 _hash;
    std::shared_ptr<engine::AssetBundle> _raw;
    int _version = -1;
    bool _isHashMode = true;
    // Starts at 1, not 0, so a bundle whose length is not yet known still has weight: three such
    // loaders sum to 3.
    int _size = 1;
};

}  // namespace content
