#pragma once
// The manifest asset of a group's manifest bundle: every bundle of the group in order, with
// its variant (the name's extension) and its XXH128.
//
//     {"bundles": [{"name": "ui.hd", "hash": "<32 hex>", "variant": "hd"}, ...]}
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/Hash128.h"

namespace engine {

class AssetBundleManifest {
public:
    // Null with `error` set when the JSON does not have the shape above.
    static std::shared_ptr<AssetBundleManifest> FromJson(const nlohmann::json& j, std::string* error);
    nlohmann::json ToJson() const;

    void Add(const std::string& name, const Hash128& hash, const std::string& variant = "");

    std::vector<std::string> GetAllAssetBundles() const { return names_; }
    std::vector<std::string> GetAllAssetBundlesWithVariant() const;
    // A name the manifest does not list gives the zero hash.
    Hash128 GetAssetBundleHash(const std::string& name) const;
    bool Lists(const std::string& name) const { return hashes_.count(name) != 0; }

    template <class V> static void Describe(V& v) {
        v.Method("GetAllAssetBundles", &AssetBundleManifest::GetAllAssetBundles);
        v.Method("GetAllAssetBundlesWithVariant", &AssetBundleManifest::GetAllAssetBundlesWithVariant);
    }

private:
    std::vector<std::string> names_;
    std::vector<std::string> variants_;
    std::unordered_map<std::string, Hash128> hashes_;
};

}  // namespace engine
