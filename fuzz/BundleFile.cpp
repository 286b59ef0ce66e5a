// A bundle file as it arrives from a download or the app's packaged files: the zip directory,
// the entries' local headers and checksums, the bundle index, and every asset load.
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsupport::FuzzEngine();
    std::string path = fuzzsupport::WriteScratch(data, size, "bundle");
    std::string error;
    engine::AssetBundle::VerifyFile(path, &error);
    if (auto b = engine::AssetBundle::LoadFromFile(path, &error)) {
        fuzzsupport::LoadEverything(*b);
        b->Unload(true);
    }
    fuzzsupport::DestroyAll();
    return 0;
}
