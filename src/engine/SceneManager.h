#pragma once
// Scenes: JSON object trees loaded by name from the app's Scenes/ folder or from added sources.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace engine {

class GameObject;
class AsyncOperation;

class Scene {
public:
    const std::string& name() const { return name_; }
    int buildIndex() const { return buildIndex_; }
    int handle() const { return handle_; }
    bool isLoaded() const { return loaded_; }
    bool IsValid() const { return handle_ != 0; }
    std::vector<GameObject*> GetRootGameObjects() const;
    bool operator==(const Scene& o) const { return handle_ == o.handle_; }

    template <class V> static void Describe(V& v) {
        v.Property("name", &Scene::name, nullptr);
        v.Property("buildIndex", &Scene::buildIndex, nullptr);
        v.Property("isLoaded", &Scene::isLoaded, nullptr);
        v.Method("IsValid", &Scene::IsValid);
    }

private:
    std::string name_;
    int buildIndex_ = -1;
    int handle_ = 0;
    bool loaded_ = false;
    friend class SceneManager;
};

class SceneManager {
public:
    using Source = std::function<std::optional<nlohmann::json>(const std::string& sceneName)>;

    // Every load reads and checks the whole scene before the running one is destroyed; a bad
    // scene leaves the running one as it was, and its error names the scene and what is wrong.
    // Scene names are paths inside the Scenes folder (no "..").
    //
    // Replaces the active scene at the end of this frame; survive-load objects stay. A missing
    // or bad scene is logged.
    static void LoadScene(const std::string& name);
    // Reads the scene on the next tick (progress 0.9), then switches at the end of the first
    // frame in which allowSceneActivation holds (progress 1, done). A later load supersedes
    // this one, which then completes with an error; so does a bad scene. Null (logged) for a
    // scene that does not exist.
    static std::shared_ptr<AsyncOperation> LoadSceneAsync(const std::string& name);
    // Loads now (start-up and tests). Throws std::runtime_error naming a missing or bad scene.
    static void LoadSceneNow(const std::string& name);
    static bool SceneExists(const std::string& name);

    static Scene* GetActiveScene();
    static Scene* DontDestroyScene();
    static int sceneCountInBuildSettings();

    // Later sources win; each answers the JSON of a scene it has, or none.
    static int AddSceneSource(Source source);
    static void RemoveSceneSource(int id);
    // Called with the unloaded scene's name after its objects are destroyed.
    static int AddSceneUnloaded(std::function<void(const std::string&)> handler);
    static void RemoveSceneUnloaded(int id);
    static int AddSceneLoaded(std::function<void(const std::string&)> handler);
    static void RemoveSceneLoaded(int id);

    // Engine internals: carries out a pending load at the end of the frame.
    static void ProcessPending();
    static void Reset();
    // Makes the active scene the newly loaded one of that name, before its objects wake.
    static void BeginScene(const std::string& name);

    template <class V> static void Describe(V& v) {
        v.StaticMethod("LoadScene", &SceneManager::LoadScene);
        v.StaticMethod("LoadSceneAsync", &SceneManager::LoadSceneAsync);
        v.StaticMethod("GetActiveScene", &SceneManager::GetActiveScene);
    }
};

}  // namespace engine
