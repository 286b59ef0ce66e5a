/*
 * Loads scenes by name, either straight through the scene manager or together with a bundle named
 * after the scene. For the second way LoadSceneFromBundle creates a loader object and returns its
 * request at once, while the coroutine reloads the bundle, switches the scene and completes the
 * request. The caller follows progress and outcome through that request.
 */
#include "content/SceneLoader.h"

#include <algorithm>
#include <cctype>

#include "content/AssetBundleLoader.h"
#include "content/RequestGuard.h"
#include "engine/GameObject.h"
#include "engine/SceneManager.h"

namespace content {

std::vector<std::string> SceneLoader::includeLevels = {
    "level_mine", "level_basement", "level_arena1", "level_arena2", "level_crusade1",
    "level_crusade2", "level_0", "level_1", "level_2"};

namespace {
std::string Lower(std::string s) {
    // The cast is needed because std::tolower is undefined for negative char values other than
    // EOF.
    for (auto& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}
}  // namespace

bool SceneLoader::IsLevelIncluded(const std::string& levelName) {
    // Only the argument is lowered, so "Level_Arena1" matches, while a list entry with capitals
    // could not.
    std::string l = Lower(levelName);
    return std::find(includeLevels.begin(), includeLevels.end(), l) != includeLevels.end();
}

std::string SceneLoader::GetActiveSceneName() {
    auto* s = engine::SceneManager::GetActiveScene();
    return s ? s->name() : "";
}

void SceneLoader::LoadScene(const std::string& name) { engine::SceneManager::LoadScene(name); }

std::shared_ptr<engine::AsyncOperation> SceneLoader::LoadSceneAsync(const std::string& name) {
    return engine::SceneManager::LoadSceneAsync(name);
}

std::shared_ptr<AssetBundleGroup::Request> SceneLoader::LoadSceneFromBundle(const std::string& name) {
    auto* go = engine::GameObject::Create(name + "_Loader");
    // The switch would otherwise destroy the loader along with the old scene, and its routine with
    // it.
    engine::Object::DontDestroyOnLoad(go);
    auto* loader = go->AddComponent<SceneLoader>();
    loader->name = name;
    loader->StartLoad();
    return loader->request;
}

void SceneLoader::StartLoad() { StartCoroutine(LoadRoutine(this)); }

engine::Routine SceneLoader::LoadRoutine(SceneLoader* self) {
    // A separate shared pointer keeps the request alive even when the component is destroyed
    // during a wait.
    auto req = self->request;
    CompleteOnExit guard{req, "Scene " + self->name + " could not be loaded"};
    // The scene "Level_0" uses the bundle "level_0". With no such bundle, the routine goes on to
    // the scene alone.
    auto bundle = AssetBundleGroup::GetOrCreateManager("Bundles")->GetBundleLoader(Lower(self->name));
    if (bundle) bundle->Unload(true);
    co_await engine::WaitForSeconds(0.2f);
    bool bundleOk = true;
    if (bundle) {
        auto r = bundle->LoadAsync();
        while (!r->isDone) {
            // Progress covers the bundle only; the scene load that follows does not update it.
            req->progress = r->progress;
            co_await engine::NextFrame{};
        }
        bundleOk = r->success;
        if (!bundleOk) req->userValue = r->userValue;
    }
    // The scene is asked for even when its bundle failed: it may ship inside the app.
    auto op = engine::SceneManager::LoadSceneAsync(self->name);
    // A scene that fails to build leaves the scene in place, which may have the same name: only
    // a new active scene of that name is success.
    int before = engine::SceneManager::GetActiveScene()->handle();
    if (op) co_await engine::WaitOperation(op);
    auto* active = engine::SceneManager::GetActiveScene();
    // If handle 3 was active before, handle 4 with the requested name is success, while handle 3
    // still being active is failure. The name is compared with case.
    bool loaded = op && op->isDone() && active->handle() != before && active->name() == self->name;
    // An error text taken from the bundle is kept, as it tells more. It also stays when the scene
    // itself loads, so success has to be read from the flag, not from an empty text.
    if (!loaded && req->userValue.empty()) req->userValue = "Scene " + self->name + " could not be loaded";
    req->NotifyDone(engine::Handle<engine::Object>(self), loaded);
    // The delay keeps the loader alive for a second, so the handle just given to the request still
    // resolves for its handlers.
    engine::Object::Destroy(self->gameObject(), 1.0f);
}

}  // namespace content
