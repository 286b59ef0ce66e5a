#pragma once
// Deactivates its object when a scene (any, or the one named) is unloaded.
#include <string>

#include "engine/Component.h"

namespace content {

class HideWhenSceneUnloaded : public engine::MonoBehaviour {
public:
    std::string sceneName;


    template <class V> static void Describe(V& v) {
        v.template Base<engine::MonoBehaviour>();
        v.Field("sceneName", &HideWhenSceneUnloaded::sceneName);
    }

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    int listener_ = 0;
};

}  // namespace content
