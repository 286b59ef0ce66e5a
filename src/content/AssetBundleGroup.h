#pragma once
// A named group of content bundles described by one manifest bundle named after the group,
// with one loader per bundle, bulk loads and downloads, and a registry of groups by name.
#include <any>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/AssetBundle.h"
#include "engine/Component.h"
#include "engine/Hash128.h"
#include "engine/Routine.h"

namespace engine {
class AssetBundleManifest;
}

namespace content {

class AssetBundleLoader;
using UrlList = std::optional<std::vector<std::string>>;

class AssetBundleGroup : public engine::MonoBehaviour {
public:
    // The awaitable result of every asynchronous content load. `value` holds a
    // std::shared_ptr<engine::AssetBundle>, an engine::Handle<engine::Object> or nothing.
    class Request : public engine::CustomYieldInstruction, public std::enable_shared_from_this<Request> {
    public:
        using DoneHandler = std::function<void(const std::any& value)>;

        Request() = default;

        const std::any& value() const { return _value; }
        // Combinable: every handler runs, in the order attached, even when one throws.
        std::vector<DoneHandler> onDone;
        float progress = 0;
        std::string userValue;
        bool isDone = false;
        bool success = false;

        bool keepWaiting() override { return !isDone; }
        // Completes the request once; later calls are ignored.
        void NotifyDone(std::any value, bool success);
        // Ends in the first frame in which isDone holds; start it on a behaviour.
        engine::Routine WaitUntilDone();
        // Run inside NotifyDone before the fields are set, so that the producer's own reading of
        // the result (the manifest) can still turn it into a failure and every handler sees that.
        std::function<void(Request&, std::any& value, bool& success)> beforeDone;

        // Lua sees value, progress, userValue, isDone, success, keepWaiting and sets onDone;
        // value and onDone need Lua's own conversions and are added where the class registers.
        template <class V> static void Describe(V& v) {
            v.template Constructor<>();
            v.Property("progress", &Request::GetProgress, nullptr);
            v.Property("userValue", &Request::GetUserValue, nullptr);
            v.Property("isDone", &Request::GetIsDone, nullptr);
            v.Property("success", &Request::GetSuccess, nullptr);
            v.Property("keepWaiting", &Request::keepWaiting, nullptr);
        }
        float GetProgress() const { return progress; }
        const std::string& GetUserValue() const { return userValue; }
        bool GetIsDone() const { return isDone; }
        bool GetSuccess() const { return success; }

    private:
        std::any _value;
    };

    class AssetBundleManifestWrapper {
    public:
        AssetBundleManifestWrapper(std::shared_ptr<engine::AssetBundleManifest> manifest, UrlList variants);
        const std::vector<std::string>& GetAllAssetBundles() const { return _bundleNames; }
        engine::Hash128 GetAssetBundleHash(const std::string& fullname) const;
        // The first resolved name whose file name without extension is mainName.
        std::optional<std::string> FindBundleNameWithVariant(const std::string& mainName) const;

        UrlList _variantsFallback;
        std::vector<std::string> _bundleNames;
        std::shared_ptr<engine::AssetBundleManifest> manifest;
    };

    // Registry.
    static AssetBundleGroup* CreateManager(const std::string& manifestName, UrlList urls = std::nullopt);
    static AssetBundleGroup* GetManager(const std::string& manifestName);
    static AssetBundleGroup* GetOrCreateManager(const std::string& manifestName);
    // Forgets every group (tests; the engine owning their objects is gone).
    static void ResetRegistry();

    std::shared_ptr<Request> LoadManifest(UrlList variantsFallback = std::nullopt, int version = -1);
    std::shared_ptr<AssetBundleLoader> GetBundleLoader(const std::string& bundleName) const;
    std::shared_ptr<AssetBundleLoader> GetBundleLoaderWithMainName(const std::string& mainName) const;
    bool ContainsBundleLoader(const std::string& bundleName) const;
    std::vector<std::shared_ptr<AssetBundleLoader>> GetAllBundleLoaders() const;
    std::vector<std::shared_ptr<AssetBundleLoader>> GetUnloadedLoaders() const;
    std::vector<std::shared_ptr<AssetBundleLoader>> GetUncachedLoaders() const;
    std::vector<std::shared_ptr<AssetBundleLoader>> GetUncachedLocalLoaders() const;
    std::vector<std::shared_ptr<AssetBundleLoader>> GetUncachedRemoteLoaders() const;
    bool CheckIsAllAssetBundlesCached() const;
    std::shared_ptr<Request> LoadAllAssetBundles();
    std::shared_ptr<Request> UpgradeAssetBundles();
    std::shared_ptr<Request> UpgradeLocalAssetBundles();
    std::shared_ptr<Request> UpgradeRemoteAssetBundles();
    void UnloadBundle(const std::string& bundleName, bool unloadAll);
    void UnloadAll();
    void LoadAllAssets();
    // Whether a loaded bundle holds the path, and the name of the first that does.
    std::pair<bool, std::string> Contains(const std::string& filepath) const;

    const std::shared_ptr<AssetBundleManifestWrapper>& manifest() const { return _manifestWrapper; }
    const std::shared_ptr<AssetBundleLoader>& manifestLoader() const { return _manifestLoader; }
    std::string manifestName() const;
    std::vector<std::string> loadedBundleNames() const;

    bool isDebugOn = false;


    template <class V> static void Describe(V& v) {
        v.template Base<engine::MonoBehaviour>();
        v.StaticMethod("CreateManager", &AssetBundleGroup::CreateManager);
        v.StaticMethod("GetManager", &AssetBundleGroup::GetManager);
        v.StaticMethod("GetOrCreateManager", &AssetBundleGroup::GetOrCreateManager);
        v.Method("LoadManifest", &AssetBundleGroup::LoadManifest);
        v.Method("GetBundleLoader", &AssetBundleGroup::GetBundleLoader);
        v.Method("GetBundleLoaderWithMainName", &AssetBundleGroup::GetBundleLoaderWithMainName);
        v.Method("ContainsBundleLoader", &AssetBundleGroup::ContainsBundleLoader);
        v.Method("GetAllBundleLoaders", &AssetBundleGroup::GetAllBundleLoaders);
        v.Method("GetUnloadedLoaders", &AssetBundleGroup::GetUnloadedLoaders);
        v.Method("GetUncachedLoaders", &AssetBundleGroup::GetUncachedLoaders);
        v.Method("GetUncachedLocalLoaders", &AssetBundleGroup::GetUncachedLocalLoaders);
        v.Method("GetUncachedRemoteLoaders", &AssetBundleGroup::GetUncachedRemoteLoaders);
        v.Method("CheckIsAllAssetBundlesCached", &AssetBundleGroup::CheckIsAllAssetBundlesCached);
        v.Method("LoadAllAssetBundles", &AssetBundleGroup::LoadAllAssetBundles);
        v.Method("UpgradeAssetBundles", &AssetBundleGroup::UpgradeAssetBundles);
        v.Method("UpgradeLocalAssetBundles", &AssetBundleGroup::UpgradeLocalAssetBundles);
        v.Method("UpgradeRemoteAssetBundles", &AssetBundleGroup::UpgradeRemoteAssetBundles);
        v.Method("UnloadBundle", &AssetBundleGroup::UnloadBundle);
        v.Method("UnloadAll", &AssetBundleGroup::UnloadAll);
        v.Method("LoadAllAssets", &AssetBundleGroup::LoadAllAssets);
        // Lua receives the flag and the bundle name as two results.
        v.Method("Contains", [](AssetBundleGroup& g, const std::string& filepath, std::string& bundleName) {
            auto [found, name] = g.Contains(filepath);
            bundleName = name;
            return found;
        });
        v.Property("manifest", &AssetBundleGroup::manifest, nullptr);
        v.Property("manifestLoader", &AssetBundleGroup::manifestLoader, nullptr);
        v.Property("manifestName", &AssetBundleGroup::manifestName, nullptr);
        v.Property("loadedBundleNames", &AssetBundleGroup::loadedBundleNames, nullptr);
        v.Field("isDebugOn", &AssetBundleGroup::isDebugOn);
    }

private:
    enum class Bulk { LoadAll, Upgrade, UpgradeLocal, UpgradeRemote };
    std::shared_ptr<Request> StartBulk(Bulk kind);
    static engine::Routine BulkRoutine(AssetBundleGroup* self, Bulk kind, std::shared_ptr<Request> req);
    bool ReadManifest(const UrlList& variants, bool loaded, std::string& error);
    void ReGenerateBundleLoaders();

    std::vector<std::shared_ptr<AssetBundleLoader>> _bundleLoaders;  // insertion order
    std::shared_ptr<AssetBundleManifestWrapper> _manifestWrapper;
    std::shared_ptr<AssetBundleLoader> _manifestLoader;
    static std::unordered_map<std::string, engine::Handle<AssetBundleGroup>>& _dict();
};

// Progress of a bulk routine at the loader `index` of `count`, itself at `p`: by bundle count,
// or by bytes (sizes of this loader, of those done and of all) when `bySize`.
float BulkProgress(bool bySize, size_t index, size_t count, float p, float size, float doneSize, float totalSize);

}  // namespace content
