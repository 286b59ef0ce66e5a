/*
 * Collects the group's widgets anew each frame, advances one shared timer, and sets every widget's
 * size and colour from the two curves at that widget's own phase.
 */
#include "ui/WidgetGroupAnimate.h"

#include <cmath>

#include "engine/GameObject.h"
#include "engine/Time.h"
#include "uikit/UIWidget.h"

namespace ui {

void WidgetGroupAnimate::Update() {
    // The list holds raw pointers for this frame only: it is filled anew each frame.
    widgets = gameObject()->GetComponentsInChildren<uikit::UIWidget>();
    timer += ignoreTimeScale ? engine::Time::unscaledDeltaTime() : engine::Time::deltaTime();
    if (timer >= duration) {
        // Keeps the remainder, so the wave does not jump: with duration 1, 1.25 becomes 0.25. If a
        // full period is still left, or duration is 0, the timer restarts at 0.
        timer -= duration;
        if (timer >= duration) timer = 0;
    }
    size_t n = widgets.size();
    for (size_t i = 0; i < n; ++i) {
        // With four widgets and half a period gone, the last one gets 0.5 + 0.75 = 1.25, which
        // wraps to 0.25.
        float x = (duration > 0 ? timer / duration : 0.0f) + float(i) / float(n);
        float t = x - std::floor(x);
        float sc = engine::Mathf::Clamp01(scaleCurve.Evaluate(t));
        float cc = engine::Mathf::Clamp01(colorCurve.Evaluate(t));
        engine::Vector3 size = fromScale + (toScale - fromScale) * sc;
        engine::Color col(fromColor.r + (toColor.r - fromColor.r) * cc, fromColor.g + (toColor.g - fromColor.g) * cc,
                          fromColor.b + (toColor.b - fromColor.b) * cc, fromColor.a + (toColor.a - fromColor.a) * cc);
        widgets[i]->SetDimensions(engine::Mathf::RoundToInt(size.x), engine::Mathf::RoundToInt(size.y));
        widgets[i]->SetColor(col);
    }
}

}  // namespace ui
