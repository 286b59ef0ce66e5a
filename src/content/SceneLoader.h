/*
 * Scene queries and direct loads are static, while each load with a bundle has its own component
 * instance. That instance holds the request its caller waits on and the routine that completes it.
 */
#pragma once
// Scenes by name, the scenes that ship inside the app, and scenes whose content comes in a
// "level_" bundle of the group "Bundles".
#include <memory>
#include <string>
#include <vector>

#include "content/AssetBundleGroup.h"
#include "engine/AsyncOperation.h"
#include "engine/Component.h"
#include "engine/Routine.h"

namespace content {

class SceneLoader : public engine::MonoBehaviour {
public:
    // Entries must be lower case, because IsLevelIncluded lowers the name before comparing.
    // Scripts can reach this list too.
    static std::vector<std::string> includeLevels;

    static bool IsLevelIncluded(const std::string& levelName);
    static std::string GetActiveSceneName();
    static void LoadScene(const std::string& name);
    static std::shared_ptr<engine::AsyncOperation> LoadSceneAsync(const std::string& name);
    // Returns while the load is still under way; on completion the request's value is the loader
    // component.
    static std::shared_ptr<AssetBundleGroup::Request> LoadSceneFromBundle(const std::string& name);

    // Needs name to be set first, since the routine derives the bundle, the scene and the error
    // text from it.
    void StartLoad();

    // Created with the component, so it exists before the routine starts and can be returned
    // whatever the routine does.
    std::shared_ptr<AssetBundleGroup::Request> request = std::make_shared<AssetBundleGroup::Request>();
    std::string name;


    template <class V> static void Describe(V& v) {
        v.template Base<engine::MonoBehaviour>();
        v.StaticField("includeLevels", &SceneLoader::includeLevels);
        v.StaticMethod("IsLevelIncluded", &SceneLoader::IsLevelIncluded);
        v.StaticMethod("GetActiveSceneName", &SceneLoader::GetActiveSceneName);
        v.StaticMethod("LoadScene", &SceneLoader::LoadScene);
        v.StaticMethod("LoadSceneAsync", &SceneLoader::LoadSceneAsync);
        v.StaticMethod("LoadSceneFromBundle", &SceneLoader::LoadSceneFromBundle);
        v.Field("request", &SceneLoader::request);
        v.Field("name", &SceneLoader::name);
    }

private:
    static engine::Routine LoadRoutine(SceneLoader* self);
};

}  // namespace content
