// A group's manifest JSON. A manifest that reads must write back to JSON that reads the same.
#include <cstdlib>

#include <nlohmann/json.hpp>

#include "engine/AssetBundleManifest.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto j = nlohmann::json::parse(data, data + size, nullptr, false);
    if (j.is_discarded()) return 0;
    std::string error;
    auto m = engine::AssetBundleManifest::FromJson(j, &error);
    if (!m) return 0;
    auto again = engine::AssetBundleManifest::FromJson(nlohmann::json::parse(m->ToJson().dump()), &error);
    if (!again || again->GetAllAssetBundles() != m->GetAllAssetBundles() ||
        again->GetAllAssetBundlesWithVariant() != m->GetAllAssetBundlesWithVariant())
        std::abort();
    for (const auto& name : m->GetAllAssetBundles())
        if (!(again->GetAssetBundleHash(name) == m->GetAssetBundleHash(name))) std::abort();
    return 0;
}
