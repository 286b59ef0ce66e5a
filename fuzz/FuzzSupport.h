#pragma once
// What the fuzz targets share: one quiet engine for the whole process, a component with a field
// of every kind the template reader knows, a scratch file for inputs that must be files, and a
// sweep that destroys whatever an input left behind.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/AnimationCurve.h"
#include "engine/AssetBundle.h"
#include "engine/AssetResolver.h"
#include "engine/AudioClip.h"
#include "engine/BuiltinTypes.h"
#include "engine/ComponentRegistry.h"
#include "engine/Component.h"
#include "engine/Debug.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Material.h"
#include "engine/Math.h"
#include "engine/Resources.h"
#include "engine/SceneManager.h"
#include "engine/Sprite.h"
#include "engine/Texture2D.h"
#include "engine/Transform.h"

namespace fuzzsupport {

namespace fs = std::filesystem;

enum class Mode { Dev = 0, Alpha = 1, Dis = 2 };

struct Inner {
    int level = 0;
    std::string tag;
    template <class V> static void Describe(V& v) {
        v.Field("level", &Inner::level);
        v.Field("tag", &Inner::tag);
    }
};

// Every field kind: numbers, text, vectors, rotations, colours, enums, lists, nested records,
// references into the tree and assets by reference. Only engine-only types are registered beside
// it: no component that could reach the network or start Lua.
struct FuzzProbe : engine::MonoBehaviour {
    int count = 0;
    float speed = 0;
    double weight = 0;
    bool flag = false;
    int64_t big = 0;
    uint8_t small = 0;
    std::string label;
    engine::Vector2 v2;
    engine::Vector3 v3;
    engine::Vector4 v4;
    engine::Rect rect;
    engine::Quaternion turn;
    engine::Color tint;
    engine::Color32 tint32;
    Mode mode = Mode::Dev;
    std::vector<int> list;
    std::vector<std::string> names;
    std::vector<engine::Handle<engine::GameObject>> targets;
    Inner inner;
    engine::Handle<engine::GameObject> target;
    engine::Handle<FuzzProbe> buddy;
    std::shared_ptr<engine::TextAsset> text;
    std::shared_ptr<engine::Texture2D> picture;
    std::shared_ptr<engine::Sprite> sprite;
    std::shared_ptr<engine::Material> material;
    std::shared_ptr<engine::AudioClip> sound;
    std::vector<std::shared_ptr<engine::Material>> materials;
    engine::AnimationCurve curve;

    template <class V> static void Describe(V& v) {
        v.template Base<engine::MonoBehaviour>();
        v.Field("count", &FuzzProbe::count);
        v.Field("speed", &FuzzProbe::speed);
        v.Field("weight", &FuzzProbe::weight);
        v.Field("flag", &FuzzProbe::flag);
        v.Field("big", &FuzzProbe::big);
        v.Field("small", &FuzzProbe::small);
        v.Field("label", &FuzzProbe::label);
        v.Field("v2", &FuzzProbe::v2);
        v.Field("v3", &FuzzProbe::v3);
        v.Field("v4", &FuzzProbe::v4);
        v.Field("rect", &FuzzProbe::rect);
        v.Field("turn", &FuzzProbe::turn);
        v.Field("tint", &FuzzProbe::tint);
        v.Field("tint32", &FuzzProbe::tint32);
        v.Field("mode", &FuzzProbe::mode);
        v.Field("list", &FuzzProbe::list);
        v.Field("names", &FuzzProbe::names);
        v.Field("targets", &FuzzProbe::targets);
        v.Field("inner", &FuzzProbe::inner);
        v.Field("target", &FuzzProbe::target);
        v.Field("buddy", &FuzzProbe::buddy);
        v.Field("text", &FuzzProbe::text);
        v.Field("picture", &FuzzProbe::picture);
        v.Field("sprite", &FuzzProbe::sprite);
        v.Field("material", &FuzzProbe::material);
        v.Field("sound", &FuzzProbe::sound);
        v.Field("materials", &FuzzProbe::materials);
        v.Field("curve", &FuzzProbe::curve);
    }
};

// The entry path a bundle_assets input's first byte picks (its low bits; 0x80 asks for stored
// entries): the packer gives each its asset type by that path. Materials, sprites and curves
// are decoded when a template names them, so the bundle also holds kProbePrefab, which does.
inline const char* const kAssetPaths[] = {"Assets/a.txt", "Assets/a.prefab", "Assets/a.scene",
                                          "Assets/a.wav", "Assets/a.png",    "assetbundlemanifest",
                                          "Assets/a.mat", "Assets/a.sprite", "Assets/a.curve"};
inline constexpr const char* kProbePrefabPath = "Assets/probe.prefab";
inline constexpr const char* kFixedPicturePath = "Assets/fixed.png";  // what sprites and materials may name
inline constexpr const char* kProbePrefab = R"({"name": "probe", "components": [{"type": "FuzzProbe", "fields": {
    "text": {"bundle": "fuzz", "asset": "Assets/a.txt"}, "picture": {"bundle": "fuzz", "asset": "Assets/a.png"},
    "sound": {"bundle": "fuzz", "asset": "Assets/a.wav"}, "material": {"bundle": "fuzz", "asset": "Assets/a.mat"},
    "sprite": {"bundle": "fuzz", "asset": "Assets/a.sprite"}, "curve": {"bundle": "fuzz", "asset": "Assets/a.curve"},
    "target": {"bundle": "fuzz", "asset": "Assets/a.prefab"}}}]})";
inline constexpr size_t kAssetKinds = sizeof kAssetPaths / sizeof kAssetPaths[0];
inline constexpr uint8_t kStoredFlag = 0x80;

// Memory-backed where the machine has it. scripts/fuzz.sh names the folder (VQ_FUZZ_SCRATCH) so
// that it can remove what a crashed run leaves.
inline fs::path ScratchFolder() {
    static const fs::path dir = [] {
        fs::path base = fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
        const char* named = std::getenv("VQ_FUZZ_SCRATCH");
        fs::path d = named && *named ? fs::path(named) : base / ("vqfuzz-" + std::to_string(::getpid()));
        fs::create_directories(d / "app");
        fs::create_directories(d / "data");
        return d;
    }();
    return dir;
}

// The engine of this process, made once and never destroyed: what it holds stays reachable, so
// the leak check reports only what an input really lost.
inline engine::Engine& FuzzEngine() {
    static engine::Engine* eng = [] {
        // Quiet unless asked (VQ_FUZZ_ECHO=1 when replaying one input shows what it logs).
        const char* echo = std::getenv("VQ_FUZZ_ECHO");
        engine::Debug::SetEcho(echo && *echo == '1');
        engine::AppInfo info;
        info.appFolder = (ScratchFolder() / "app").string();
        info.persistentDataPath = (ScratchFolder() / "data").string();
        auto* e = new engine::Engine(info, std::make_shared<engine::ManualClock>());
        engine::RegisterBuiltinComponentTypes();
        engine::ComponentRegistry::Register<FuzzProbe>();
        std::atexit([] { std::error_code ec; fs::remove_all(ScratchFolder(), ec); });
        return e;
    }();
    return *eng;
}

// Writes an input to this process's scratch file and gives its path.
inline std::string WriteScratch(const uint8_t* data, size_t size, const std::string& name = "input") {
    std::string path = (ScratchFolder() / name).string();
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data), std::streamsize(size));
    return path;
}

inline void Frame();

// Destroys every object an input left, templates and scene objects alike, and runs a frame so
// that the engine lets go of finished operations: what stays allocated then is a leak.
inline void DestroyAll() {
    engine::Engine& e = FuzzEngine();
    std::vector<engine::GameObject*> roots;
    for (auto& go : e.Objects())
        if (engine::Object::Alive(go.get()) && !go->transform()->parent()) roots.push_back(go.get());
    for (auto* go : roots)
        if (engine::Object::Alive(go)) e.DestroyImmediate(go);
    Frame();
    // The resolver's tables are swept only as they grow; each input starts from empty ones, so
    // that an input's allocations balance and the per-input leak check stays quiet.
    engine::AssetResolver::ClearCache();
}

// One frame: Awake, Start and Update of what an input built.
inline void Frame() {
    auto& e = FuzzEngine();
    static_cast<engine::ManualClock&>(e.GetClock()).Advance(1.0 / 30);
    e.Step();
}

// Every way a loaded bundle hands out what it holds: names, each asset by path, name and type,
// all assets at once and asynchronously, raw entries, and each scene loaded live for a frame.
inline void LoadEverything(engine::AssetBundle& b) {
    using engine::AssetType;
    auto names = b.GetAllAssetNames();
    auto scenes = b.GetAllScenePaths();
    std::vector<uint8_t> bytes;
    std::string error;
    for (const auto& n : names) {
        b.Contains(n);
        b.LoadAsset(n);
        b.ReadEntry(n, bytes, &error);
        for (AssetType t : {AssetType::TextAsset, AssetType::GameObject, AssetType::AudioClip, AssetType::Texture2D,
                            AssetType::AssetBundleManifest})
            b.LoadAsset(fs::path(n).stem().string(), t);
    }
    b.LoadAllAssets();
    b.LoadAllAssetsAsync()->Finish();
    for (const auto& s : scenes) {
        try {
            engine::SceneManager::LoadSceneNow(s);
        } catch (const std::exception&) {
        }
        Frame();
    }
}

}  // namespace fuzzsupport
