/*
 * Turns the screen size into a UI height in units and a matching uniform scale for the root's
 * transform. UpdateScale and pixelSizeAdjustment both start from activeHeight, so the scale and
 * the units per pixel agree. Roots add themselves to a shared static list in Awake and leave it in
 * OnDestroy.
 */
#include "uikit/UIRoot.h"

#include <algorithm>

#include "engine/Screen.h"
#include "engine/Transform.h"

namespace uikit {

std::vector<engine::Handle<UIRoot>> UIRoot::list;

void UIRoot::Awake() {
    std::erase_if(list, [](auto& h) { return !h; });
    list.emplace_back(this);
}

void UIRoot::OnDestroy() {
    std::erase_if(list, [this](auto& h) { return !h || h.Get() == this; });
}

int UIRoot::activeHeight() const {
    int sw = std::max(1, engine::Screen::width()), sh = std::max(1, engine::Screen::height());
    if (scalingStyle == Scaling::Flexible) return std::clamp(sh, minimumHeight, std::max(minimumHeight, maximumHeight));
    float screenAspect = float(sw) / float(sh);
    float designAspect = float(manualWidth) / float(std::max(1, manualHeight));
    // With both fits on, a 1280x1024 screen (aspect 1.25) is narrower than a 1280x720 design, so
    // the height grows to 1280 / 1.25 = 1024 and the full width still fits.
    if (fitWidth && fitHeight)
        return screenAspect < designAspect ? int(float(manualWidth) / screenAspect) : manualHeight;
    if (fitWidth) return int(float(manualWidth) / screenAspect);
    return manualHeight;
}

float UIRoot::pixelSizeAdjustment() const {
    return float(activeHeight()) / float(std::max(1, engine::Screen::height()));
}

UIRoot* UIRoot::FindInParents(engine::GameObject* go) {
    return engine::Object::Alive(go) ? go->GetComponentInParent<UIRoot>() : nullptr;
}

float UIRoot::GetPixelSizeAdjustment(engine::GameObject* go) {
    UIRoot* r = FindInParents(go);
    return r ? r->pixelSizeAdjustment() : 1.0f;
}

void UIRoot::UpdateScale() {
    float s = 2.0f / float(std::max(1, activeHeight()));
    engine::Vector3 want(s, s, s);
    // Written only on a change, because this runs on every Update.
    if (transform()->localScale() != want) transform()->SetLocalScale(want);
}

}  // namespace uikit
