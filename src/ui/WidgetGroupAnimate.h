#pragma once
// A size and colour wave over the widgets of a group: each runs one n-th of a period ahead of
// the one before it, so the effect travels along the group.
#include <vector>

#include "engine/AnimationCurve.h"
#include "engine/Component.h"

namespace uikit {
class UIWidget;
}

namespace ui {

class WidgetGroupAnimate : public engine::MonoBehaviour {
public:
    // Refreshed every frame.
    std::vector<uikit::UIWidget*> widgets;
    engine::Vector3 fromScale = engine::Vector3(1, 1, 1), toScale = engine::Vector3(1, 1, 1);
    engine::AnimationCurve scaleCurve;
    engine::Color fromColor = engine::Color(1, 1, 1, 1), toColor = engine::Color(1, 1, 1, 1);
    engine::AnimationCurve colorCurve;
    float duration = 1.0f;
    bool ignoreTimeScale = true;
    float timer = 0.0f;

    template <class V> static void Describe(V& v) {
        v.template Base<engine::MonoBehaviour>();
        v.Field("fromScale", &WidgetGroupAnimate::fromScale);
        v.Field("toScale", &WidgetGroupAnimate::toScale);
        v.Field("scaleCurve", &WidgetGroupAnimate::scaleCurve);
        v.Field("fromColor", &WidgetGroupAnimate::fromColor);
        v.Field("toColor", &WidgetGroupAnimate::toColor);
        v.Field("colorCurve", &WidgetGroupAnimate::colorCurve);
        v.Field("duration", &WidgetGroupAnimate::duration);
        v.Field("ignoreTimeScale", &WidgetGroupAnimate::ignoreTimeScale);
        v.Field("timer", &WidgetGroupAnimate::timer);
    }

protected:
    void Update() override;
};

}  // namespace ui
