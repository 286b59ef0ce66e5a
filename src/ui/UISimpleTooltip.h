#pragma once
// Long press: a press held still for `tooltipDelay` reports (number, true); every release
// reports (number, false), and so does moving far away after a long press.
#include <functional>

#include "engine/Component.h"
#include "uikit/UIEventHandler.h"

namespace ui {

class UISimpleTooltip : public engine::MonoBehaviour, public uikit::UIEventHandler {
public:
    using Callback = std::function<void(int, bool)>;
    static float tooltipDelay;
    static float dist;

    int number = 1;
    Callback onLongPressed;
    engine::Vector2 lastPos;

    void SetOnLongPressed(Callback cb) { onLongPressed = std::move(cb); }
    void OnPress(bool pressed) override;

    template <class V> static void Describe(V& v) {
        v.template Base<engine::MonoBehaviour>();
        v.StaticField("tooltipDelay", &UISimpleTooltip::tooltipDelay);
        v.StaticField("dist", &UISimpleTooltip::dist);
        v.Field("number", &UISimpleTooltip::number);
        v.Field("onLongPressed", &UISimpleTooltip::onLongPressed);
        v.Field("lastPos", &UISimpleTooltip::lastPos);
        v.Method("SetOnLongPressed", &UISimpleTooltip::SetOnLongPressed);
    }

protected:
    void Update() override;

private:
    void Released();
    bool pressed = false;
    float pressTimer = 0;
    bool longPressed = false;
};

}  // namespace ui
