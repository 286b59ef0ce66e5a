/*
 * Turns folders of content into zip-format bundle files and lists them in one manifest bundle.
 * PackGroup drives the work: it reads the optional settings, makes a BundleSpec of each subfolder
 * and sends it through PackFolder, which loads the files into memory, to WriteBundle, which writes
 * the zip. Finished bundles are read back and hashed, and the hashes go into the manifest, so the
 * manifest bundle has to be written after the bundles it lists. Copies to the streaming folder and
 * the hash table come last, made from the collected GroupResult. Failures come back as false with
 * a text in `error`.
 */
#include "bundlepack/BundlePack.h"

#include <zip.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include <nlohmann/json.hpp>

namespace fs = std::filesystem;

namespace bundlepack {
namespace {

constexpr const char* kIndexEntry = "__bundle_index.json";
constexpr const char* kManifestAsset = "assetbundlemanifest";
// The limit itself is outside the small range: an entry of 4095 bytes is stored, one of 4096 may
// be deflated.
constexpr size_t kSmallEntry = 4096;
constexpr time_t kFixedTime = 315532800;  // 1980-01-01, the earliest zip time

// The cast matters because std::tolower is undefined for negative values, which a signed char
// gives for the non-ASCII bytes of a UTF-8 name.
std::string Lower(std::string s) {
    for (auto& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

bool ReadFile(const fs::path& p, std::string& out) {
    std::ifstream in(p, std::ios::binary);
    if (!in) return false;
    std::ostringstream ss;
    ss << in.rdbuf();
    out = ss.str();
    return true;
}

// Covers the whole file, zip headers included, so entry order, time stamps and the choice of
// compression all count towards the hash, not just the content.
bool HashFile(const std::string& path, engine::Hash128& out) {
    std::string bytes;
    if (!ReadFile(path, bytes)) return false;
    out = engine::Hash128::Of(bytes.data(), bytes.size());
    return true;
}

}  // namespace

// The extension is compared in lower case: "ui/Icon.PNG" gives "Texture2D". A name without an
// extension ends up as "TextAsset".
std::string AssetTypeForPath(const std::string& relPath) {
    std::string ext = Lower(fs::path(relPath).extension().string());
    if (ext == ".prefab") return "GameObject";
    if (ext == ".scene") return "Scene";
    if (ext == ".wav") return "AudioClip";
    if (ext == ".png") return "Texture2D";
    return "TextAsset";
}

bool WriteBundle(const std::string& outPath, const std::string& bundleName,
                 const std::map<std::string, std::string>& entries, bool store, std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error) *error = outPath + ": " + why;
        return false;
    };
    std::error_code ec;
    // A failure in these two calls is not reported here; a folder that could not be made shows up
    // later as a libzip failure.
    fs::create_directories(fs::path(outPath).parent_path(), ec);
    fs::remove(outPath, ec);
    int code = 0;
    zip_t* z = zip_open(outPath.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!z) return fail("cannot create the bundle file");

    nlohmann::json assets = nlohmann::json::array();
    for (const auto& [path, bytes] : entries) {
        // The manifest entry has no extension and would count as text, so it is picked out by its
        // exact name.
        std::string type = path == kManifestAsset ? "AssetBundleManifest" : AssetTypeForPath(path);
        assets.push_back({{"path", path}, {"type", type}});
    }
    // The index is stored first so that reading it touches the front of the file.
    std::vector<std::pair<std::string, std::string>> ordered;
    ordered.emplace_back(kIndexEntry, nlohmann::json{{"format", 1}, {"name", bundleName}, {"assets", assets}}.dump());
    for (const auto& [path, bytes] : entries) ordered.emplace_back(path, bytes);

    for (const auto& [path, bytes] : ordered) {
        // The last argument 0 leaves the bytes owned by the caller and libzip keeps only the
        // pointer. `ordered` must therefore be complete before this loop: growing it could move
        // the strings a source already points to.
        zip_source_t* src = zip_source_buffer(z, bytes.data(), bytes.size(), 0);
        if (!src) {
            zip_discard(z);
            return fail("cannot add " + path);
        }
        zip_int64_t idx = zip_file_add(z, path.c_str(), src, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
        if (idx < 0) {
            // zip_file_add takes the source over only when it succeeds, so on failure it is freed
            // here. zip_discard then closes the archive without writing it.
            zip_source_free(src);
            zip_discard(z);
            return fail("cannot add " + path);
        }
        // PNG is deflated already; below a few KiB the inflater's set-up costs more than it saves.
        // The index is read at every open: stored, a bundle of stored assets opens without libzip.
        bool raw = store || path == kIndexEntry || AssetTypeForPath(path) == "Texture2D" || bytes.size() < kSmallEntry;
        // With `store` off, a 10000-byte .json is deflated, while a 10000-byte .png, a 4095-byte
        // .json and the index are stored.
        zip_set_file_compression(z, zip_uint64_t(idx), raw ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 0);
        zip_file_set_mtime(z, zip_uint64_t(idx), kFixedTime, 0);
    }
    // zip_close reads the buffers, which `entries` and `ordered` keep alive until here.
    if (zip_close(z) != 0) {
        // A failed zip_close leaves the archive open. The error text belongs to `z`, so it is
        // copied before zip_discard frees it.
        std::string why = zip_strerror(z);
        zip_discard(z);
        return fail("cannot write the bundle file: " + why);
    }
    return true;
}

bool PackFolder(const BundleSpec& spec, const std::string& outPath, std::string* error) {
    std::map<std::string, std::string> entries;
    std::error_code ec;
    // Listing errors arrive in `ec` instead of as exceptions and end the loop, so the test after
    // it tells a broken listing from a finished one. Without that test a partly listed folder
    // would be packed as if complete.
    for (auto it = fs::recursive_directory_iterator(spec.folder, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        if (!it->is_regular_file()) continue;
        // generic_string gives forward slashes on every platform, so an entry is named
        // "icons/a.png" wherever the tool runs.
        std::string rel = fs::relative(it->path(), spec.folder).generic_string();
        if (rel.empty() || fs::path(rel).filename().string()[0] == '.') continue;
        std::string bytes;
        if (!ReadFile(it->path(), bytes)) {
            if (error) *error = "cannot read " + it->path().string();
            return false;
        }
        entries[rel] = std::move(bytes);
    }
    if (ec) {
        if (error) *error = "cannot list " + spec.folder + ": " + ec.message();
        return false;
    }
    return WriteBundle(outPath, spec.name, entries, spec.store, error);
}

bool PackGroup(const GroupOptions& o, GroupResult& result, std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        return false;
    };
    if (o.group.empty()) return fail("no group name");
    std::error_code ec;
    if (!fs::is_directory(o.contentDir, ec)) return fail("no content folder " + o.contentDir);

    // Names from the settings are kept in lower case, like the bundle names they are matched with,
    // so "UI" in the file finds the bundle "ui".
    std::set<std::string> shipped, store;
    std::map<std::string, int> versions;
    fs::path settings = fs::path(o.contentDir) / "bundles.json";
    if (fs::exists(settings, ec)) {
        std::string text;
        // The result can be ignored: an unreadable file leaves `text` empty, which does not parse
        // and ends in the error below.
        ReadFile(settings, text);
        auto j = nlohmann::json::parse(text, nullptr, false);
        if (j.is_discarded() || !j.is_object()) return fail(settings.string() + " is not a JSON object");
        // get<> throws when a value has the wrong type, such as a number in "shipped"; the catch
        // turns that into an error that names the settings file.
        try {
            const nlohmann::json ship = j.value("shipped", nlohmann::json::array());
            const nlohmann::json raw = j.value("store", nlohmann::json::array());
            // Needs to be a named object: items() refers to the json it is called on, and a
            // temporary would be gone before the loop ran.
            const nlohmann::json vers = j.value("versions", nlohmann::json::object());
            for (auto& n : ship) shipped.insert(Lower(n.get<std::string>()));
            for (auto& n : raw) store.insert(Lower(n.get<std::string>()));
            for (auto& [k, v] : vers.items()) versions[Lower(k)] = v.get<int>();
        } catch (const std::exception& e) {
            return fail(settings.string() + ": " + e.what());
        }
    }

    std::vector<BundleSpec> specs;
    for (auto& entry : fs::directory_iterator(o.contentDir, ec)) {
        if (!entry.is_directory()) continue;
        std::string folderName = entry.path().filename().string();
        if (folderName.empty() || folderName[0] == '.') continue;
        BundleSpec s;
        s.name = Lower(folderName);
        // The variant is what follows the last dot: the folder "UI.HD" gives the name "ui.hd" and
        // the variant "hd", while "ui" has none.
        auto dot = s.name.find_last_of('.');
        if (dot != std::string::npos && dot > 0) s.variant = s.name.substr(dot + 1);
        s.folder = entry.path().string();
        s.store = store.count(s.name) != 0;
        // The manifest bundle is written to the same folder under the group's name and looked up
        // in the settings in lower case, so such a bundle would clash with it.
        if (s.name == Lower(o.group)) return fail("a bundle folder is named after the group: " + folderName);
        specs.push_back(std::move(s));
    }
    // Directory iteration has no defined order; sorting makes the manifest, and with it the
    // manifest bundle's hash, independent of the file system.
    std::sort(specs.begin(), specs.end(), [](auto& a, auto& b) { return a.name < b.name; });

    // Deletes everything in the output folder, so nothing else may be kept there. The settings and
    // folder names are checked first, and a failure up to here leaves the previous output in
    // place.
    fs::remove_all(o.outDir, ec);
    fs::create_directories(o.outDir, ec);
    if (ec) return fail("cannot create " + o.outDir + ": " + ec.message());

    nlohmann::json manifestBundles = nlohmann::json::array();
    result.bundles.clear();
    auto record = [&](const std::string& name, const std::string& variant, const std::string& path) {
        PackedBundle b;
        b.name = name;
        b.variant = variant;
        b.path = path;
        if (!HashFile(path, b.hash)) return fail("cannot read back " + path);
        b.shipped = shipped.count(name) != 0;
        // A bundle the settings do not list keeps version 1, the default of PackedBundle.
        if (auto it = versions.find(name); it != versions.end()) b.version = it->second;
        result.bundles.push_back(b);
        return true;
    };
    for (const auto& s : specs) {
        std::string out = (fs::path(o.outDir) / s.name).string();
        if (!PackFolder(s, out, error)) return false;
        if (!record(s.name, s.variant, out)) return false;
        // back() is the bundle that `record` has just appended, so this must follow that call
        // directly.
        manifestBundles.push_back(
            {{"name", s.name}, {"hash", result.bundles.back().hash.ToString()}, {"variant", s.variant}});
    }
    std::string manifestPath = (fs::path(o.outDir) / o.group).string();
    std::map<std::string, std::string> manifestEntries{
        {kManifestAsset, nlohmann::json{{"bundles", manifestBundles}}.dump(1)}};
    if (!WriteBundle(manifestPath, o.group, manifestEntries, false, error)) return false;
    // The settings are searched in lower case, but the file and the table keep the group's own
    // spelling: "Bundles" is looked up as "bundles" and then listed as "Bundles".
    if (!record(Lower(o.group), "", manifestPath)) return false;
    result.bundles.back().name = o.group;

    if (!o.streamingDir.empty()) {
        // Unlike the output folder, this one is not cleared: files of the same name are replaced
        // and others stay.
        fs::create_directories(o.streamingDir, ec);
        for (const auto& b : result.bundles) {
            if (!b.shipped && !(b.name == o.group && shipped.count(Lower(o.group)))) continue;
            fs::copy_file(b.path, fs::path(o.streamingDir) / b.name, fs::copy_options::overwrite_existing, ec);
            if (ec) return fail("cannot copy " + b.path + " to " + o.streamingDir + ": " + ec.message());
        }
    }
    if (!o.assetsHashPath.empty()) {
        fs::create_directories(fs::path(o.assetsHashPath).parent_path(), ec);
        std::ofstream out(o.assetsHashPath, std::ios::binary | std::ios::trunc);
        out << AssetsHashText(result);
        if (!out) return fail("cannot write " + o.assetsHashPath);
    }
    return true;
}

// Rows follow the order of `result.bundles`, after a first line that names the columns. A shipped
// bundle "ui.hd" at version 4 gives its name, its hash, "1" and "4".
std::string AssetsHashText(const GroupResult& result) {
    std::string text = "#name\thash\tinapp\tversion\n";
    for (const auto& b : result.bundles)
        text += b.name + "\t" + b.hash.ToString() + "\t" + (b.shipped ? "1" : "0") + "\t" + std::to_string(b.version) + "\n";
    return text;
}

}  // namespace bundlepack
