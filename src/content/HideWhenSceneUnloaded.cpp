/*
 * Listens for scene unloads while the component is enabled and deactivates its object on a match.
 * The listener id doubles as the state: 0 means not subscribed, so a repeated enable adds no
 * second listener.
 */
#include "content/HideWhenSceneUnloaded.h"

#include "content/AssetBundleGroup.h"
#include "content/AssetBundleLoader.h"
#include "engine/GameObject.h"
#include "engine/SceneManager.h"

namespace content {

void HideWhenSceneUnloaded::OnEnable() {
    if (listener_) return;
    engine::Handle<HideWhenSceneUnloaded> self(this);
    listener_ = engine::SceneManager::AddSceneUnloaded([self](const std::string& unloaded) {
        HideWhenSceneUnloaded* me = self.Get();
        // Ignores an event that arrives after the component was destroyed or unsubscribed.
        if (!me || !me->listener_) return;
        if (me->sceneName.empty() || me->sceneName == unloaded) me->gameObject()->SetActive(false);
    });
}

void HideWhenSceneUnloaded::OnDisable() {
    if (!listener_) return;
    engine::SceneManager::RemoveSceneUnloaded(listener_);
    listener_ = 0;
}

}  // namespace content
