/*
 * Keeps audio clips in one static map so that later requests share a clip already read. Get
 * consults the map and falls back to Load, which reads the clip at once; the two bulk calls
 * instead create an object with a ClipLoader, whose coroutine fills the same map through Set and
 * then calls the end action. A bundle has to be loaded in the group "Bundles" beforehand, since a
 * clip request here does not load it.
 */
#include "content/ClipManager.h"

#include "engine/Debug.h"
#include "engine/GameObject.h"
#include "engine/Resources.h"

namespace content {

std::unordered_map<std::string, std::shared_ptr<engine::AudioClip>> ClipManager::dict;

std::shared_ptr<engine::AudioClip> ClipManager::Get(const std::string& name, const std::string& bundleName) {
    // The key joins bundle and clip name: Get("hit", "battle") looks for "battle_hit".
    auto it = dict.find(bundleName + "_" + name);
    // Set stores whatever it is given, so an entry can hold a null pointer; that counts as a miss
    // and the clip is read again.
    if (it != dict.end() && it->second) return it->second;
    return Load(name, bundleName);
}

std::shared_ptr<engine::AudioClip> ClipManager::Load(const std::string& name, const std::string& bundleName) {
    auto clip = GetFromBundle(name, bundleName);
    // A failed read leaves no entry, so a later Get can still succeed once the bundle has been
    // loaded.
    if (clip) dict[bundleName + "_" + name] = clip;
    return clip;
}

std::shared_ptr<engine::AudioClip> ClipManager::GetFromBundle(const std::string& name, const std::string& bundleName) {
    AssetBundleGroup* group = AssetBundleGroup::GetManager("Bundles");
    auto loader = group->GetBundleLoader(bundleName);
    if (!loader || !loader->isLoaded()) return nullptr;
    return loader->LoadAsset<engine::AudioClip>(name);
}

void ClipManager::Set(const std::string& name, const std::string& bundleName, std::shared_ptr<engine::AudioClip> clip) {
    dict[bundleName + "_" + name] = std::move(clip);
}

void ClipManager::Init() {
    // The key takes the clip's own name rather than the resource path: a clip named "click" is
    // found as "original_click". Paths that give no clip are passed over.
    for (const auto& path : engine::Resources::List("Sound", ".wav"))
        if (auto clip = engine::Resources::LoadAudio(path)) Set(clip->GetName(), "original", clip);
}

void ClipManager::LoadClipsFromBundle(const std::vector<std::string>& names, const std::string& bundleName,
                                      std::function<void()> endAction) {
    engine::GameObject* go = engine::GameObject::Create("ClipLoader");
    go->AddComponent<ClipLoader>()->Load(names, bundleName, std::move(endAction));
}

void ClipManager::LoadAllClipsFromBundle(const std::string& bundleName, std::function<void()> endAction) {
    engine::GameObject* go = engine::GameObject::Create("ClipLoader");
    go->AddComponent<ClipLoader>()->LoadAll(bundleName, std::move(endAction));
}

bool ClipLoader::TakeLoader(const std::string& bundle) {
    bundleName = bundle;
    loader = AssetBundleGroup::GetManager("Bundles")->GetBundleLoader(bundle);
    if (loader && loader->isLoaded()) return true;
    // Nothing can be cached, so the end action (which promises cached clips) is not called.
    engine::Debug::LogError("ClipLoader: the bundle " + bundle + (loader ? " is not loaded" : " is not in the group"));
    return false;
}

void ClipLoader::Load(const std::vector<std::string>& names, const std::string& bundle, std::function<void()> end) {
    nameList.insert(nameList.end(), names.begin(), names.end());
    // Stored before the coroutine starts, because the routine takes the end action from this
    // component.
    endAction = std::move(end);
    if (TakeLoader(bundle)) StartCoroutine(ListRoutine(this));
}

void ClipLoader::LoadAll(const std::string& bundle, std::function<void()> end) {
    endAction = std::move(end);
    if (TakeLoader(bundle)) StartCoroutine(AllRoutine(this));
}

engine::Routine ClipLoader::ListRoutine(ClipLoader* self) {
    // The loop runs over a copy, so its iterators stay valid across the waits even when another
    // Load appends to nameList.
    auto names = self->nameList;
    for (const auto& name : names) {
        // The callback and the routine share this slot on the heap, so the callback can still
        // write to it if the routine's frame has gone.
        auto result = std::make_shared<std::shared_ptr<engine::Asset>>();
        engine::Coroutine* c = self->loader->LoadAssetAsync(name, engine::AssetType::AudioClip,
                                                            [result](std::shared_ptr<engine::Asset> a) { *result = a; });
        // Clips are read one after another: the next name is requested only when this wait is
        // over.
        co_await engine::WaitCoroutine(c);
        // A name that yields no clip is skipped and the end action still runs. The key uses the
        // clip's own name, not the requested one.
        if (*result && (*result)->audioClip) ClipManager::Set((*result)->audioClip->GetName(), self->bundleName, (*result)->audioClip);
    }
    if (self->endAction) self->endAction();
}

engine::Routine ClipLoader::AllRoutine(ClipLoader* self) {
    auto result = std::make_shared<std::vector<std::shared_ptr<engine::Asset>>>();
    engine::Coroutine* c = self->loader->LoadAllAssetAsync(
        engine::AssetType::AudioClip, [result](std::vector<std::shared_ptr<engine::Asset>> a) { *result = std::move(a); });
    co_await engine::WaitCoroutine(c);
    // When the load delivered nothing the vector is still empty, so the loop does nothing and the
    // end action follows.
    for (auto& a : *result)
        if (a && a->audioClip) ClipManager::Set(a->audioClip->GetName(), self->bundleName, a->audioClip);
    if (self->endAction) self->endAction();
}

}  // namespace content
