#pragma once
// Keeps its object at a side or corner of a camera's view (the first UI camera's by default),
// once or every frame.
#include "engine/Camera.h"
#include "engine/Component.h"

namespace uikit {

class UIAnchor : public engine::MonoBehaviour {
public:
    enum class Side { BottomLeft = 0, Left, TopLeft, Top, TopRight, Right, BottomRight, Bottom, Center };

    engine::Handle<engine::Camera> uiCamera;
    Side side = Side::Center;
    bool runOnlyOnce = true;
    // Of the view's size, and in pixels, added to the side's point.
    engine::Vector2 relativeOffset = engine::Vector2(0, 0);
    engine::Vector2 pixelOffset = engine::Vector2(0, 0);

    // Places the object now; with runOnlyOnce the component then disables itself.
    void Update() override;

    template <class V> static void Describe(V& v) {
        v.template Base<engine::MonoBehaviour>();
        v.Field("uiCamera", &UIAnchor::uiCamera);
        v.Field("side", &UIAnchor::side);
        v.Field("runOnlyOnce", &UIAnchor::runOnlyOnce);
        v.Field("relativeOffset", &UIAnchor::relativeOffset);
        v.Field("pixelOffset", &UIAnchor::pixelOffset);
    }
};

}  // namespace uikit

namespace engine {
template <> struct Reflect<uikit::UIAnchor::Side> {
    template <class V> static void Describe(V& v) {
        using S = uikit::UIAnchor::Side;
        v.Value("BottomLeft", S::BottomLeft);
        v.Value("Left", S::Left);
        v.Value("TopLeft", S::TopLeft);
        v.Value("Top", S::Top);
        v.Value("TopRight", S::TopRight);
        v.Value("Right", S::Right);
        v.Value("BottomRight", S::BottomRight);
        v.Value("Bottom", S::Bottom);
        v.Value("Center", S::Center);
    }
};
}  // namespace engine
