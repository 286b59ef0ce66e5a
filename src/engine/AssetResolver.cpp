/*
 * Turns asset references into shared objects, decoding a file only when no live copy is known.
 * Load picks the loader registered for the type, which calls Lookup to find the resource file or
 * bundle entry, try the cache, decode and record the result. Decoders load the textures they refer
 * to through the same path, so Lookup can be entered again while it is decoding. The cache, the
 * table from objects back to references and the bundle lookup hook live in one static State.
 */
#include "engine/AssetResolver.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <unordered_map>

#include "engine/AnimationCurve.h"
#include "engine/AssetBundle.h"
#include "engine/AudioClip.h"
#include "engine/FieldCodec.h"
#include "engine/Material.h"
#include "engine/Resources.h"
#include "engine/Sprite.h"
#include "engine/Templates.h"
#include "engine/Texture2D.h"

namespace fs = std::filesystem;

namespace engine {
namespace {

// Holds weak pointers only, so the cache never keeps an asset or its bundle alive. For a resource
// the bundle is empty and locks to null.
struct Cached {
    std::weak_ptr<void> asset;
    std::weak_ptr<AssetBundle> bundle;  // the bundle it came from, which must still be the one loaded
};

// byKey finds an asset by type and location; refs goes the other way, from an object's address to
// the reference it was loaded by. keptAfterSweep is the size of both tables together after the
// last sweep.
struct State {
    std::map<std::string, Cached> byKey;
    std::unordered_map<const void*, std::pair<std::weak_ptr<void>, AssetRef>> refs;
    AssetResolver::BundleLookup lookup;
    size_t keptAfterSweep = 0;
};

// The entries of assets that died stay until swept (and each keeps its asset's control block):
// sweeping whenever the tables have doubled since the last sweep keeps a long run that loads
// and drops assets from growing them for ever, at a constant cost per load.
void SweepIfGrown(State& s) {
    // With nothing kept, the first sweep comes at 64 entries; if 50 survive it, the next comes at
    // 2 * 50 + 64 = 164. The 64 stops small tables from being swept on nearly every load.
    if (s.byKey.size() + s.refs.size() < 2 * s.keptAfterSweep + 64) return;
    std::erase_if(s.byKey, [](const auto& e) { return e.second.asset.expired(); });
    std::erase_if(s.refs, [](const auto& e) { return e.second.first.expired(); });
    s.keptAfterSweep = s.byKey.size() + s.refs.size();
}
State& S() {
    static State s;
    return s;
}

// The file name without its folder and last extension.
std::string NameOf(const std::string& path) {
    auto slash = path.find_last_of('/');
    std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
    auto dot = file.find_last_of('.');
    // A leading dot does not start an extension: ".mat" stays whole, while "UI/glow.hd.mat" gives
    // "glow.hd".
    return dot == std::string::npos || dot == 0 ? file : file.substr(0, dot);
}

// Lower case, so that a file ending in ".PNG" still matches the ".png" test in DecodeSprite.
std::string ExtensionOf(const std::string& path) {
    std::string ext = fs::path(path).extension().string();
    for (auto& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
    return ext;
}

// The JSON of an asset file; TemplateError names the file.
nlohmann::json ParseJson(const AssetFile& file) {
    // The last argument turns the parser's exceptions off; bad input comes back as a discarded
    // value, and the error thrown here can name the file.
    auto j = nlohmann::json::parse(file.bytes.begin(), file.bytes.end(), nullptr, false);
    if (j.is_discarded() || !j.is_object()) throw TemplateError(file.ref.ToString() + " is not a JSON object");
    return j;
}

// Loads an asset referred to inside another asset's file, through the same cache, so two materials
// naming one texture share it. Like the decoders below, it counts on ctx.Fail not returning: the
// failure leaves as an exception and DecodeJson turns it into the error text.
template <class T> std::shared_ptr<T> Nested(const nlohmann::json& j, FieldContext& ctx, const std::string& key) {
    AssetRef ref;
    std::string why;
    if (!AssetRef::Parse(j, ref, &why)) ctx.Fail(key, why);
    auto a = AssetResolver::Load<T>(ref, &why);
    if (!a) ctx.Fail(key, why);
    return a;
}

// Reads an asset file with the field codecs, turning their failure into the loader's error.
template <class T, class F> std::shared_ptr<T> DecodeJson(const AssetFile& file, std::string* error, F read) {
    try {
        nlohmann::json j = ParseJson(file);
        FieldContext ctx(file.ref.ToString());
        return read(j, ctx);
    } catch (const std::exception& e) {
        if (error) *error = e.what();
        return nullptr;
    }
}

// Makes a misspelt key an error instead of a setting silently ignored. A decoder that learns a new
// key must add it to the list it passes here.
void CheckKeys(const nlohmann::json& j, FieldContext& ctx, std::initializer_list<const char*> known) {
    for (auto it = j.begin(); it != j.end(); ++it)
        if (std::none_of(known.begin(), known.end(), [&](const char* k) { return it.key() == k; }))
            ctx.Fail(it.key(), "no such key");
}

std::shared_ptr<Material> DecodeMaterial(const AssetFile& file, std::string* error) {
    return DecodeJson<Material>(file, error, [&](const nlohmann::json& j, FieldContext& ctx) {
        CheckKeys(j, ctx, {"shader", "name", "renderQueue", "floats", "colors", "vectors", "textures"});
        std::string shader;
        if (!j.contains("shader")) ctx.Fail("shader", "a material names its shader");
        FieldCodec<std::string>::Read(shader, j["shader"], ctx, "shader");
        auto m = std::make_shared<Material>(shader);
        // The file name stands unless the JSON gives a name of its own.
        std::string name = file.name;
        if (j.contains("name")) FieldCodec<std::string>::Read(name, j["name"], ctx, "name");
        m->SetName(name);
        if (j.contains("renderQueue")) FieldCodec<int>::Read(m->renderQueue, j["renderQueue"], ctx, "renderQueue");
        // Walks one optional section and gives each setter the place to name in errors: "_Tint"
        // under "colors" is reported as "colors._Tint".
        auto each = [&](const char* key, auto set) {
            if (!j.contains(key)) return;
            if (!j[key].is_object()) ctx.Fail(key, "object expected");
            for (auto it = j[key].begin(); it != j[key].end(); ++it) set(it.key(), it.value(), std::string(key) + "." + it.key());
        };
        each("floats", [&](const std::string& k, const nlohmann::json& v, const std::string& at) {
            float f = 0;
            FieldCodec<float>::Read(f, v, ctx, at);
            m->SetFloat(k, f);
        });
        each("colors", [&](const std::string& k, const nlohmann::json& v, const std::string& at) {
            Color c;
            FieldCodec<Color>::Read(c, v, ctx, at);
            m->SetColor(k, c);
        });
        each("vectors", [&](const std::string& k, const nlohmann::json& v, const std::string& at) {
            Vector4 c;
            FieldCodec<Vector4>::Read(c, v, ctx, at);
            m->SetVector(k, c);
        });
        each("textures", [&](const std::string& k, const nlohmann::json& v, const std::string& at) {
            // A null entry sets the property to no texture; anything else must be a reference that
            // loads.
            m->SetTexture(k, v.is_null() ? nullptr : Nested<Texture>(v, ctx, at));
        });
        return m;
    });
}

std::shared_ptr<Sprite> DecodeSprite(const AssetFile& file, std::string* error) {
    if (file.extension == ".png") {
        // A picture taken whole, pivot in its centre.
        auto tex = AssetResolver::Load<Texture2D>(file.ref, error);
        if (!tex) return nullptr;
        auto s = std::make_shared<Sprite>(tex, Rect(0, 0, float(tex->GetWidth()), float(tex->GetHeight())),
                                          Vector2(0.5f, 0.5f));
        s->SetName(file.name);
        return s;
    }
    return DecodeJson<Sprite>(file, error, [&](const nlohmann::json& j, FieldContext& ctx) {
        CheckKeys(j, ctx, {"texture", "rect", "pivot", "pixelsPerUnit"});
        if (!j.contains("texture")) ctx.Fail("texture", "a sprite names its texture");
        auto tex = Nested<Texture2D>(j["texture"], ctx, "texture");
        // The defaults need the texture's size, so it is loaded first: a 64 by 32 picture without
        // "rect" gives (0, 0, 64, 32).
        Rect rect(0, 0, float(tex->GetWidth()), float(tex->GetHeight()));
        Vector2 pivot(0.5f, 0.5f);
        float ppu = 100.0f;
        if (j.contains("rect")) FieldCodec<Rect>::Read(rect, j["rect"], ctx, "rect");
        if (j.contains("pivot")) FieldCodec<Vector2>::Read(pivot, j["pivot"], ctx, "pivot");
        if (j.contains("pixelsPerUnit")) FieldCodec<float>::Read(ppu, j["pixelsPerUnit"], ctx, "pixelsPerUnit");
        auto s = std::make_shared<Sprite>(tex, rect, pivot, ppu);
        s->SetName(file.name);
        return s;
    });
}

std::shared_ptr<AnimationCurve> DecodeCurve(const AssetFile& file, std::string* error) {
    return DecodeJson<AnimationCurve>(file, error, [&](const nlohmann::json& j, FieldContext& ctx) {
        auto c = std::make_shared<AnimationCurve>();
        detail::ReadMembers<AnimationCurve>(*c, j, ctx, "").Run();
        return c;
    });
}

// Runs inside the initialiser of the static in EnsureBuiltins, so it must not call Load or
// Registered directly: both would enter EnsureBuiltins again before that initialiser has finished.
// The loaders may, since they run later.
void RegisterBuiltins() {
    AssetResolver::Register<Texture2D>({
        .extensions = {".png"},
        .decode = [](const AssetFile& f, std::string* error) { return Texture2D::FromBytes(f.name, f.bytes, error); },
        .fromBundle = [](AssetBundle& b, const std::string& path, std::string* error) {
            auto t = b.LoadAsset<Texture2D>(path);
            if (!t && error) *error = "bundle " + b.GetName() + " has no texture " + path;
            return t;
        },
    });
    // Forwards to the Texture2D loader, so a picture asked for as either type is cached once,
    // under the Texture2D key.
    AssetResolver::RegisterBase<Texture, Texture2D>();
    AssetResolver::Register<AudioClip>({
        .extensions = {".wav"},
        .decode = [](const AssetFile& f, std::string* error) { return AudioClip::FromBytes(f.name, f.bytes, error); },
        .fromBundle = [](AssetBundle& b, const std::string& path, std::string* error) {
            auto c = b.LoadAsset<AudioClip>(path);
            if (!c && error) *error = "bundle " + b.GetName() + " has no audio clip " + path;
            return c;
        },
    });
    // ".sprite" comes first, so a description next to a picture of the same name wins over the
    // picture taken whole.
    AssetResolver::Register<Sprite>({.extensions = {".sprite", ".png"}, .decode = &DecodeSprite, .fromBundle = {}});
    AssetResolver::Register<Material>({.extensions = {".mat"}, .decode = &DecodeMaterial, .fromBundle = {}});
    AssetResolver::Register<AnimationCurve>({.extensions = {".curve"}, .decode = &DecodeCurve, .fromBundle = {}});
    AssetResolver::Register<TextAsset>({
        .extensions = {},
        .decode = [](const AssetFile& f, std::string*) { return std::make_shared<TextAsset>(f.name, f.bytes); },
        .fromBundle = [](AssetBundle& b, const std::string& path, std::string* error) {
            auto t = b.LoadAsset<TextAsset>(path);
            if (!t && error) *error = "bundle " + b.GetName() + " has no text asset " + path;
            return t;
        },
    });
}

}  // namespace

std::string AssetRef::ToString() const { return bundle.empty() ? "Resources/" + path : bundle + ":" + path; }

nlohmann::json AssetRef::ToJson() const {
    nlohmann::json j = nlohmann::json::object();
    // Left out for a resource, because Parse rejects a "bundle" key with an empty name.
    if (!bundle.empty()) j["bundle"] = bundle;
    j["asset"] = path;
    return j;
}

// `out` is filled before the last checks, so after a false return it may hold a rejected
// reference; use it only on true.
bool AssetRef::Parse(const nlohmann::json& j, AssetRef& out, std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        return false;
    };
    const char* shape = "an asset reference is {\"asset\": path} or {\"bundle\": name, \"asset\": path}";
    if (!j.is_object() || !j.contains("asset")) return fail(std::string(shape) + ", got " + detail::Brief(j));
    for (auto it = j.begin(); it != j.end(); ++it)
        if (it.key() != "asset" && it.key() != "bundle") return fail(std::string(shape) + ", got key '" + it.key() + "'");
    if (!j["asset"].is_string() || (j.contains("bundle") && !j["bundle"].is_string())) return fail(shape);
    out.path = j["asset"].get<std::string>();
    out.bundle = j.contains("bundle") ? j["bundle"].get<std::string>() : std::string();
    if (out.path.empty()) return fail("an asset reference names an asset");
    // An empty bundle means a resource everywhere else, so an explicit empty name would otherwise
    // turn into a resource reference.
    if (j.contains("bundle") && out.bundle.empty()) return fail("an asset reference names its bundle");
    // Only resource paths are turned into files on disk; a bundle path is looked up among the
    // bundle's entries.
    if (out.bundle.empty() && !Resources::IsConfinedPath(out.path))
        return fail("resource path '" + out.path + "' leaves the Resources folder");
    return true;
}

std::optional<AssetRef> AssetResolver::RefOf(const void* asset) {
    auto& refs = S().refs;
    auto it = refs.find(asset);
    if (it == refs.end()) return std::nullopt;
    // A new object can get the address of one that died. The old entry's weak pointer no longer
    // locks then, so the new object is not given the old reference.
    auto alive = it->second.first.lock();
    if (!alive || alive.get() != asset) return std::nullopt;
    return it->second.second;
}

void AssetResolver::SetBundleLookup(BundleLookup lookup) { S().lookup = std::move(lookup); }

std::shared_ptr<AssetBundle> AssetResolver::FindBundle(const std::string& name) {
    auto& s = S();
    // A lookup that has been set replaces the default search entirely; an unloaded bundle counts
    // as not found from either.
    auto b = s.lookup ? s.lookup(name) : AssetBundle::FindLoaded(name);
    return b && !b->IsUnloaded() ? b : nullptr;
}

// An asset still held afterwards has no reference in RefOf, and loading its path again makes a
// second object unless its bundle hands back the first.
void AssetResolver::ClearCache() {
    S().byKey.clear();
    S().refs.clear();
    S().keptAfterSweep = 0;
}

// A newly loaded asset usually counts twice, once in each table.
size_t AssetResolver::CachedCount() { return S().byKey.size() + S().refs.size(); }

void AssetResolver::EnsureBuiltins() {
    // The static's initialiser runs once, on the first Load or Registered. It overwrites the slots
    // of the built-in types, so a replacement loader for one of them must be registered after
    // that.
    static const bool done = (RegisterBuiltins(), true);
    (void)done;
}

std::shared_ptr<void> AssetResolver::Lookup(
    std::type_index type, const AssetRef& ref, const std::vector<std::string>& extensions, bool bundleDecodes,
    std::string* error, const std::function<std::shared_ptr<void>(const AssetFile&, AssetBundle*)>& decode) {
    auto& s = S();
    auto fail = [&](const std::string& why) -> std::shared_ptr<void> {
        if (error) *error = why;
        return nullptr;
    };
    AssetFile file;
    file.ref = ref;
    std::shared_ptr<AssetBundle> bundle;
    // The type is part of the key because one file can be loaded as several: a .png gives both a
    // Texture2D and a Sprite.
    std::string key = std::string(type.name()) + '\n';
    std::string path;
    if (ref.bundle.empty()) {
        // The key uses the path found, not the one asked for, so references that lead to the same
        // path share one object. The search runs even when the asset is cached.
        path = Resources::FindFile(ref.path, extensions);
        if (path.empty()) return fail("asset " + ref.ToString() + " not found");
        key += path;
        file.extension = ExtensionOf(path);
    } else {
        bundle = FindBundle(ref.bundle);
        if (!bundle) return fail("bundle '" + ref.bundle + "' of asset " + ref.ToString() + " is not loaded");
        if (!bundle->Contains(ref.path)) return fail("asset " + ref.ToString() + " not found");
        // Folded for the key only, so "UI/Glow.mat" and "ui/glow.mat" share one cache entry.
        std::string lower = ref.path;
        for (auto& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
        key += ref.bundle + ':' + lower;
        file.extension = ExtensionOf(ref.path);
    }
    if (auto it = s.byKey.find(key); it != s.byKey.end()) {
        auto alive = it->second.asset.lock();
        // A bundle unloaded and opened again under the same name is another object, so an asset
        // still alive from the old one is not handed out; it is decoded afresh. For resources both
        // sides are null and compare equal.
        if (alive && it->second.bundle.lock() == bundle) return alive;
        s.byKey.erase(it);
    }
    file.name = NameOf(ref.path);
    std::shared_ptr<void> asset;
    if (bundle && bundleDecodes) {
        asset = decode(file, bundle.get());
    } else {
        std::string why;
        bool read = false;
        if (bundle) {
            read = bundle->ReadEntry(ref.path, file.bytes, &why);
        } else {
            std::ifstream in(path, std::ios::binary);
            read = bool(in);
            if (read) file.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            else why = "cannot read " + ref.ToString();
        }
        if (!read) return fail(why);
        // The null bundle tells the function made by Register to decode the bytes rather than ask
        // a bundle.
        asset = decode(file, nullptr);
    }
    if (!asset) {
        // rfind with position 0 tests only the start of the text. "Resources/glow is not a JSON
        // object" stays as it is, while an empty error becomes "Resources/glow: cannot be read".
        if (error && error->rfind(ref.ToString(), 0) != 0)
            *error = ref.ToString() + ": " + (error->empty() ? std::string("cannot be read") : *error);
        return nullptr;
    }
    // Decoding may have loaded nested assets and changed both tables, so nothing found in them
    // earlier is reused here. Sweeping before the insert leaves the new entries out of the count.
    SweepIfGrown(s);
    s.byKey[key] = {asset, bundle};
    // If a later decode yields the same object, its reference replaces this one.
    s.refs[asset.get()] = {asset, ref};
    return asset;
}

}  // namespace engine
