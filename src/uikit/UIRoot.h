#pragma once
// The root of a UI: picks the UI's height in units for the screen and scales itself so that
// the UI camera (orthographic size 1) shows that height.
#include <vector>

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Reflection.h"

namespace uikit {

class UIRoot : public engine::MonoBehaviour {
public:
    enum class Scaling { Flexible = 0, Constrained = 1, ConstrainedOnMobiles = 2 };

    static std::vector<engine::Handle<UIRoot>> list;

    Scaling scalingStyle = Scaling::Flexible;
    int manualWidth = 1280;
    int manualHeight = 720;
    int minimumHeight = 320;
    int maximumHeight = 1536;
    bool fitWidth = false;
    bool fitHeight = true;

    // The UI's height in units.
    int activeHeight() const;
    // UI units per screen pixel.
    float pixelSizeAdjustment() const;
    // Of the nearest root above the object, 1 without one.
    static float GetPixelSizeAdjustment(engine::GameObject* go);
    static UIRoot* FindInParents(engine::GameObject* go);
    void UpdateScale();

    template <class V> static void Describe(V& v) {
        v.template Base<engine::MonoBehaviour>();
        v.Field("scalingStyle", &UIRoot::scalingStyle);
        v.Field("manualWidth", &UIRoot::manualWidth);
        v.Field("manualHeight", &UIRoot::manualHeight);
        v.Field("minimumHeight", &UIRoot::minimumHeight);
        v.Field("maximumHeight", &UIRoot::maximumHeight);
        v.Field("fitWidth", &UIRoot::fitWidth);
        v.Field("fitHeight", &UIRoot::fitHeight);
        v.Property("activeHeight", &UIRoot::activeHeight, nullptr);
        v.Property("pixelSizeAdjustment", &UIRoot::pixelSizeAdjustment, nullptr);
        v.StaticMethod("GetPixelSizeAdjustment", &UIRoot::GetPixelSizeAdjustment);
        v.Method("UpdateScale", &UIRoot::UpdateScale);
    }

protected:
    void Awake() override;
    void OnDestroy() override;
    void Start() override { UpdateScale(); }
    void Update() override { UpdateScale(); }
};

}  // namespace uikit

namespace engine {
template <> struct Reflect<uikit::UIRoot::Scaling> {
    template <class V> static void Describe(V& v) {
        v.Value("Flexible", uikit::UIRoot::Scaling::Flexible);
        v.Value("Constrained", uikit::UIRoot::Scaling::Constrained);
        v.Value("ConstrainedOnMobiles", uikit::UIRoot::Scaling::ConstrainedOnMobiles);
    }
};
}  // namespace engine
