/*
 * Finds files under the Resources folder from paths without extension and turns them into text,
 * templates, audio clips or textures. Each loader first asks LocateFile for a matching file, then
 * reads it and hands the content to the type that parses it. A file that is not found gives null
 * without a log entry, while content that fails to parse is logged as an error. Templates alone
 * are cached; the other loaders read the disk again on every call and return a new object.
 */
#include "engine/Resources.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include <nlohmann/json.hpp>

#include "engine/AudioClip.h"
#include "engine/Debug.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Templates.h"
#include "engine/Texture2D.h"

namespace fs = std::filesystem;

namespace engine {
namespace {
// Keyed by the path exactly as the caller spelled it. A handle can outlast its object, so a hit
// must still be resolved with Get().
std::map<std::string, Handle<GameObject>>& TemplateCache() {
    static std::map<std::string, Handle<GameObject>> cache;
    return cache;
}

bool SafePath(const std::string& path) { return Resources::IsConfinedPath(path); }

// False means the file could not be opened; an empty file succeeds with an empty buffer.
bool ReadAll(const fs::path& p, std::vector<uint8_t>& out) {
    std::ifstream in(p, std::ios::binary);
    if (!in) return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

// The file at Resources/<path>.<ext> for the first extension that is not excluded.
fs::path LocateFile(const std::string& path, const std::vector<std::string>& only, const std::vector<std::string>& skip) {
    // An empty result stands for both a refused path and no match, so callers test only for empty.
    if (!SafePath(path)) return {};
    fs::path base = fs::path(Resources::Root()) / path;
    std::error_code ec;
    fs::path dir = base.parent_path();
    std::string stem = base.filename().string();
    if (!fs::is_directory(dir, ec)) return {};
    fs::path found;
    for (auto& entry : fs::directory_iterator(dir, ec)) {
        if (!entry.is_regular_file()) continue;
        auto name = entry.path().filename().string();
        auto ext = entry.path().extension().string();
        // stem() drops just the last extension: "hit.v2.wav" answers to "hit.v2" but not to "hit".
        if (entry.path().stem().string() != stem) continue;
        // An empty list of wanted extensions accepts any; the entries carry their dot, as
        // extension() does.
        if (!only.empty() && std::find(only.begin(), only.end(), ext) == only.end()) continue;
        if (std::find(skip.begin(), skip.end(), ext) != skip.end()) continue;
        // Directory order is unspecified, so the smallest file name wins to keep the choice
        // stable: "a.json" is taken before "a.txt".
        if (found.empty() || name < found.filename().string()) found = entry.path();
    }
    return found;
}
}  // namespace

bool Resources::IsConfinedPath(const std::string& path) {
    // Paths come from script code and downloaded data: keep them inside their folder.
    if (path.empty() || path[0] == '/') return false;
    // Whole components are compared, so "a..b/c" passes while "a/../b" is refused.
    for (auto& part : fs::path(path))
        if (part == "..") return false;
    return true;
}

std::string Resources::FindFile(const std::string& path, const std::vector<std::string>& extensions) {
    if (extensions.empty()) return LocateFile(path, {}, {}).string();
    if (!SafePath(path)) return {};
    std::error_code ec;
    // Here the order of the list decides, not the file names: with ".ogg" before ".wav", an
    // existing .ogg file wins. The extension is appended to the path as text, so a dot already in
    // the name is kept.
    for (auto& ext : extensions) {
        fs::path p = fs::path(Root()) / (path + ext);
        if (fs::is_regular_file(p, ec)) return p.string();
    }
    return {};
}

std::string Resources::Root() {
    auto* e = Engine::Current();
    // With no current engine the folder is relative to the working directory.
    return e ? (fs::path(e->Info().appFolder) / "Resources").string() : std::string("Resources");
}

std::shared_ptr<TextAsset> Resources::LoadText(const std::string& path) {
    // The skipped extensions belong to the other loaders, so a "logo.png" beside "logo.txt" does
    // not hide the text.
    fs::path f = LocateFile(path, {}, {".prefab", ".wav", ".png"});
    std::vector<uint8_t> bytes;
    if (f.empty() || !ReadAll(f, bytes)) return nullptr;
    return std::make_shared<TextAsset>(fs::path(path).filename().string(), std::move(bytes));
}

GameObject* Resources::LoadTemplate(const std::string& path) {
    auto& cache = TemplateCache();
    if (auto it = cache.find(path); it != cache.end()) {
        if (auto* go = it->second.Get()) return go;
        // The cached object is gone, so the entry is dropped and the file is read again below.
        cache.erase(it);
    }
    fs::path f = LocateFile(path, {".prefab"}, {});
    if (f.empty()) return nullptr;
    // A template may name others; one that names itself (directly or not) is not read again.
    static std::set<std::string> loading;
    if (loading.count(path)) {
        Debug::LogWarning("Resources: template " + path + " refers to itself");
        return nullptr;
    }
    loading.insert(path);
    // Takes the path out of the loading set on every way out, including the early returns. Left
    // behind, it would make later loads of this template look like a self-reference.
    struct Done {
        const std::string& path;
        ~Done() { loading.erase(path); }
    } done{path};
    std::ifstream in(f);
    nlohmann::json j;
    try {
        j = nlohmann::json::parse(in);
    } catch (const std::exception& ex) {
        Debug::LogError("Resources: template " + path + " is malformed: " + ex.what());
        return nullptr;
    }
    std::string error;
    GameObject* go = Templates::FromJson(j, fs::path(path).filename().string(), &error);
    if (!go) {
        Debug::LogError("Resources: " + error);
        return nullptr;
    }
    // Stored only after success, so a failed template is tried again at the next request.
    cache[path] = go;
    return go;
}

std::shared_ptr<AudioClip> Resources::LoadAudio(const std::string& path) {
    fs::path f = LocateFile(path, {".wav"}, {});
    std::vector<uint8_t> bytes;
    if (f.empty() || !ReadAll(f, bytes)) return nullptr;
    std::string error;
    auto clip = AudioClip::FromBytes(fs::path(path).filename().string(), bytes, &error);
    if (!clip) Debug::LogError("Resources: audio " + path + ": " + error);
    return clip;
}

std::shared_ptr<Texture2D> Resources::LoadTexture(const std::string& path) {
    fs::path f = LocateFile(path, {".png"}, {});
    std::vector<uint8_t> bytes;
    if (f.empty() || !ReadAll(f, bytes)) return nullptr;
    std::string error;
    auto tex = Texture2D::FromBytes(fs::path(path).filename().string(), bytes, &error);
    if (!tex) Debug::LogError("Resources: texture " + path + ": " + error);
    return tex;
}

std::vector<std::string> Resources::List(const std::string& folder, const std::string& extension) {
    std::vector<std::string> out;
    if (!folder.empty() && !SafePath(folder)) return out;
    std::error_code ec;
    fs::path dir = fs::path(Root()) / folder;
    // A folder that can't be opened sets ec and yields no entries, so the result is an empty list.
    // For folder "sfx", the file "hit.wav" is listed as "sfx/hit", a path the loaders accept; an
    // empty folder lists the root itself.
    for (auto& entry : fs::directory_iterator(dir, ec))
        if (entry.is_regular_file() && entry.path().extension() == extension)
            out.push_back((fs::path(folder) / entry.path().stem()).string());
    std::sort(out.begin(), out.end());
    return out;
}

void Resources::UnloadUnusedAssets() {}

// The next LoadTemplate for any path reads its file again and builds a new object.
void Resources::ClearCache() { TemplateCache().clear(); }

}  // namespace engine
