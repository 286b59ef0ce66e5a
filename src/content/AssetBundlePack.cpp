/*
 * Tracks how far a named set of bundles has been fetched and starts what is still missing.
 * AddTargetBundle fills a pack's list, leaving out bundles already at hand; shouldDownload and
 * progress then judge that list, and Download starts the requests. Progress is read from
 * bundleReqs, the static map shared by all packs, so two packs that list the same bundle watch one
 * download.
 */
#include "content/AssetBundlePack.h"

#include <algorithm>

#include "content/AssetBundleLoader.h"
#include "engine/Debug.h"

namespace content {

std::unordered_map<std::string, std::shared_ptr<AssetBundlePack>> AssetBundlePack::packs;
std::unordered_map<std::string, std::shared_ptr<AssetBundleGroup::Request>> AssetBundlePack::bundleReqs;

// The divisions truncate: 1,572,864 bytes are 1536 KiB and 1 MiB, giving 1M, and 500 bytes give
// 0K.
std::string FileLengthToString(long long fileLength) {
    long long kib = fileLength / 1024, mib = kib / 1024;
    return mib >= 1 ? std::to_string(mib) + "M" : std::to_string(kib % 1024) + "K";
}

std::shared_ptr<AssetBundlePack> AssetBundlePack::Get(const std::string& name) {
    auto& p = packs[name];
    if (!p) p = std::make_shared<AssetBundlePack>();
    return p;
}

void AssetBundlePack::AddTargetBundle(const std::string& bundleName) {
    if (std::find(bundleNames.begin(), bundleNames.end(), bundleName) != bundleNames.end()) return;
    auto loader = AssetBundleGroup::GetManager("Bundles")->GetBundleLoader(bundleName);
    if (!loader) {
        engine::Debug::LogWarning("AssetBundlePack: no bundle " + bundleName + " in the group Bundles");
        return;
    }
    // Filtering happens once, at the time of adding; a bundle that is loaded afterwards stays
    // listed, and Download deals with it.
    if (loader->IsVersionCached() || loader->isLoaded() || loader->isLocal()) return;
    bundleNames.push_back(bundleName);
}

bool AssetBundlePack::shouldDownload() const { return !bundleNames.empty() && progress() < 1; }

namespace {
bool Failed(const std::shared_ptr<AssetBundleGroup::Request>& r) { return r && r->isDone && !r->success; }
}  // namespace

float AssetBundlePack::progress() const {
    if (bundleNames.empty()) return 0;  // nothing to fetch; shouldDownload is false anyway
    float sum = 0;
    // A bundle without a request, or with a failed one, adds 0 but still counts in the divisor:
    // with two bundles, one at progress 1 and one not started, the result is 0.5.
    for (const auto& n : bundleNames)
        if (auto it = bundleReqs.find(n); it != bundleReqs.end() && it->second && !Failed(it->second))
            sum += it->second->progress;
    return sum / float(bundleNames.size());
}

void AssetBundlePack::Download() {
    auto failed = [](const std::string& n) {
        auto it = bundleReqs.find(n);
        return it != bundleReqs.end() && Failed(it->second);
    };
    // With isDownloading set, a further call gets past this line only when a listed bundle has
    // failed; the loop then restarts the failures and leaves running requests alone.
    if (isDownloading && std::none_of(bundleNames.begin(), bundleNames.end(), failed)) return;
    auto* group = AssetBundleGroup::GetManager("Bundles");
    // Weak, because the requests stay in the static bundleReqs and would otherwise keep the pack
    // alive through their callbacks.
    std::weak_ptr<AssetBundlePack> self = weak_from_this();
    for (const auto& n : bundleNames) {
        // A bundle that another pack started already shares that pack's request.
        if (bundleReqs.count(n) && !failed(n)) continue;
        auto loader = group->GetBundleLoader(n);
        if (!loader) continue;
        if (loader->isLoaded()) {
            // Already there: a done request keeps the pack's progress honest.
            auto done = std::make_shared<AssetBundleGroup::Request>();
            done->NotifyDone({}, true);
            bundleReqs[n] = done;
            continue;
        }
        auto req = loader->LoadAsync();
        // A failure ends this download, so that Lua can offer the retry.
        req->onDone.push_back([self, req = std::weak_ptr(req)](const std::any&) {
            // The request is held weakly too, since a strong pointer inside its own onDone list
            // would form a cycle that keeps it from being freed.
            auto r = req.lock();
            if (auto pack = self.lock(); pack && r && !r->success) pack->isDownloading = false;
        });
        bundleReqs[n] = req;
    }
    isDownloading = true;
}

std::string AssetBundlePack::sizeString() const {
    long long total = 0;
    auto* group = AssetBundleGroup::GetManager("Bundles");
    for (const auto& n : bundleNames)
        if (auto l = group->GetBundleLoader(n)) total += l->size();
    return FileLengthToString(total);
}

}  // namespace content
