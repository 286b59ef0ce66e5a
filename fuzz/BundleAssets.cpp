// One asset of each kind inside a well-formed bundle, so that the input reaches the asset's own
// decoder (template and scene JSON, WAV, PNG, manifest, text, material, sprite, curve) through
// the bundle's load paths and through a template that names it.
// The first byte picks the kind (fuzzsupport::kAssetPaths) and whether the entry is stored.
#include <map>

#include "FuzzSupport.h"
#include "bundlepack/BundlePack.h"
#include "engine/Png.h"

namespace {
const std::string& FixedPicture() {
    static const std::string png = [] {
        engine::Image image(2, 2);
        auto bytes = engine::Png::Encode(image);
        return std::string(bytes.begin(), bytes.end());
    }();
    return png;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    fuzzsupport::FuzzEngine();
    const char* entry = fuzzsupport::kAssetPaths[(data[0] & ~fuzzsupport::kStoredFlag) % fuzzsupport::kAssetKinds];
    bool stored = data[0] & fuzzsupport::kStoredFlag;
    std::map<std::string, std::string> entries{{entry, std::string(reinterpret_cast<const char*>(data + 1), size - 1)},
                                               {fuzzsupport::kProbePrefabPath, fuzzsupport::kProbePrefab},
                                               {fuzzsupport::kFixedPicturePath, FixedPicture()}};
    std::string path = (fuzzsupport::ScratchFolder() / "assets.bundle").string();
    std::string error;
    if (!bundlepack::WriteBundle(path, "fuzz", entries, stored, &error)) {
        std::fprintf(stderr, "cannot pack the input: %s\n", error.c_str());
        std::abort();
    }
    if (auto b = engine::AssetBundle::LoadFromFile(path, &error)) {
        fuzzsupport::LoadEverything(*b);
        b->Unload(true);
    } else {
        // The packer wrote it: a bundle this build makes must open.
        std::fprintf(stderr, "a packed bundle does not open: %s\n", error.c_str());
        std::abort();
    }
    fuzzsupport::DestroyAll();
    return 0;
}
