#pragma once
// Assets that templates and scenes name, found by type.
//
// In a template or scene an asset-valued field (a std::shared_ptr<T> of a registered asset type,
// or a list of them) holds one of
//     {"asset": "Materials/glow"}                          a built-in resource: Resources/<path>.<ext>
//     {"bundle": "ui.hd", "asset": "Assets/UI/glow.mat"}   an asset of a loaded bundle, by path or name
//     null                                                 none
// A field holding an asset by value (an AnimationCurve) takes the same reference, or the value
// written out. A reference to an object template ({"asset": ...} in a Handle<GameObject> or
// component field) names a ".prefab" resource or a bundle's template the same way.
//
// Built-in asset types and their resource files:
//     Texture2D, Texture   .png
//     Sprite               .sprite {"texture": ref, "rect": [x, y, w, h], "pivot": [0.5, 0.5],
//                                   "pixelsPerUnit": 100}, or a .png taken whole
//     Material             .mat    {"shader": "Unlit/Texture", "renderQueue": 2000,
//                                   "floats": {...}, "colors": {...}, "vectors": {...},
//                                   "textures": {"_MainTex": ref}}
//     AudioClip            .wav
//     AnimationCurve       .curve  {"keys": [{"time": 0, "value": 0, "inTangent": 0, "outTangent": 0}]}
//     TextAsset            any other file
// References inside an asset file (a material's textures, a sprite's texture) take the same
// forms; one without "bundle" is a resource.
//
// A new asset type plugs in with Register<T> (see AssetLoader); from then on fields of
// std::shared_ptr<T> read references, copy by reference and write their reference back.
// Assets are shared: a path resolves to the same object for as long as anything holds it.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <typeindex>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/TypeName.h"

namespace engine {

class AssetBundle;

struct AssetRef {
    std::string bundle;  // empty: a built-in resource
    std::string path;
    // "Resources/<path>" or "<bundle>:<path>", for messages.
    std::string ToString() const;
    nlohmann::json ToJson() const;
    // False with the reason for anything but the shapes above (null is not a reference).
    static bool Parse(const nlohmann::json& j, AssetRef& out, std::string* error);
};

// One asset file as found for a reference.
struct AssetFile {
    AssetRef ref;
    std::string name;       // the file name without its extension
    std::string extension;  // with its dot (".mat"), as the file has it
    std::vector<uint8_t> bytes;
};

template <class T> struct AssetLoader {
    // Resource files tried for a path, in this order; empty takes a file of any extension.
    std::vector<std::string> extensions;
    // Reads one file into an asset; null with `error` set when the bytes are not one.
    std::function<std::shared_ptr<T>(const AssetFile& file, std::string* error)> decode;
    // Optional: takes the asset from a bundle that decodes this type itself, so that a template
    // and a script loading the same asset share one object. Without it the entry's bytes are decoded.
    std::function<std::shared_ptr<T>(AssetBundle& bundle, const std::string& path, std::string* error)> fromBundle;
};

class AssetResolver {
public:
    template <class T> static void Register(AssetLoader<T> loader) {
        Slot<T>() = [l = std::move(loader)](const AssetRef& ref, std::string* error) -> std::shared_ptr<T> {
            auto found = Lookup(typeid(T), ref, l.extensions, bool(l.fromBundle), error,
                                [&](const AssetFile& file, AssetBundle* bundle) -> std::shared_ptr<void> {
                                    if (bundle) return l.fromBundle(*bundle, ref.path, error);
                                    return l.decode(file, error);
                                });
            return std::static_pointer_cast<T>(found);
        };
    }
    // Fields of a base type take the assets of a derived one (std::shared_ptr<Texture> holds Texture2D).
    template <class Base, class Derived> static void RegisterBase() {
        static_assert(std::is_base_of_v<Base, Derived>);
        Slot<Base>() = [](const AssetRef& ref, std::string* error) -> std::shared_ptr<Base> {
            return Load<Derived>(ref, error);
        };
    }
    template <class T> static bool Registered() {
        EnsureBuiltins();
        return bool(Slot<T>());
    }
    // Null with `error` set when T is not an asset type or nothing is found.
    template <class T> static std::shared_ptr<T> Load(const AssetRef& ref, std::string* error) {
        EnsureBuiltins();
        auto& load = Slot<T>();
        if (!load) {
            if (error) *error = std::string(TypeNameOf<T>()) + " is not an asset type";
            return nullptr;
        }
        return load(ref, error);
    }
    // The reference an asset was loaded by; none for an asset made at run time.
    static std::optional<AssetRef> RefOf(const void* asset);

    // Finds a loaded bundle by the name a reference gives. By default: a bundle opened by
    // AssetBundle::LoadFromFile and not unloaded, by its index name or file name. Null restores that.
    using BundleLookup = std::function<std::shared_ptr<AssetBundle>(const std::string& name)>;
    static void SetBundleLookup(BundleLookup lookup);
    static std::shared_ptr<AssetBundle> FindBundle(const std::string& name);
    // Forgets every asset found so far (they stay alive while held).
    static void ClearCache();
    // Entries in the resolver's tables, live or not yet swept (tests).
    static size_t CachedCount();

private:
    template <class T> static std::function<std::shared_ptr<T>(const AssetRef&, std::string*)>& Slot() {
        static std::function<std::shared_ptr<T>(const AssetRef&, std::string*)> slot;
        return slot;
    }
    // Finds the file for ref and decodes it, through the cache of live assets. With
    // `bundleDecodes`, a bundle asset goes to `decode` as the bundle (file bytes left empty).
    static std::shared_ptr<void> Lookup(std::type_index type, const AssetRef& ref,
                                        const std::vector<std::string>& extensions, bool bundleDecodes,
                                        std::string* error,
                                        const std::function<std::shared_ptr<void>(const AssetFile&, AssetBundle*)>& decode);
    static void EnsureBuiltins();
};

}  // namespace engine
