#pragma once
// The bundles that ship inside the app, read once from the built-in text "Build/assetsHash":
// lines of TAB-separated name, hash text, in-app flag ("1") and version.
#include <string>
#include <unordered_map>

namespace content {

class AssetBundleLocalHash {
public:
    static bool isLoaded;
    static std::unordered_map<std::string, std::string> dict;
    static std::unordered_map<std::string, int> versions;

    // Empty text when the name is not in the table.
    static std::string Get(const std::string& bundleName);
    // 1 when the name is not in the table.
    static int GetVersion(const std::string& bundleName);
    static void Load();
    // Parses a table text into dict and versions (what Load does with the resource).
    static void Parse(const std::string& text);
    // Forgets the table so that the next use reads it again (tests).
    static void Reset();
};

}  // namespace content
