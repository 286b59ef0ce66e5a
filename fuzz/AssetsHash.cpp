// The built-in "Build/assetsHash" table: TAB-separated lines of name, hash, in-app flag, version.
#include <string>

#include "content/AssetBundleLocalHash.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using content::AssetBundleLocalHash;
    AssetBundleLocalHash::Reset();
    AssetBundleLocalHash::isLoaded = true;  // the input is the table: no resource is read
    AssetBundleLocalHash::Parse(std::string(reinterpret_cast<const char*>(data), size));
    for (const auto& [name, hash] : AssetBundleLocalHash::dict) {
        AssetBundleLocalHash::Get(name);
        AssetBundleLocalHash::GetVersion(name);
    }
    AssetBundleLocalHash::Reset();
    return 0;
}
