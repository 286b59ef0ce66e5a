/*
 * Replaces the running scene with one read from JSON in two steps: the new scene is built inert
 * first, and the old one is destroyed only once that has worked. A request records a single
 * pending load in the shared state, and the end-of-frame call carries it out. An asynchronous load
 * is built ahead, in its tick, and then waits until activation is allowed. Component code and
 * handlers run during these steps and may request further loads, so the pending slot is checked
 * again or emptied around such calls.
 */
#include "engine/SceneManager.h"

#include <filesystem>
#include <fstream>
#include <map>

#include "engine/AsyncOperation.h"
#include "engine/Debug.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Resources.h"
#include "engine/Templates.h"
#include "engine/Transform.h"

namespace engine {
namespace {

// A scene read and built, not yet live: its objects are inert (as templates are) until it is
// activated, so that a bad scene is found before the running one is touched.
struct Prepared {
    std::string name;
    // Handles rather than pointers, because a root may be destroyed while the scene waits; Get
    // then gives null and the root is skipped.
    std::vector<Handle<GameObject>> roots;
};

// An asynchronous load: reads and builds the scene on its first tick, then waits for the end
// of a frame in which activation is allowed.
class SceneLoad : public AsyncOperation {
public:
    bool Tick() override;
};

struct Pending {
    std::string name;
    std::shared_ptr<SceneLoad> op;  // none for LoadScene
    // Filled by the tick of an asynchronous load; a LoadScene request is built at the moment of
    // the switch instead.
    std::optional<Prepared> prepared;
};

struct SceneState {
    Scene active;
    Scene dontDestroy;
    // Handle 0 marks an invalid scene and 1 belongs to the DontDestroy scene, so the others count
    // from 2.
    int nextHandle = 2;
    std::vector<std::pair<int, SceneManager::Source>> sources;
    std::vector<std::pair<int, std::function<void(const std::string&)>>> unloaded, loaded;
    // One counter serves the sources and both handler lists, so no two entries share an id.
    int nextId = 1;
    // The one load that will happen; a later request supersedes it.
    std::optional<Pending> pending;
};
SceneState& S() {
    static SceneState s;
    return s;
}

// A missing or unparsable file gives an empty list. An entry that is not a string ends the reading
// but keeps the names before it: ["A", 5, "B"] gives just A.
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
    // Scene names come from scripts and downloaded data: like resource paths, they stay inside
    // their folder.
    if (!Resources::IsConfinedPath(name)) {
        if (error)
            *error = "Scene name '" + name + "' is not allowed: a scene name is a path inside the app's Scenes folder";
        return std::nullopt;
    }
    auto& s = S();
    // Newest source first, so a later one overrides an earlier one, and a source overrides the
    // app's own folder.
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

// Reads and checks the whole scene and builds it inert. Throws std::runtime_error naming the
// scene and what is wrong; nothing of it is left behind then.
Prepared Prepare(const std::string& name) {
    std::string error;
    auto j = FindScene(name, &error);
    if (!j) throw std::runtime_error(error);
    std::string where = "Scene '" + name + "'";
    if (!j->is_object() || !j->contains("objects") || !(*j)["objects"].is_array())
        throw std::runtime_error(where + " has no \"objects\" array");
    const auto& objects = (*j)["objects"];
    for (size_t i = 0; i < objects.size(); ++i)
        if (!objects[i].is_object())
            throw std::runtime_error(where + ": objects[" + std::to_string(i) + "]: object expected");
    Prepared p{name, {}};
    for (GameObject* root : Templates::BuildInert(objects, where)) p.roots.emplace_back(root);
    return p;
}

void Discard(Prepared& p) {
    for (auto& r : p.roots)
        if (GameObject* go = r.Get()) Engine::Get().DestroyImmediate(go);
    p.roots.clear();
}

// The switch: the running scene goes, then the prepared one wakes.
void Activate(Prepared p) {
    auto& s = S();
    Engine& e = Engine::Get();
    std::string old = s.active.name();
    // False until a first scene has been loaded, when there is nothing to report as unloaded.
    bool hadScene = s.active.isLoaded();
    e.DestroySceneObjects(&s.active);
    // The loop runs over a copy of the list, so a handler may add or remove handlers while it is
    // running.
    if (hadScene)
        for (auto& entry : std::vector(s.unloaded)) Engine::Guard("sceneUnloaded", [&] { entry.second(old); });
    // Comes before waking, so that components starting up already see the new active scene.
    SceneManager::BeginScene(p.name);
    std::vector<GameObject*> roots;
    for (auto& r : p.roots)
        if (GameObject* go = r.Get()) roots.push_back(go);
    Templates::Wake(roots, &s.active);
    for (auto& entry : std::vector(s.loaded)) Engine::Guard("sceneLoaded", [&] { entry.second(p.name); });
}

// Makes `next` the pending load; the one it replaces ends, an asynchronous one as a failure.
void Replace(Pending next) {
    auto& s = S();
    std::optional<Pending> old = std::move(s.pending);
    s.pending = std::move(next);
    // Copied now, because discarding the old scene destroys objects, and code run by that could
    // change the pending load again.
    std::string by = s.pending->name;
    if (!old) return;
    if (old->prepared) Discard(*old->prepared);
    // Last: its completion handlers may start yet another load.
    if (old->op) old->op->Fail("Scene load of '" + old->name + "' was superseded by '" + by + "'");
}

bool SceneLoad::Tick() {
    auto& s = S();
    // Compares operations by address, so a newer load of the same scene name does not pass for
    // this one.
    auto ours = [&] { return s.pending && s.pending->op.get() == this; };
    if (!ours() || s.pending->prepared) return false;
    // A copy, because preparing the scene can run code that replaces the pending load.
    std::string name = s.pending->name;
    try {
        Prepared p = Prepare(name);
        // Building ran component constructors, which may have started another load.
        if (ours()) {
            s.pending->prepared = std::move(p);
            SetProgress(0.9f);
        } else {
            Discard(p);
        }
    } catch (const std::exception& ex) {
        Debug::LogError(ex.what());
        // Emptied before Fail, so that a completion handler starting another load does not find
        // this one still pending and fail it a second time.
        if (ours()) s.pending.reset();
        Fail(ex.what());
    }
    // False on each path: success is signalled by ProcessPending after the switch, and failure by
    // Fail.
    return false;
}

}  // namespace

// Scenes are matched by address, so this works on the scene objects SceneManager holds; a copied
// Scene finds no roots. Inactive roots are included.
std::vector<GameObject*> Scene::GetRootGameObjects() const {
    std::vector<GameObject*> out;
    auto* e = Engine::Current();
    if (!e) return out;
    for (auto& go : e->Objects())
        if (go->IsAlive() && !go->IsTemplate() && go->scene() == this && !go->transform()->parent())
            out.push_back(go.get());
    return out;
}

// Checks here that the scene can be found and parsed, so a missing one is reported at once and an
// earlier pending load stays in place. The scene is read again when the switch happens.
void SceneManager::LoadScene(const std::string& name) {
    std::string error;
    if (!FindScene(name, &error)) {
        Debug::LogError(error);
        return;
    }
    Replace(Pending{name, nullptr, std::nullopt});
}

// Prepare finishes or throws before Activate starts. The pending slot is left alone, so a load
// requested earlier still takes place.
void SceneManager::LoadSceneNow(const std::string& name) { Activate(Prepare(name)); }

std::shared_ptr<AsyncOperation> SceneManager::LoadSceneAsync(const std::string& name) {
    std::string error;
    if (!FindScene(name, &error)) {
        Debug::LogError(error);
        return nullptr;
    }
    auto op = std::make_shared<SceneLoad>();
    Replace(Pending{name, op, std::nullopt});
    Engine::Get().Track(op);
    return op;
}

void SceneManager::ProcessPending() {
    auto& s = S();
    if (!s.pending) return;
    // An asynchronous load stays pending until it is both built and allowed to activate.
    if (s.pending->op && (!s.pending->prepared || !s.pending->op->allowSceneActivation)) return;
    // Taken out of the slot first, so that a load requested during the switch is kept for the next
    // call.
    Pending p = std::move(*s.pending);
    s.pending.reset();
    if (p.op) {
        Activate(std::move(*p.prepared));
        // Completes after the switch, so completion handlers find the new scene active.
        p.op->Complete();
        return;
    }
    try {
        Activate(Prepare(p.name));
    } catch (const std::exception& ex) {
        Debug::LogError(ex.what());
    }
}

// The active Scene object is reused, so pointers to it stay valid across loads, while the fresh
// handle tells one load from the next, even of the same name.
void SceneManager::BeginScene(const std::string& name) {
    auto& s = S();
    s.active.name_ = name;
    s.active.handle_ = s.nextHandle++;
    s.active.loaded_ = true;
    auto scenes = BuildScenes();
    s.active.buildIndex_ = -1;
    // The last match wins: with A, B, A listed, scene A gets index 2. A scene that is not listed
    // keeps -1.
    for (size_t i = 0; i < scenes.size(); ++i)
        if (scenes[i] == name) s.active.buildIndex_ = int(i);
}

// Reads and parses the scene to find out, so a malformed file counts as absent.
bool SceneManager::SceneExists(const std::string& name) { return FindScene(name, nullptr).has_value(); }

Scene* SceneManager::GetActiveScene() { return &S().active; }
Scene* SceneManager::DontDestroyScene() {
    auto& s = S();
    // Filled in on first use, and again after Reset, which puts the handle back to 0.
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
    // The scene is valid but not loaded, so the next load announces no unloading. The handle and
    // id counters run on, so an id from before the reset cannot match an entry added later.
    s.active.handle_ = s.nextHandle++;
    s.dontDestroy = Scene();
    s.sources.clear();
    s.unloaded.clear();
    s.loaded.clear();
    s.pending.reset();
}

}  // namespace engine
