#pragma once
// What a behaviour implements to receive the UI camera's events on its object. Every
// behaviour of the hit object gets them, enabled or not; each decides what a disabled one does.
#include "engine/Math.h"

namespace uikit {

class UIEventHandler {
public:
    virtual ~UIEventHandler() = default;
    virtual void OnPress(bool /*pressed*/) {}
    virtual void OnClick() {}
    virtual void OnDragStart() {}
    // The movement since the last drag event, in screen pixels.
    virtual void OnDrag(const engine::Vector2& /*delta*/) {}
    virtual void OnDragEnd() {}
    virtual void OnHover(bool /*over*/) {}
    virtual void OnTooltip(bool /*show*/) {}
    virtual void OnLongPress() {}
};

}  // namespace uikit
