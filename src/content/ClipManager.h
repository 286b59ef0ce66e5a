#pragma once
// Audio clips by bundle and name ("bundle_name"): the built-in "Sound" folder under "original",
// anything else read on first use from a bundle of the group "Bundles".
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "content/AssetBundleLoader.h"
#include "engine/AudioClip.h"
#include "startup/DontDestroyObject.h"

namespace content {

class ClipManager {
public:
    static std::unordered_map<std::string, std::shared_ptr<engine::AudioClip>> dict;

    static std::shared_ptr<engine::AudioClip> Get(const std::string& name, const std::string& bundleName);
    static std::shared_ptr<engine::AudioClip> Load(const std::string& name, const std::string& bundleName);
    // Raises when the group "Bundles" does not exist; none for a missing or unloaded bundle.
    static std::shared_ptr<engine::AudioClip> GetFromBundle(const std::string& name, const std::string& bundleName);
    static void Set(const std::string& name, const std::string& bundleName, std::shared_ptr<engine::AudioClip> clip);
    static void Init();
    static void LoadClipsFromBundle(const std::vector<std::string>& names, const std::string& bundleName,
                                    std::function<void()> endAction);
    static void LoadAllClipsFromBundle(const std::string& bundleName, std::function<void()> endAction);

    // LoadClipsFromBundle takes a Lua table: it is registered beside the class table.
    template <class V> static void Describe(V& v) {
        v.StaticField("dict", &ClipManager::dict);
        v.StaticMethod("Get", &ClipManager::Get);
        v.StaticMethod("Load", &ClipManager::Load);
        v.StaticMethod("GetFromBundle", &ClipManager::GetFromBundle);
        v.StaticMethod("Set", &ClipManager::Set);
        v.StaticMethod("Init", &ClipManager::Init);
        v.StaticMethod("LoadAllClipsFromBundle", &ClipManager::LoadAllClipsFromBundle);
    }
};

// Fills the clip cache ahead of time from one bundle.
class ClipLoader : public startup::DontDestroyObject {
public:
    std::vector<std::string> nameList;
    std::string bundleName;
    std::shared_ptr<AssetBundleLoader> loader;
    std::function<void()> endAction;

    void Load(const std::vector<std::string>& names, const std::string& bundle, std::function<void()> endAction);
    void LoadAll(const std::string& bundle, std::function<void()> endAction);

private:
    bool TakeLoader(const std::string& bundle);
    static engine::Routine ListRoutine(ClipLoader* self);
    static engine::Routine AllRoutine(ClipLoader* self);
};

}  // namespace content
