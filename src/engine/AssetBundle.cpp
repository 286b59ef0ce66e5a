#include "engine/AssetBundle.h"

#include <algorithm>
#include <cctype>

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

std::string Lower(std::string s) {
    for (auto& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// File name without folder and without the last extension.
std::string NameOf(const std::string& path) {
    auto slash = path.find_last_of('/');
    std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
    auto dot = file.find_last_of('.');
    return dot == std::string::npos || dot == 0 ? file : file.substr(0, dot);
}

}  // namespace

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
    for (AssetType t : {AssetType::Any, AssetType::TextAsset, AssetType::GameObject, AssetType::Scene,
                        AssetType::AudioClip, AssetType::Texture2D, AssetType::AssetBundleManifest})
        if (name == AssetTypeName(t)) return t;
    return std::nullopt;
}

// ---- AssetBundleRequest ----

AssetBundleRequest::AssetBundleRequest(std::shared_ptr<AssetBundle> bundle, std::string path, AssetType type, bool all)
    : bundle_(std::move(bundle)), path_(std::move(path)), type_(type), wantAll_(all) {}

bool AssetBundleRequest::Tick() {
    if (isDone()) return true;
    if (bundle_ && !bundle_->IsUnloaded()) {
        if (wantAll_) all_ = bundle_->LoadAllAssets(type_);
        else asset_ = bundle_->LoadAsset(path_, type_);
    }
    bundle_.reset();
    return true;
}

void AssetBundleRequest::Finish() {
    if (isDone()) return;
    Tick();
    Complete();
}

// ---- AssetBundle ----

AssetBundle::AssetBundle() = default;

AssetBundle::~AssetBundle() { Unload(false); }

std::shared_ptr<AssetBundle> AssetBundle::LoadFromFile(const std::string& path, std::string* error) {
    auto archive = BundleArchive::Open(path, error);
    if (!archive) return nullptr;
    BundleArchive& z = *archive;
    std::shared_ptr<AssetBundle> b(new AssetBundle());
    b->archive_ = std::move(archive);
    b->filePath_ = path;
    auto fail = [&](const std::string& why) -> std::shared_ptr<AssetBundle> {
        if (error) *error = "Not a valid bundle file " + path + ": " + why;
        return nullptr;  // the bundle's destructor closes the archive
    };
    auto indexEntry = z.Locate(kBundleIndexEntry);
    if (!indexEntry) return fail("no bundle index");
    std::vector<uint8_t> bytes;
    std::string why;
    if (!z.Read(*indexEntry, bytes, &why)) return fail(why);
    nlohmann::json j = nlohmann::json::parse(bytes.begin(), bytes.end(), nullptr, false);
    if (j.is_discarded() || !j.is_object() || !j.contains("assets") || !j["assets"].is_array())
        return fail("malformed bundle index");
    if (j.contains("name") && j["name"].is_string()) b->name_ = j["name"].get<std::string>();
    for (const auto& a : j["assets"]) {
        if (!a.is_object() || !a.contains("path") || !a["path"].is_string() || !a.contains("type") ||
            !a["type"].is_string())
            return fail("malformed asset entry in the index");
        std::string p = a["path"].get<std::string>();
        auto type = ParseAssetType(a["type"].get<std::string>());
        if (!type || *type == AssetType::Any) return fail("asset " + p + " has an unknown type");
        auto zi = z.Locate(p);
        if (!zi) return fail("asset " + p + " is listed but missing");
        Entry e{p, Lower(p), Lower(NameOf(p)), *type, *zi};
        if (b->byPath_.count(e.lowerPath)) return fail("asset " + p + " is listed twice");
        b->byPath_[e.lowerPath] = b->entries_.size();
        b->byName_[e.lowerName].push_back(b->entries_.size());
        b->entries_.push_back(std::move(e));
    }
    b->RegisterScenes();
    return b;
}

bool AssetBundle::VerifyFile(const std::string& path, std::string* error) {
    auto b = LoadFromFile(path, error);
    if (!b) return false;
    size_t n = b->archive_->Count();
    std::vector<uint8_t> buf;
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
    std::weak_ptr<AssetBundle> weak = weak_from_this();
    sceneSource_ = SceneManager::AddSceneSource([weak](const std::string& sceneName) -> std::optional<nlohmann::json> {
        auto self = weak.lock();
        if (!self || self->IsUnloaded()) return std::nullopt;
        const Entry* e = self->Find(sceneName, AssetType::Scene);
        if (!e) return std::nullopt;
        std::vector<uint8_t> bytes;
        std::string error;
        if (!self->archive_->Read(e->archiveIndex, bytes, &error)) {
            Debug::LogError("AssetBundle " + self->name_ + ": scene " + e->path + ": " + error);
            return std::nullopt;
        }
        auto j = nlohmann::json::parse(bytes.begin(), bytes.end(), nullptr, false);
        if (j.is_discarded()) {
            Debug::LogError("AssetBundle " + self->name_ + ": scene " + e->path + " is not JSON");
            return std::nullopt;
        }
        return j;
    });
}

const AssetBundle::Entry* AssetBundle::Find(const std::string& path, AssetType type) const {
    auto ok = [&](const Entry& e) { return type == AssetType::Any || e.type == type; };
    std::string key = Lower(path);
    if (auto it = byPath_.find(key); it != byPath_.end() && ok(entries_[it->second])) return &entries_[it->second];
    if (auto it = byName_.find(key); it != byName_.end())
        for (size_t i : it->second)
            if (ok(entries_[i])) return &entries_[i];
    return nullptr;
}

bool AssetBundle::Contains(const std::string& path) const { return !IsUnloaded() && Find(path, AssetType::Any); }

std::vector<std::string> AssetBundle::GetAllAssetNames() const {
    std::vector<std::string> out;
    if (IsUnloaded()) return out;
    for (const auto& e : entries_)
        if (e.type != AssetType::Scene) out.push_back(e.lowerPath);
    return out;
}

std::vector<std::string> AssetBundle::GetAllScenePaths() const {
    std::vector<std::string> out;
    if (IsUnloaded()) return out;
    for (const auto& e : entries_)
        if (e.type == AssetType::Scene) out.push_back(e.path);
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

std::shared_ptr<Asset> AssetBundle::Decode(const Entry& e) {
    std::vector<uint8_t> bytes;
    std::string error;
    auto fail = [&](const std::string& why) -> std::shared_ptr<Asset> {
        Debug::LogError("AssetBundle " + name_ + ": cannot load " + e.path + ": " + why);
        return nullptr;
    };
    if (!archive_->Read(e.archiveIndex, bytes, &error)) return fail(error);
    auto a = std::make_shared<Asset>();
    a->path = e.path;
    a->name = NameOf(e.path);
    a->type = e.type;
    switch (e.type) {
        case AssetType::TextAsset:
        case AssetType::Scene:
            a->text = std::make_shared<TextAsset>(a->name, std::move(bytes));
            break;
        case AssetType::GameObject: {
            auto j = nlohmann::json::parse(bytes.begin(), bytes.end(), nullptr, false);
            if (j.is_discarded()) return fail("not JSON");
            GameObject* go = Templates::FromJson(j, a->name, &error);
            if (!go) return fail(error);
            a->gameObject = go;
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
    size_t i = size_t(e - entries_.data());
    if (auto it = loaded_.find(i); it != loaded_.end()) {
        // A template destroyed by its user is read again rather than handed out dead.
        if (it->second->type != AssetType::GameObject || it->second->gameObject) return it->second;
        loaded_.erase(it);
    }
    auto a = Decode(*e);
    if (a) loaded_[i] = a;
    return a;
}

std::vector<std::shared_ptr<Asset>> AssetBundle::LoadAllAssets(AssetType type) {
    std::vector<std::shared_ptr<Asset>> out;
    if (IsUnloaded()) return out;
    for (const auto& e : entries_) {
        if (e.type == AssetType::Scene || (type != AssetType::Any && e.type != type)) continue;
        if (auto a = LoadAsset(e.path, e.type)) out.push_back(std::move(a));
    }
    return out;
}

std::shared_ptr<AssetBundleRequest> AssetBundle::LoadAssetAsync(const std::string& path, AssetType type) {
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
    if (sceneSource_) {
        SceneManager::RemoveSceneSource(sceneSource_);
        sceneSource_ = 0;
    }
    if (unloadAllLoadedObjects) {
        for (auto& t : templates_)
            if (GameObject* go = t.Get()) {
                if (Engine::Current()) Object::DestroyImmediate(go);
            }
        templates_.clear();
        loaded_.clear();
    }
    archive_.reset();
}

}  // namespace engine
