/*
 * Finds the bundle behind a logical name and hands out the transform of a template stored there,
 * either directly or through a callback. LoadFromBundle gives a single answer that may be null,
 * and Load splits that answer into its success and failure callbacks. ReloadBundle works on the
 * bundle itself, and LoadFromResources goes past the bundles altogether.
 */
#include "content/PrefabLoader.h"

#include "content/AssetBundleGroup.h"
#include "content/AssetBundleLoader.h"
#include "engine/GameObject.h"
#include "engine/Resources.h"
#include "engine/Transform.h"

namespace content {

namespace {
// Searching backwards from position 0 can match only at the start, so the rest of the string is
// not scanned.
bool StartsWith(const std::string& s, const char* p) { return s.rfind(p, 0) == 0; }

std::shared_ptr<AssetBundleLoader> LoaderFor(const std::string& bundleName) {
    return AssetBundleGroup::GetManager("Bundles")->GetBundleLoader(PrefabLoader::resolveBundleName(bundleName));
}
}  // namespace

// Matches by prefix, with case: "prefab_ship_01" gives "guild", "prefab_skill_01" gives "prefab".
// A name that matches nothing, the empty one included, also gives "prefab", so a new bundle needs
// its own line here.
std::string PrefabLoader::resolveBundleName(const std::string& n) {
    if (StartsWith(n, "prefab_ui") || StartsWith(n, "prefab_charactershow") || StartsWith(n, "prefab_characterbattle") ||
        StartsWith(n, "prefab_skill"))
        return "prefab";
    if (StartsWith(n, "prefab_operation")) return "operation";
    if (StartsWith(n, "font")) return "font";
    if (StartsWith(n, "additional")) return "additional";
    if (StartsWith(n, "prefab_ship")) return "guild";
    if (StartsWith(n, "prefab_fleet")) return "fleet";
    return "prefab";
}

engine::Transform* PrefabLoader::Get(const std::string& bundleName, const std::string& fileName) {
    return GetFromBundle(bundleName, fileName);
}

engine::Transform* PrefabLoader::GetFromBundle(const std::string& bundleName, const std::string& fileName) {
    auto loader = LoaderFor(bundleName);
    if (!loader) return nullptr;
    engine::GameObject* go = loader->LoadAsset<engine::GameObject>(fileName);
    return go ? go->transform() : nullptr;
}

void PrefabLoader::LoadFromBundle(const std::string& bundleName, const std::string& fileName, Finished finishedCallback) {
    auto loader = LoaderFor(bundleName);
    if (!loader) {
        // This answer comes before the function returns, so a caller must have its state ready
        // before the call.
        if (finishedCallback) finishedCallback(nullptr);
        return;
    }
    loader->LoadAssetAsync(fileName, engine::AssetType::GameObject, [finishedCallback](std::shared_ptr<engine::Asset> a) {
        // A missing asset and an object that no longer exists both end up as null.
        engine::GameObject* go = a ? a->gameObject.Get() : nullptr;
        if (finishedCallback) finishedCallback(go ? go->transform() : nullptr);
    });
}

void PrefabLoader::Load(const std::string& bundleName, const std::string& fileName, Finished finishedCallback,
                        std::function<void()> failedCallback) {
    LoadFromBundle(bundleName, fileName, [finishedCallback, failedCallback](engine::Transform* t) {
        if (t) {
            if (finishedCallback) finishedCallback(t);
        } else if (failedCallback) {
            failedCallback();
        }
    });
}

void PrefabLoader::ReloadBundle(const std::string& bundleName, std::function<void()> finishedCallback) {
    auto loader = AssetBundleGroup::GetManager("Bundles")->GetBundleLoader(bundleName);
    if (!loader) {
        // An unknown bundle still counts as finished, so the caller is not left waiting.
        if (finishedCallback) finishedCallback();
        return;
    }
    // The unload comes first so that LoadAsync starts from an unloaded bundle.
    loader->Unload(true);
    auto req = loader->LoadAsync();
    // The result is ignored: the callback tells that the reload ended, not that it succeeded.
    req->onDone.push_back([finishedCallback](const std::any&) {
        if (finishedCallback) finishedCallback();
    });
}

engine::Transform* PrefabLoader::LoadFromResources(const std::string& path) {
    engine::GameObject* go = engine::Resources::LoadTemplate(path);
    return go ? go->transform() : nullptr;
}

}  // namespace content
