#pragma once
// The app's cache folder and the small file helpers that the web requests, NativeText and Lua use.
//
// Paths come from scripts, so the helpers that create or write refuse a path outside the cache
// folder with an error line and do nothing.
#include <cstdint>
#include <string>
#include <vector>

namespace startup {

class CacheUtil {
public:
    // The persistent data folder followed by "/Cache/".
    static std::string CACHE_ROOT();

    // Creates an empty file when none exists.
    static void TouchFile(const std::string& path);
    // Creates the folder and any missing parents.
    static void TouchDirectory(const std::string& path);
    // Any failure counts as false.
    static bool isExistFile(const std::string& path);
    // Writes the bytes as the file's whole content. A failure is logged with the path and the
    // reason and goes no further.
    static void SaveFile(const std::vector<uint8_t>& bytes, const std::string& path);

    // SaveFile that also says whether the bytes arrived.
    static bool TrySaveFile(const std::vector<uint8_t>& bytes, const std::string& path);
    // Whether the path lies inside CACHE_ROOT once "." and ".." are resolved; `why` gets the reason.
    static bool InsideCache(const std::string& path, std::string* why = nullptr);

    template <class V> static void Describe(V& v) {
        v.StaticProperty("CACHE_ROOT", &CacheUtil::CACHE_ROOT, nullptr);
        v.StaticMethod("TouchFile", &CacheUtil::TouchFile);
        v.StaticMethod("TouchDirectory", &CacheUtil::TouchDirectory);
        v.StaticMethod("isExistFile", &CacheUtil::isExistFile);
        v.StaticMethod("SaveFile", &CacheUtil::SaveFile);
    }
};

}  // namespace startup
