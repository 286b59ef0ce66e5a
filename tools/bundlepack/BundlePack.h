#pragma once
// Packs content folders into bundle files: a zip of the folder's files by relative path plus
// the index entry the engine reads ("__bundle_index.json"), and a group's manifest bundle.
#include <map>
#include <string>
#include <vector>

#include "engine/Hash128.h"

namespace bundlepack {

struct BundleSpec {
    std::string name;     // as the manifest lists it, lower case, variant included ("ui.hd")
    std::string variant;  // the name's extension when the folder is a variant, else empty
    std::string folder;   // content folder of the bundle
    bool store = false;   // entries kept uncompressed
};

struct PackedBundle {
    std::string name;
    std::string variant;
    std::string path;
    engine::Hash128 hash;
    bool shipped = false;
    int version = 1;
};

struct GroupResult {
    std::vector<PackedBundle> bundles;  // in manifest order, the manifest bundle last
};

// The asset type a file's extension gives: ".prefab", ".scene", ".wav", ".png", else text.
std::string AssetTypeForPath(const std::string& relPath);

// Writes one bundle file from in-memory entries (relative path -> bytes). Entries are written
// in path order with a fixed time stamp, so equal content gives an equal file and hash.
bool WriteBundle(const std::string& outPath, const std::string& bundleName,
                 const std::map<std::string, std::string>& entries, bool store, std::string* error);
// Reads every file below `spec.folder` and writes the bundle.
bool PackFolder(const BundleSpec& spec, const std::string& outPath, std::string* error);

struct GroupOptions {
    std::string contentDir;
    std::string outDir;
    std::string group;
    std::string assetsHashPath;  // empty: none written
    std::string streamingDir;    // empty: shipped bundles are not copied
};

// One subfolder of contentDir per bundle; "name.variant" folders are variants. An optional
// "bundles.json" beside them: {"shipped": [names], "versions": {name: n}, "store": [names]}.
// The group's manifest bundle is named after the group and can be shipped like any other.
bool PackGroup(const GroupOptions& options, GroupResult& result, std::string* error);

// The "Build/assetsHash" text: "name TAB hash TAB in-app flag TAB version" per line.
std::string AssetsHashText(const GroupResult& result);

}  // namespace bundlepack
