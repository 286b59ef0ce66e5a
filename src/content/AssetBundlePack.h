#pragma once
// Named optional download packs over bundles of the group "Bundles", which Lua can size,
// start and watch.
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "content/AssetBundleGroup.h"

namespace content {

class AssetBundlePack : public std::enable_shared_from_this<AssetBundlePack> {
public:
    static std::unordered_map<std::string, std::shared_ptr<AssetBundlePack>> packs;
    // One download request per bundle name, shared by all packs; never emptied.
    static std::unordered_map<std::string, std::shared_ptr<AssetBundleGroup::Request>> bundleReqs;

    static std::shared_ptr<AssetBundlePack> Get(const std::string& name);

    void AddTargetBundle(const std::string& bundleName);
    bool shouldDownload() const;
    // A bundle counts by its download's progress, 1 once fetched and 0 again when it failed.
    float progress() const;
    // Starts the download of every listed bundle not fetched or on its way; a bundle whose
    // download failed is started again. A call while nothing failed does nothing.
    void Download();
    std::string sizeString() const;

    std::string name;
    std::shared_ptr<AssetBundleGroup::Request> req;
    bool added = false;
    bool isDownloading = false;
    std::vector<std::string> bundleNames;

    template <class V> static void Describe(V& v) {
        v.template Constructor<>();
        v.StaticField("packs", &AssetBundlePack::packs);
        v.StaticField("bundleReqs", &AssetBundlePack::bundleReqs);
        v.StaticMethod("Get", &AssetBundlePack::Get);
        v.Method("AddTargetBundle", &AssetBundlePack::AddTargetBundle);
        v.Property("shouldDownload", &AssetBundlePack::shouldDownload, nullptr);
        v.Property("progress", &AssetBundlePack::progress, nullptr);
        v.Method("Download", &AssetBundlePack::Download);
        v.Property("sizeString", &AssetBundlePack::sizeString, nullptr);
        v.Field("name", &AssetBundlePack::name);
        v.Field("req", &AssetBundlePack::req);
        v.Field("added", &AssetBundlePack::added);
        v.Field("isDownloading", &AssetBundlePack::isDownloading);
        v.Field("bundleNames", &AssetBundlePack::bundleNames);
    }
};

// The size text of the settings tools: whole MiB + "M" from 1 MiB up, else KiB mod 1024 + "K".
std::string FileLengthToString(long long fileLength);

}  // namespace content
