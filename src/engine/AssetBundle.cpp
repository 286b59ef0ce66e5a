/*
 * Opens zip bundles, finds assets in them by path or name, and decodes them on demand.
 * LoadFromFile streams the JSON index through BundleIndexReader into entries_, builds the path
 * lookup, registers a scene source if there are scenes, and records the bundle for FindLoaded.
 * Loads then go through Find to an entry number, and LoadEntry either returns the cached asset or
 * has Decode read the archive. Entries and lookup keys are views into the open archive, so Unload
 * drops them together with it, and an empty archive_ is what marks a bundle as unloaded. Requests
 * defer the same loads to a later Tick.
 */
#include "engine/AssetBundle.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include <nlohmann/json.hpp>

#include "engine/AssetBundleManifest.h"
#include "engine/AudioClip.h"
#include "engine/BundleArchive.h"
#include "engine/Component.h"
#include "engine/Debug.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Resources.h"
#include "engine/SceneManager.h"
#include "engine/Templates.h"
#include "engine/Texture2D.h"

namespace engine {
namespace {

// Folds ASCII letters only, whatever the locale: 'A' (0x41) becomes 0x61, 'a'. Bytes of multi-byte
// UTF-8 characters pass through unchanged.
char Fold(char c) { return c >= 'A' && c <= 'Z' ? char(c | 0x20) : c; }

std::string Lower(std::string_view s) {
    std::string out(s);
    for (auto& c : out) c = Fold(c);
    return out;
}

// File name without folder and without the last extension.
std::string_view NameOf(std::string_view path) {
    auto slash = path.find_last_of('/');
    std::string_view file = slash == std::string_view::npos ? path : path.substr(slash + 1);
    // Only the last extension goes: "Assets/UI/main.prefab" gives "main" and "ui.hd.png" gives
    // "ui.hd". A leading dot is no extension, so ".config" stays whole.
    auto dot = file.find_last_of('.');
    return dot == std::string_view::npos || dot == 0 ? file : file.substr(0, dot);
}

// Every bundle opened, for the lookups by name that templates make.
std::vector<std::weak_ptr<AssetBundle>>& Opened() {
    // Weak references, so this list never keeps a bundle open; expired ones are swept at the next
    // successful open.
    static std::vector<std::weak_ptr<AssetBundle>> opened;
    return opened;
}

}  // namespace

size_t AssetBundle::FoldedHash::operator()(std::string_view s) const noexcept {
    uint64_t h = 14695981039346656037ull;  // FNV-1a over the folded bytes
    for (char c : s) {
        // Folding here must match FoldedEqual, or two spellings of one path would land in
        // different buckets and never be compared. The cast to uint8_t keeps bytes above 0x7F from
        // being sign-extended into the upper bits of the hash.
        h ^= uint8_t(Fold(c));
        h *= 1099511628211ull;
    }
    return size_t(h);
}

bool AssetBundle::FoldedEqual::operator()(std::string_view a, std::string_view b) const noexcept {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (Fold(a[i]) != Fold(b[i])) return false;
    return true;
}

// Reads the index as it is parsed, with no tree in between:
//     {"name": ..., "assets": [{"path": ..., "type": ...}, ...]}
// Each asset is matched to its archive entry at once; other keys are passed over.
struct BundleIndexReader {
    // Holds references only: the bundle and its archive must outlive the parse, and the entries
    // added point into the archive's names.
    BundleIndexReader(AssetBundle& bundle, BundleArchive& archive) : b(bundle), z(archive) {}
    AssetBundle& b;
    BundleArchive& z;
    std::string error;

    enum class Want { None, Name, Assets, Path, Type };
    // What the last key announced. Value and Start take it and reset it, so one key governs
    // exactly one value.
    Want want = Want::None;
    int depth = 0;  // 1: the index object, 2: the asset list, 3: one asset
    // While this is above zero the other handlers only count nesting. For an unknown key holding
    // {"a": [1]} it goes 1, 2, 1, 0, and depth stays where it was.
    int skip = 0;   // depth inside a value that is passed over
    bool sawAssets = false;
    std::string path, type;  // reused for every asset
    bool hasPath = false, hasType = false, badField = false;

    bool Fail(std::string why) {
        error = std::move(why);
        return false;
    }
    bool Malformed() { return Fail("malformed bundle index"); }
    bool BadAsset() { return Fail("malformed asset entry in the index"); }

    // Handles every scalar; text is null for anything but a string. A "name" that is no string is
    // ignored, whereas a scalar for "assets" or directly in the asset list rejects the index.
    bool Value(std::string* text) {
        if (skip) return true;
        Want w = std::exchange(want, Want::None);
        switch (depth) {
            case 0: return Malformed();
            case 1:
                if (w == Want::Assets) return Malformed();
                if (w == Want::Name && text) b.name_ = *text;
                return true;
            case 2: return BadAsset();
            default:
                if (w == Want::Path || w == Want::Type) {
                    // Only noted here; AddAsset rejects the asset once its object closes.
                    if (!text) badField = true;
                    else if (w == Want::Path) path.assign(*text), hasPath = true;
                    else type.assign(*text), hasType = true;
                }
                return true;
        }
    }
    // Opens an object or an array. Only the index object, the "assets" array and the objects in it
    // raise depth; any other container is skipped whole.
    bool Start(bool object) {
        if (skip) return ++skip, true;
        Want w = std::exchange(want, Want::None);
        switch (depth) {
            case 0:
                if (!object) return Malformed();
                depth = 1;
                return true;
            case 1:
                if (w == Want::Assets) {
                    if (object) return Malformed();
                    sawAssets = true;
                    depth = 2;
                    return true;
                }
                skip = 1;
                return true;
            case 2:
                if (!object) return BadAsset();
                depth = 3;
                // path and type keep the previous asset's text, so these flags alone tell whether
                // this asset supplied its own.
                hasPath = hasType = badField = false;
                return true;
            default:
                if (w == Want::Path || w == Want::Type) badField = true;
                skip = 1;
                return true;
        }
    }
    bool End() {
        if (skip) return --skip, true;
        --depth;
        // Going from 3 to 2 means an asset object has just closed. Adding it only now lets "path"
        // and "type" come in either order.
        return depth == 2 ? AddAsset() : true;
    }
    bool Key(const std::string& k) {
        if (skip) return true;
        if (depth == 1) want = k == "name" ? Want::Name : k == "assets" ? Want::Assets : Want::None;
        else if (depth == 3) want = k == "path" ? Want::Path : k == "type" ? Want::Type : Want::None;
        return true;
    }

    bool AddAsset() {
        // Returning false from here stops the parser at this asset, with the reason left in error.
        if (badField || !hasPath || !hasType) return BadAsset();
        auto t = ParseAssetType(type);
        // "Object" does parse, as Any, but an entry must name a concrete type for Decode to work
        // with.
        if (!t || *t == AssetType::Any) return Fail("asset " + path + " has an unknown type");
        // The packing tool writes the entries in the order of the index, after the index itself.
        std::optional<size_t> zi = z.Locate(path, b.entries_.size() + 1);
        if (!zi) return Fail("asset " + path + " is listed but missing");
        // Takes the archive's own spelling of the name rather than the reused path buffer, because
        // the entry keeps a view of it.
        std::string_view p = z.Name(*zi);
        b.entries_.push_back({p, NameOf(p), *t, uint32_t(*zi)});
        return true;
    }

    // The parser's interface.
    bool null() { return Value(nullptr); }
    bool boolean(bool) { return Value(nullptr); }
    bool number_integer(nlohmann::json::number_integer_t) { return Value(nullptr); }
    bool number_unsigned(nlohmann::json::number_unsigned_t) { return Value(nullptr); }
    bool number_float(nlohmann::json::number_float_t, const std::string&) { return Value(nullptr); }
    bool string(std::string& s) { return Value(&s); }
    bool binary(nlohmann::json::binary_t&) { return Value(nullptr); }
    bool start_object(size_t) { return Start(true); }
    bool end_object() { return End(); }
    bool start_array(size_t) { return Start(false); }
    bool end_array() { return End(); }
    bool key(std::string& k) { return Key(k); }
    bool parse_error(size_t, const std::string&, const nlohmann::detail::exception&) {
        // Keeps a more specific reason if a handler has already set one.
        if (error.empty()) error = "malformed bundle index";
        return false;
    }
};

const char* AssetTypeName(AssetType type) {
    switch (type) {
        case AssetType::Any: return "Object";
        case AssetType::TextAsset: return "TextAsset";
        case AssetType::GameObject: return "GameObject";
        case AssetType::Scene: return "Scene";
        case AssetType::AudioClip: return "AudioClip";
        case AssetType::Texture2D: return "Texture2D";
        case AssetType::AssetBundleManifest: return "AssetBundleManifest";
    }
    return "Object";
}

std::optional<AssetType> ParseAssetType(const std::string& name) {
    // Tries each type against AssetTypeName, so both directions share one spelling. A new type
    // must be added to this list as well as to the switch, or its name will not parse.
    for (AssetType t : {AssetType::Any, AssetType::TextAsset, AssetType::GameObject, AssetType::Scene,
                        AssetType::AudioClip, AssetType::Texture2D, AssetType::AssetBundleManifest})
        if (name == AssetTypeName(t)) return t;
    return std::nullopt;
}

// ---- AssetBundleRequest ----

AssetBundleRequest::AssetBundleRequest(std::shared_ptr<AssetBundle> bundle, std::string path, AssetType type, bool all)
    : bundle_(std::move(bundle)), path_(std::move(path)), type_(type), wantAll_(all) {}

// Does the whole load in one call, so the cost falls on a single frame. A bundle unloaded in the
// meantime leaves the result empty, and the request still finishes.
bool AssetBundleRequest::Tick() {
    if (isDone()) return true;
    if (bundle_ && !bundle_->IsUnloaded()) {
        if (wantAll_) all_ = bundle_->LoadAllAssets(type_);
        else asset_ = bundle_->LoadAsset(path_, type_);
    }
    // Releases the request's hold on the bundle. It also means a second Tick before completion
    // loads nothing again.
    bundle_.reset();
    return true;
}

void AssetBundleRequest::Finish() {
    // Lets code call this on a request the engine has already completed without completing it
    // twice.
    if (isDone()) return;
    Tick();
    Complete();
}

// ---- AssetBundle ----

AssetBundle::AssetBundle() = default;

// Unload(false) leaves templates already handed out alive, and withdraws the scene source.
AssetBundle::~AssetBundle() { Unload(false); }

std::shared_ptr<AssetBundle> AssetBundle::LoadFromFile(const std::string& path, std::string* error) {
    auto archive = BundleArchive::Open(path, error);
    if (!archive) return nullptr;
    // Still valid after the move below, which transfers ownership without moving the archive
    // itself.
    BundleArchive& z = *archive;
    // The constructor is private, so make_shared cannot be used. The bundle must belong to a
    // shared_ptr before RegisterScenes asks for a weak reference to it.
    std::shared_ptr<AssetBundle> b(new AssetBundle());
    b->archive_ = std::move(archive);
    b->filePath_ = path;
    auto fail = [&](const std::string& why) -> std::shared_ptr<AssetBundle> {
        if (error) *error = "Not a valid bundle file " + path + ": " + why;
        return nullptr;  // the bundle's destructor closes the archive
    };
    auto indexEntry = z.Locate(kBundleIndexEntry, 0);
    if (!indexEntry) return fail("no bundle index");
    std::vector<uint8_t> bytes;
    std::string why;
    if (!z.Read(*indexEntry, bytes, &why)) return fail(why);
    BundleIndexReader reader(*b, z);
    if (!nlohmann::json::sax_parse(bytes.begin(), bytes.end(), &reader) || !reader.error.empty())
        return fail(reader.error.empty() ? "malformed bundle index" : reader.error);
    // An index without an "assets" list is refused, while an empty list is accepted as a bundle
    // with no assets.
    if (!reader.sawAssets) return fail("malformed bundle index");

    const auto& entries = b->entries_;
    b->byPath_.reserve(entries.size());
    // Keys ignore ASCII case, so "Assets/A.png" and "assets/a.PNG" count as the same asset and the
    // bundle is refused.
    for (uint32_t i = 0; i < entries.size(); ++i)
        if (!b->byPath_.emplace(entries[i].path, i).second)
            return fail("asset " + std::string(entries[i].path) + " is listed twice");
    // Runs parallel to entries_: slot i caches the decoded asset of entry i.
    b->loaded_.resize(entries.size());
    b->RegisterScenes();
    // Reached only after all checks have passed, so a rejected file never becomes visible to
    // FindLoaded.
    auto& opened = Opened();
    std::erase_if(opened, [](auto& w) { return w.expired(); });
    opened.push_back(b);
    return b;
}

std::shared_ptr<AssetBundle> AssetBundle::FindLoaded(const std::string& name) {
    std::shared_ptr<AssetBundle> byFile;
    for (auto& w : Opened()) {
        auto b = w.lock();
        if (!b || b->IsUnloaded()) continue;
        // An index name wins at once, even over an earlier bundle whose file name matched; among
        // file names the first opened wins.
        if (b->name_ == name) return b;
        if (!byFile && std::filesystem::path(b->filePath_).filename() == name) byFile = b;
    }
    return byFile;
}

bool AssetBundle::VerifyFile(const std::string& path, std::string* error) {
    auto b = LoadFromFile(path, error);
    if (!b) return false;
    size_t n = b->archive_->Count();
    std::vector<uint8_t> buf;
    // Walks the archive's entries rather than the index, so files the index does not list are
    // checked too. The bundle opened for this is closed again on return.
    for (size_t i = 0; i < n; ++i) {
        std::string why;
        if (!b->archive_->Read(i, buf, &why)) {
            if (error) *error = "Not a valid bundle file " + path + ": " + why;
            return false;
        }
    }
    return true;
}

void AssetBundle::RegisterScenes() {
    bool any = std::any_of(entries_.begin(), entries_.end(), [](const Entry& e) { return e.type == AssetType::Scene; });
    if (!any) return;
    // The callback holds the bundle weakly; a strong reference would keep it alive for as long as
    // the source stays registered.
    std::weak_ptr<AssetBundle> weak = weak_from_this();
    sceneSource_ = SceneManager::AddSceneSource([weak](const std::string& sceneName) -> std::optional<nlohmann::json> {
        auto self = weak.lock();
        if (!self || self->IsUnloaded()) return std::nullopt;
        // A scene may be asked for by full path or by bare name, as with other assets.
        const Entry* e = self->Find(sceneName, AssetType::Scene);
        if (!e) return std::nullopt;
        std::vector<uint8_t> bytes;
        std::string error;
        if (!self->archive_->Read(e->archiveIndex, bytes, &error)) {
            Debug::LogError("AssetBundle " + self->name_ + ": scene " + std::string(e->path) + ": " + error);
            return std::nullopt;
        }
        // With exceptions turned off, bad JSON comes back as a discarded value, which is logged
        // and answered like a missing scene.
        auto j = nlohmann::json::parse(bytes.begin(), bytes.end(), nullptr, false);
        if (j.is_discarded()) {
            Debug::LogError("AssetBundle " + self->name_ + ": scene " + std::string(e->path) + " is not JSON");
            return std::nullopt;
        }
        return j;
    });
}

void AssetBundle::IndexNames() const {
    if (namesIndexed_) return;
    namesIndexed_ = true;
    byName_.reserve(entries_.size());
    // Links entries that share a name. With names icon, main, Icon at 0, 1, 2, byName_ maps icon
    // to 0, nextSameName_[0] is 2 and nextSameName_[2] is kNone.
    nextSameName_.assign(entries_.size(), kNone);
    for (uint32_t i = 0; i < entries_.size(); ++i) {
        auto [it, added] = byName_.emplace(entries_[i].name, i);
        if (!added) {
            // Same names keep their index order.
            uint32_t last = it->second;
            while (nextSameName_[last] != kNone) last = nextSameName_[last];
            nextSameName_[last] = i;
        }
    }
}

// Tries the full path first, then the bare name. A path match of the wrong type does not end the
// search, and with Any the first entry of a name in index order wins. A partial path such as
// "UI/main" matches neither lookup. The pointer is valid until Unload clears entries_.
const AssetBundle::Entry* AssetBundle::Find(std::string_view path, AssetType type) const {
    auto ok = [&](const Entry& e) { return type == AssetType::Any || e.type == type; };
    if (auto it = byPath_.find(path); it != byPath_.end() && ok(entries_[it->second])) return &entries_[it->second];
    IndexNames();
    if (auto it = byName_.find(path); it != byName_.end())
        for (uint32_t i = it->second; i != kNone; i = nextSameName_[i])
            if (ok(entries_[i])) return &entries_[i];
    return nullptr;
}

bool AssetBundle::Contains(const std::string& path) const { return !IsUnloaded() && Find(path, AssetType::Any); }

std::vector<std::string> AssetBundle::GetAllAssetNames() const {
    std::vector<std::string> out;
    if (IsUnloaded()) return out;
    // Scenes are left to GetAllScenePaths. The lowered names can be passed back to LoadAsset,
    // since lookups ignore case, whereas scene paths keep their spelling.
    for (const auto& e : entries_)
        if (e.type != AssetType::Scene) out.push_back(Lower(e.path));
    return out;
}

std::vector<std::string> AssetBundle::GetAllScenePaths() const {
    std::vector<std::string> out;
    if (IsUnloaded()) return out;
    for (const auto& e : entries_)
        if (e.type == AssetType::Scene) out.emplace_back(e.path);
    return out;
}

bool AssetBundle::ReadEntry(const std::string& path, std::vector<uint8_t>& out, std::string* error) const {
    if (IsUnloaded()) {
        if (error) *error = "bundle " + name_ + " is unloaded";
        return false;
    }
    const Entry* e = Find(path, AssetType::Any);
    if (!e) {
        if (error) *error = "bundle " + name_ + " has no asset " + path;
        return false;
    }
    return archive_->Read(e->archiveIndex, out, error);
}

// Reads and decodes one entry afresh, without touching the cache. Each failure is logged with the
// bundle and path and gives null.
std::shared_ptr<Asset> AssetBundle::Decode(const Entry& e) {
    std::vector<uint8_t> bytes;
    std::string error;
    auto fail = [&](const std::string& why) -> std::shared_ptr<Asset> {
        Debug::LogError("AssetBundle " + name_ + ": cannot load " + std::string(e.path) + ": " + why);
        return nullptr;
    };
    if (!archive_->Read(e.archiveIndex, bytes, &error)) return fail(error);
    auto a = std::make_shared<Asset>();
    // Copied into strings, so a loaded asset outlives the archive its entry points into.
    a->path = e.path;
    a->name = e.name;
    a->type = e.type;
    switch (e.type) {
        case AssetType::TextAsset:
        case AssetType::Scene:
            // A scene loaded as an asset is kept as unparsed text; the scene source parses it
            // separately.
            a->text = std::make_shared<TextAsset>(a->name, std::move(bytes));
            break;
        case AssetType::GameObject: {
            auto j = nlohmann::json::parse(bytes.begin(), bytes.end(), nullptr, false);
            if (j.is_discarded()) return fail("not JSON");
            GameObject* go = Templates::FromJson(j, a->name, &error);
            if (!go) return fail(error);
            a->gameObject = go;
            // Remembered so that Unload(true) can destroy it; the handle may since have gone dead.
            templates_.emplace_back(go);
            break;
        }
        case AssetType::AudioClip:
            a->audioClip = AudioClip::FromBytes(a->name, bytes, &error);
            if (!a->audioClip) return fail(error);
            break;
        case AssetType::Texture2D:
            a->texture = Texture2D::FromBytes(a->name, bytes, &error);
            if (!a->texture) return fail(error);
            break;
        case AssetType::AssetBundleManifest: {
            auto j = nlohmann::json::parse(bytes.begin(), bytes.end(), nullptr, false);
            if (j.is_discarded()) return fail("not JSON");
            a->manifest = AssetBundleManifest::FromJson(j, &error);
            if (!a->manifest) return fail(error);
            break;
        }
        case AssetType::Any: return fail("untyped asset");
    }
    return a;
}

std::shared_ptr<Asset> AssetBundle::LoadAsset(const std::string& path, AssetType type) {
    if (IsUnloaded()) return nullptr;
    const Entry* e = Find(path, type);
    if (!e) return nullptr;
    // Entries are contiguous, so the pointer's offset is the slot number shared with loaded_.
    return LoadEntry(size_t(e - entries_.data()));
}

std::shared_ptr<Asset> AssetBundle::LoadEntry(size_t i) {
    const auto& cached = loaded_[i];
    // A template destroyed by its user is read again rather than handed out dead.
    if (cached && (cached->type != AssetType::GameObject || cached->gameObject)) return cached;
    // A failed decode stores null, so the next load tries again, and logs again.
    auto a = Decode(entries_[i]);
    // Decoding runs template code, which could unload this bundle.
    if (i < loaded_.size()) loaded_[i] = a;
    return a;
}

std::vector<std::shared_ptr<Asset>> AssetBundle::LoadAllAssets(AssetType type) {
    std::vector<std::shared_ptr<Asset>> out;
    // The bound is read again on each pass, because loading can run code that unloads the bundle
    // and empties entries_.
    for (size_t i = 0; i < entries_.size(); ++i) {
        const Entry& e = entries_[i];
        // Scenes are skipped even when asked for by type, so AssetType::Scene gives an empty list.
        if (e.type == AssetType::Scene || (type != AssetType::Any && e.type != type)) continue;
        if (auto a = LoadEntry(i)) out.push_back(std::move(a));
    }
    return out;
}

std::shared_ptr<AssetBundleRequest> AssetBundle::LoadAssetAsync(const std::string& path, AssetType type) {
    // The request shares ownership of the bundle, keeping it alive until the load has run. Without
    // a current engine nothing here ticks the request; Finish runs it instead.
    auto r = std::make_shared<AssetBundleRequest>(shared_from_this(), path, type, false);
    if (auto* e = Engine::Current()) e->Track(r);
    return r;
}

std::shared_ptr<AssetBundleRequest> AssetBundle::LoadAllAssetsAsync(AssetType type) {
    auto r = std::make_shared<AssetBundleRequest>(shared_from_this(), "", type, true);
    if (auto* e = Engine::Current()) e->Track(r);
    return r;
}

void AssetBundle::Unload(bool unloadAllLoadedObjects) {
    // Zero means no source is registered, which also makes a repeated Unload harmless here.
    if (sceneSource_) {
        SceneManager::RemoveSceneSource(sceneSource_);
        sceneSource_ = 0;
    }
    if (unloadAllLoadedObjects) {
        for (auto& t : templates_)
            if (GameObject* go = t.Get()) {
                // Templates are destroyed only while an engine is current; otherwise just the
                // handles are dropped. After Unload(false) the handles remain, so a later
                // Unload(true) can still destroy those templates.
                if (Engine::Current()) Object::DestroyImmediate(go);
            }
        templates_.clear();
    }
    // The entries name the archive's own bytes: they go with it.
    loaded_.clear();
    byPath_.clear();
    byName_.clear();
    nextSameName_.clear();
    namesIndexed_ = false;
    entries_.clear();
    // Last, once nothing in the bundle views its bytes. From here on IsUnloaded() is true and
    // lookups find nothing.
    archive_.reset();
}

}  // namespace engine
