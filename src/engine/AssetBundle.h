#pragma once
// Content bundles: a zip archive of assets by path with an index entry naming each asset's
// type. Bundles come from files only; the download cache (BundleCache.h) fetches them.
//
// Index entry "__bundle_index.json":
//     {"format": 1, "name": "ui.hd", "assets": [{"path": "Assets/UI/main.prefab", "type": "GameObject"}]}
// Asset types: "TextAsset" (bytes), "GameObject" (template JSON), "Scene" (scene JSON),
// "AudioClip" (WAV), "Texture2D" (PNG), "AssetBundleManifest" (manifest JSON).
#include <cstdint>
#include <memory>
#include <memory_resource>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/AsyncOperation.h"
#include "engine/Object.h"

namespace engine {

class GameObject;
class TextAsset;
class AudioClip;
class Texture2D;
class AssetBundleManifest;
class BundleArchive;

enum class AssetType { Any, TextAsset, GameObject, Scene, AudioClip, Texture2D, AssetBundleManifest };

const char* AssetTypeName(AssetType type);
std::optional<AssetType> ParseAssetType(const std::string& name);

inline constexpr const char* kBundleIndexEntry = "__bundle_index.json";

// One asset taken from a bundle: the member matching `type` is set (a scene's JSON is `text`).
struct Asset {
    std::string path;
    std::string name;  // file name without its last extension
    AssetType type = AssetType::Any;
    std::shared_ptr<TextAsset> text;
    Handle<GameObject> gameObject;
    std::shared_ptr<AudioClip> audioClip;
    std::shared_ptr<Texture2D> texture;
    std::shared_ptr<AssetBundleManifest> manifest;
};

template <class T> struct AssetTraits;
template <> struct AssetTraits<TextAsset> {
    static constexpr AssetType type = AssetType::TextAsset;
    static std::shared_ptr<TextAsset> From(const Asset* a) { return a ? a->text : nullptr; }
};
template <> struct AssetTraits<GameObject> {
    static constexpr AssetType type = AssetType::GameObject;
    static GameObject* From(const Asset* a) { return a ? a->gameObject.Get() : nullptr; }
};
template <> struct AssetTraits<AudioClip> {
    static constexpr AssetType type = AssetType::AudioClip;
    static std::shared_ptr<AudioClip> From(const Asset* a) { return a ? a->audioClip : nullptr; }
};
template <> struct AssetTraits<Texture2D> {
    static constexpr AssetType type = AssetType::Texture2D;
    static std::shared_ptr<Texture2D> From(const Asset* a) { return a ? a->texture : nullptr; }
};
template <> struct AssetTraits<AssetBundleManifest> {
    static constexpr AssetType type = AssetType::AssetBundleManifest;
    static std::shared_ptr<AssetBundleManifest> From(const Asset* a) { return a ? a->manifest : nullptr; }
};

class AssetBundle;

// An asset load that finishes on a later frame; tracked by the engine when one runs.
class AssetBundleRequest : public AsyncOperation {
public:
    AssetBundleRequest(std::shared_ptr<AssetBundle> bundle, std::string path, AssetType type, bool all);
    bool Tick() override;
    const std::shared_ptr<Asset>& asset() const { return asset_; }
    const std::vector<std::shared_ptr<Asset>>& allAssets() const { return all_; }
    // Runs the load now (benchmarks and code without a frame loop).
    void Finish();

private:
    std::shared_ptr<AssetBundle> bundle_;
    std::string path_;
    AssetType type_;
    bool wantAll_;
    std::shared_ptr<Asset> asset_;
    std::vector<std::shared_ptr<Asset>> all_;
};

class AssetBundle : public std::enable_shared_from_this<AssetBundle> {
public:
    ~AssetBundle();
    AssetBundle(const AssetBundle&) = delete;
    AssetBundle& operator=(const AssetBundle&) = delete;

    // Opens a bundle file. A missing, truncated, corrupt or non-bundle file gives nullptr and
    // the reason; a missing file's reason contains "open file".
    static std::shared_ptr<AssetBundle> LoadFromFile(const std::string& path, std::string* error = nullptr);
    // A bundle opened here and not unloaded, by its index name or else its file name; none when
    // no such bundle is open.
    static std::shared_ptr<AssetBundle> FindLoaded(const std::string& name);
    // Reads every entry through its checksum: a damaged archive is found before it is trusted.
    static bool VerifyFile(const std::string& path, std::string* error);

    const std::string& GetName() const { return name_; }
    const std::string& GetFilePath() const { return filePath_; }
    bool IsUnloaded() const { return archive_ == nullptr; }

    // Matches a full asset path or an asset name, both without regard to letter case.
    bool Contains(const std::string& path) const;
    std::vector<std::string> GetAllAssetNames() const;
    std::vector<std::string> GetAllScenePaths() const;
    // The asset of that path and type (Any: whatever type it is); none when the bundle lacks
    // it, holds it under another type or cannot decode it (logged). Repeated loads give the
    // same object.
    std::shared_ptr<Asset> LoadAsset(const std::string& path, AssetType type = AssetType::Any);
    template <class T> auto LoadAsset(const std::string& path) {
        return AssetTraits<T>::From(LoadAsset(path, AssetTraits<T>::type).get());
    }
    std::vector<std::shared_ptr<Asset>> LoadAllAssets(AssetType type = AssetType::Any);
    std::shared_ptr<AssetBundleRequest> LoadAssetAsync(const std::string& path, AssetType type = AssetType::Any);
    std::shared_ptr<AssetBundleRequest> LoadAllAssetsAsync(AssetType type = AssetType::Any);
    // Closes the archive; with `unloadAllLoadedObjects` the templates taken from it are
    // destroyed as well and the assets are dropped from the bundle.
    void Unload(bool unloadAllLoadedObjects);
    // Raw bytes of an entry, for callers that decode themselves.
    bool ReadEntry(const std::string& path, std::vector<uint8_t>& out, std::string* error) const;

    template <class V> static void Describe(V& v) {
        v.Property("name", &AssetBundle::GetName, nullptr);
        v.Method("Contains", &AssetBundle::Contains);
        v.Method("GetAllAssetNames", &AssetBundle::GetAllAssetNames);
        v.Method("GetAllScenePaths", &AssetBundle::GetAllScenePaths);
        v.Method("Unload", &AssetBundle::Unload);
    }

private:
    AssetBundle();
    // Paths and names are views of the archive's own directory, valid while it is open: the
    // index is read once and no name is copied per asset.
    struct Entry {
        std::string_view path;
        std::string_view name;  // file name without its last extension, inside `path`
        AssetType type;
        uint32_t archiveIndex;
    };
    static constexpr uint32_t kNone = UINT32_MAX;
    // Keys compared without regard to ASCII letter case.
    struct FoldedHash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const noexcept;
    };
    struct FoldedEqual {
        using is_transparent = void;
        bool operator()(std::string_view a, std::string_view b) const noexcept;
    };
    // Nodes come from the bundle's own arena: a thousand assets cost no thousand allocations.
    using Index = std::pmr::unordered_map<std::string_view, uint32_t, FoldedHash, FoldedEqual>;
    friend struct BundleIndexReader;

    const Entry* Find(std::string_view path, AssetType type) const;
    std::shared_ptr<Asset> Decode(const Entry& e);
    std::shared_ptr<Asset> LoadEntry(size_t index);
    void RegisterScenes();

    std::string name_;
    std::string filePath_;
    std::unique_ptr<BundleArchive> archive_;
    // The name lookup is built on the first search by name: most loads name the full path.
    void IndexNames() const;

    std::vector<Entry> entries_;
    std::pmr::monotonic_buffer_resource arena_;
    Index byPath_{&arena_};          // path -> entry
    mutable Index byName_{&arena_};  // name -> first entry of that name
    mutable std::vector<uint32_t> nextSameName_;  // by entry: the next of its name, or kNone
    mutable bool namesIndexed_ = false;
    std::vector<std::shared_ptr<Asset>> loaded_;  // by entry
    std::vector<Handle<GameObject>> templates_;
    int sceneSource_ = 0;
};

}  // namespace engine
