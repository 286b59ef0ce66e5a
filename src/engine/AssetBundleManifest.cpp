/*
 * Converts a bundle manifest between JSON and memory and answers queries on it. Names and variants
 * sit in two vectors that share an index and keep the listed order, while hashes are found by
 * name. Add is the one place that fills all three, so they stay in step; FromJson checks each
 * entry before passing it to Add, and ToJson walks the vectors back out.
 */
#include "engine/AssetBundleManifest.h"

namespace engine {

std::shared_ptr<AssetBundleManifest> AssetBundleManifest::FromJson(const nlohmann::json& j, std::string* error) {
    auto fail = [&](const std::string& why) -> std::shared_ptr<AssetBundleManifest> {
        if (error) *error = "manifest: " + why;
        return nullptr;
    };
    if (!j.is_object() || !j.contains("bundles") || !j["bundles"].is_array()) return fail("no \"bundles\" array");
    auto m = std::make_shared<AssetBundleManifest>();
    for (const auto& b : j["bundles"]) {
        // Types are checked first because get<std::string>() throws on any other JSON type, while
        // a bad manifest has to come back as null with a message.
        if (!b.is_object() || !b.contains("name") || !b["name"].is_string() || !b.contains("hash") ||
            !b["hash"].is_string())
            return fail("a bundle entry lacks its name or hash");
        std::string name = b["name"].get<std::string>();
        auto hash = Hash128::Parse(b["hash"].get<std::string>());
        if (name.empty()) return fail("a bundle entry has an empty name");
        if (!hash) return fail("bundle " + name + " has a malformed hash");
        // Add drops a repeated name silently, so a duplicate must be caught here to be reported.
        if (m->Lists(name)) return fail("bundle " + name + " is listed twice");
        std::string variant = b.contains("variant") && b["variant"].is_string() ? b["variant"].get<std::string>() : "";
        m->Add(name, *hash, variant);
    }
    return m;
}

nlohmann::json AssetBundleManifest::ToJson() const {
    nlohmann::json bundles = nlohmann::json::array();
    for (size_t i = 0; i < names_.size(); ++i)
        bundles.push_back({{"name", names_[i]}, {"hash", hashes_.at(names_[i]).ToString()}, {"variant", variants_[i]}});
    return {{"bundles", bundles}};
}

void AssetBundleManifest::Add(const std::string& name, const Hash128& hash, const std::string& variant) {
    if (Lists(name)) return;
    names_.push_back(name);
    variants_.push_back(variant);
    hashes_[name] = hash;
}

std::vector<std::string> AssetBundleManifest::GetAllAssetBundlesWithVariant() const {
    std::vector<std::string> out;
    for (size_t i = 0; i < names_.size(); ++i)
        if (!variants_[i].empty()) out.push_back(names_[i]);
    return out;
}

Hash128 AssetBundleManifest::GetAssetBundleHash(const std::string& name) const {
    auto it = hashes_.find(name);
    return it == hashes_.end() ? Hash128{} : it->second;
}

}  // namespace engine
