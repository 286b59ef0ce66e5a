/*
 * Turns the chosen side into a viewport point between 0 and 1, adds both offsets, and moves the
 * object to the matching world point at its present depth.
 */
#include "uikit/UIAnchor.h"

#include "engine/Transform.h"
#include "uikit/UICamera.h"

namespace uikit {

void UIAnchor::Update() {
    engine::Camera* cam = uiCamera ? uiCamera.Get() : UICamera::mainCamera();
    // Returning here comes before the runOnlyOnce step, so without a camera the component stays
    // enabled and can try again at the next Update.
    if (!cam) return;
    using S = Side;
    float vx = (side == S::BottomLeft || side == S::Left || side == S::TopLeft)       ? 0.0f
               : (side == S::TopRight || side == S::Right || side == S::BottomRight) ? 1.0f
                                                                                      : 0.5f;
    float vy = (side == S::BottomLeft || side == S::Bottom || side == S::BottomRight) ? 0.0f
               : (side == S::TopLeft || side == S::Top || side == S::TopRight)       ? 1.0f
                                                                                      : 0.5f;
    engine::Rect px = cam->pixelRect();
    // Pixels become a share of the view: 64 on a 1280-pixel width adds 0.05. A view of no size
    // drops the pixel part instead of dividing by zero.
    vx += relativeOffset.x + (px.width > 0 ? pixelOffset.x / px.width : 0.0f);
    vy += relativeOffset.y + (px.height > 0 ? pixelOffset.y / px.height : 0.0f);
    engine::Transform* t = transform();
    engine::Transform* ct = cam->transform();
    // Keep the object's depth in front of the camera; only its place across the view changes.
    float depth = engine::Vector3::Dot(t->position() - ct->position(), ct->forward());
    t->SetPosition(cam->ViewportToWorldPoint(engine::Vector3(vx, vy, depth)));
    if (runOnlyOnce) SetEnabled(false);
}

}  // namespace uikit
