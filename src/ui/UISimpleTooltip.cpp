/*
 * Turns press events and per-frame polling into long-press callbacks. OnPress arms a timer and
 * records the pointer position; Update, on unscaled time, cancels the press on early movement or
 * reports it and disarms the timer. After a reported press, Update watches only for movement
 * beyond dist.
 */
#include "ui/UISimpleTooltip.h"

#include "engine/Time.h"
#include "uikit/UICamera.h"

namespace ui {

float UISimpleTooltip::tooltipDelay = 0.25f;
float UISimpleTooltip::dist = 50.0f;

void UISimpleTooltip::OnPress(bool isPressed) {
    if (isPressed) {
        pressTimer = 0;
        pressed = true;
        lastPos = uikit::UICamera::lastEventPosition;
    } else {
        Released();
    }
}

void UISimpleTooltip::Released() {
    pressed = false;
    if (GetEnabled() && onLongPressed) {
        longPressed = false;
        onLongPressed(number, false);
    }
}

void UISimpleTooltip::Update() {
    float moved = (uikit::UICamera::lastEventPosition - lastPos).magnitude();
    if (pressed) {
        pressTimer += engine::Time::unscaledDeltaTime();
        // With dist at 50, moving more than 25 before the delay has passed cancels the press.
        if (moved > dist * 0.5f) {
            pressed = false;
        } else if (pressTimer >= tooltipDelay) {
            pressed = false;
            pressTimer = 0;
            if (GetEnabled() && onLongPressed) {
                longPressed = true;
                onLongPressed(number, true);
            }
        }
    } else if (longPressed && moved > dist) {
        Released();
    }
}

}  // namespace ui
