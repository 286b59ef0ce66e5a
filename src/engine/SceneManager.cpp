#include "engine/SceneManager.h"

#include <filesystem>
#include <fstream>
#include <map>

#include "engine/AsyncOperation.h"
#include "engine/Debug.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Templates.h"
#include "engine/Transform.h"

namespace engine {
namespace {
struct SceneState {
    Scene active;
    Scene dontDestroy;
    int nextHandle = 2;
    std::vector<std::pair<int, SceneManager::Source>> sources;
    std::vector<std::pair<int, std::function<void(const std::string&)>>> unloaded, loaded;
    int nextId = 1;
    std::string pending;
    std::shared_ptr<AsyncOperation> pendingOp;
};
SceneState& S() {
    static SceneState s;
    return s;
}

std::vector<std::string> BuildScenes() {
    auto* e = Engine::Current();
    std::vector<std::string> out;
    if (!e) return out;
    std::ifstream in(std::filesystem::path(e->Info().appFolder) / "app.json");
    if (!in) return out;
    try {
        auto j = nlohmann::json::parse(in);
        if (j.contains("scenes") && j["scenes"].is_array())
            for (auto& s : j["scenes"]) out.push_back(s.get<std::string>());
    } catch (const std::exception&) {
    }
    return out;
}

std::optional<nlohmann::json> FindScene(const std::string& name, std::string* error) {
    auto& s = S();
    for (auto it = s.sources.rbegin(); it != s.sources.rend(); ++it)
        if (auto j = it->second(name)) return j;
    auto* e = Engine::Current();
    if (!e) return std::nullopt;
    auto path = std::filesystem::path(e->Info().appFolder) / "Scenes" / (name + ".json");
    std::ifstream in(path);
    if (!in) {
        if (error) *error = "Scene '" + name + "' couldn't be loaded because it has not been added to the app or its bundle is not loaded";
        return std::nullopt;
    }
    try {
        return nlohmann::json::parse(in);
    } catch (const std::exception& ex) {
        if (error) *error = "Scene '" + name + "' is malformed: " + ex.what();
        return std::nullopt;
    }
}

}  // namespace

void SceneManager::Switch(const std::string& name, const nlohmann::json& j) {
    // Checked before anything is torn down: a bad file leaves the scene in place.
    if (!j.is_object() || !j.contains("objects") || !j["objects"].is_array())
        throw std::runtime_error("Scene '" + name + "' has no \"objects\" array");
    auto& s = S();
    Engine& e = Engine::Get();
    std::string old = s.active.name_;
    bool hadScene = s.active.loaded_;
    e.DestroySceneObjects(&s.active);
    if (hadScene)
        for (auto& [id, h] : std::vector(s.unloaded)) Engine::Guard("sceneUnloaded", [&] { h(old); });
    s.active.name_ = name;
    s.active.handle_ = s.nextHandle++;
    s.active.loaded_ = true;
    auto scenes = BuildScenes();
    s.active.buildIndex_ = -1;
    for (size_t i = 0; i < scenes.size(); ++i)
        if (scenes[i] == name) s.active.buildIndex_ = int(i);
    for (auto& oj : j["objects"]) Templates::BuildLive(oj, nullptr, "scene " + name);
    for (auto& [id, h] : std::vector(s.loaded)) Engine::Guard("sceneLoaded", [&] { h(name); });
}

std::vector<GameObject*> Scene::GetRootGameObjects() const {
    std::vector<GameObject*> out;
    auto* e = Engine::Current();
    if (!e) return out;
    for (auto& go : e->Objects())
        if (go->IsAlive() && !go->IsTemplate() && go->scene() == this && !go->transform()->parent())
            out.push_back(go.get());
    return out;
}

void SceneManager::LoadScene(const std::string& name) {
    std::string error;
    if (!FindScene(name, &error)) {
        Debug::LogError(error);
        return;
    }
    S().pending = name;
}

void SceneManager::LoadSceneNow(const std::string& name) {
    std::string error;
    auto j = FindScene(name, &error);
    if (!j) throw std::runtime_error(error);
    Switch(name, *j);
}

std::shared_ptr<AsyncOperation> SceneManager::LoadSceneAsync(const std::string& name) {
    std::string error;
    auto j = FindScene(name, &error);
    if (!j) {
        Debug::LogError(error);
        return nullptr;
    }
    // Reads over one frame, then switches at the end of the frame in which activation is allowed.
    auto op = std::make_shared<FunctionOperation>([](FunctionOperation& self) {
        self.SetProgress(self.allowSceneActivation ? 0.9f : 0.9f);
        return false;
    });
    auto& s = S();
    s.pending = name;
    s.pendingOp = op;
    return op;
}

void SceneManager::ProcessPending() {
    auto& s = S();
    if (s.pending.empty()) return;
    if (s.pendingOp && !s.pendingOp->allowSceneActivation) return;
    std::string name = std::move(s.pending);
    s.pending.clear();
    auto op = std::move(s.pendingOp);
    s.pendingOp.reset();
    std::string error;
    auto j = FindScene(name, &error);
    if (!j) {
        Debug::LogError(error);
    } else {
        try {
            Switch(name, *j);
        } catch (const std::exception& ex) {
            Debug::LogError(ex.what());
        }
    }
    if (op) op->Complete();
}

bool SceneManager::SceneExists(const std::string& name) { return FindScene(name, nullptr).has_value(); }

Scene* SceneManager::GetActiveScene() { return &S().active; }
Scene* SceneManager::DontDestroyScene() {
    auto& s = S();
    if (!s.dontDestroy.handle_) {
        s.dontDestroy.name_ = "DontDestroyOnLoad";
        s.dontDestroy.handle_ = 1;
        s.dontDestroy.loaded_ = true;
    }
    return &s.dontDestroy;
}

int SceneManager::sceneCountInBuildSettings() { return int(BuildScenes().size()); }

int SceneManager::AddSceneSource(Source source) {
    auto& s = S();
    s.sources.emplace_back(s.nextId, std::move(source));
    return s.nextId++;
}
void SceneManager::RemoveSceneSource(int id) {
    std::erase_if(S().sources, [id](auto& p) { return p.first == id; });
}
int SceneManager::AddSceneUnloaded(std::function<void(const std::string&)> handler) {
    auto& s = S();
    s.unloaded.emplace_back(s.nextId, std::move(handler));
    return s.nextId++;
}
void SceneManager::RemoveSceneUnloaded(int id) {
    std::erase_if(S().unloaded, [id](auto& p) { return p.first == id; });
}
int SceneManager::AddSceneLoaded(std::function<void(const std::string&)> handler) {
    auto& s = S();
    s.loaded.emplace_back(s.nextId, std::move(handler));
    return s.nextId++;
}
void SceneManager::RemoveSceneLoaded(int id) {
    std::erase_if(S().loaded, [id](auto& p) { return p.first == id; });
}

void SceneManager::Reset() {
    auto& s = S();
    s.active = Scene();
    s.active.name_ = "Untitled";
    s.active.handle_ = s.nextHandle++;
    s.dontDestroy = Scene();
    s.sources.clear();
    s.unloaded.clear();
    s.loaded.clear();
    s.pending.clear();
    s.pendingOp.reset();
}

}  // namespace engine
