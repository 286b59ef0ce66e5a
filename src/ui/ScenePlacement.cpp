/*
 * Turns a camera view or a tracked local position into a local position, a scale or an active
 * flag. The steps recompute their result from current transforms on each call; the state carried
 * between calls is the cached camera. Share gives the fraction of a range covered, which
 * PositionByY and ScaleAlong use to interpolate. A step whose required target or camera is gone
 * returns and leaves the object as it was.
 */
#include "ui/ScenePlacement.h"

#include <cmath>

#include "engine/GameObject.h"
#include "engine/Mathf.h"
#include "engine/Screen.h"
#include "uikit/UICamera.h"

namespace ui {

using engine::Vector3;

namespace {

// |a| / |b| with a zero span read as a step: at the start 0, anywhere else past the end. The
// plain quotient would be NaN or inf and take the object with it.
float Share(float a, float b) {
    if (b == 0.0f) return a == 0.0f ? 0.0f : 1.0f;
    return std::fabs(a) / std::fabs(b);
}

}  // namespace

void PositionByView::ResetPosition() {
    engine::Transform* target = targetTrans.Get();
    if (!target) return;
    // An assigned camera wins, then the named one, then the main one. Only the main camera is
    // stored; a named one is looked up again on each call.
    engine::Camera* c = cam.Get();
    if (!c && !camName.empty())
        if (engine::GameObject* go = engine::GameObject::Find(camName)) c = go->GetComponent<engine::Camera>();
    if (!c) {
        c = engine::Camera::main();
        cam = c;
    }
    if (!c) return;
    Vector3 v = c->WorldToViewportPoint(target->position());
    float sw = float(engine::Screen::width());
    if (engine::Camera* ev = uikit::UICamera::currentCamera.Get()) sw *= ev->rect.width;
    float sh = float(engine::Screen::height());
    float w = width, h = height;
    // One side is kept and the other follows the screen's shape: width 1920 on a 1000 by 500
    // screen gives height 960. A zero screen size keeps the configured value.
    if (fitWidth)
        h = sw > 0 ? w * sh / sw : h;
    else
        w = sh > 0 ? h * sw / sh : w;
    transform()->SetLocalPosition(Vector3(v.x * w, v.y * h, 0));
}

void PositionByY::LateUpdate() {
    engine::Transform* self = selfTrans.Get();
    float y = (self ? self : transform())->localPosition().y;
    if (engine::Transform* rel = relativeTrans.Get()) y += rel->localPosition().y;
    // Share is never negative, so only the upper end needs a limit. With minY 0 and maxY 200, a
    // height of 50 gives 0.25.
    float t = std::min(Share(y - minY, maxY - minY), 1.0f);
    transform()->SetLocalPosition(minPos + (maxPos - minPos) * t);
}

namespace {

// Share drops the sign, so items on both sides of the start scale alike: with range 0 to 1000 and
// scales 1 to 0.8, both 500 and -500 give 0.9.
void ScaleAlong(engine::Transform* t, float along, float from, float to, float fromScale, float toScale) {
    float k = engine::Mathf::Clamp01(Share(along - from, to - from));
    float s = fromScale + (toScale - fromScale) * k;
    t->SetLocalScale(Vector3(s, s, 1));
}

}  // namespace

void ScaleByLocalX::LateUpdate() {
    float x = transform()->localPosition().x;
    if (engine::Transform* a = antiTrans.Get()) x += a->localPosition().x;
    ScaleAlong(transform(), x, fromX, toX, fromScale, toScale);
}

void ScaleByLocalY::LateUpdate() {
    float y = transform()->localPosition().y;
    if (engine::Transform* a = antiTrans.Get()) y += a->localPosition().y;
    ScaleAlong(transform(), y, fromY, toY, fromScale, toScale);
}

void FuncItem::Reset() { subTrans = transform()->Find("Offset"); }

void FuncItem::ResetItem() {
    engine::Transform* sub = subTrans.Get();
    if (!sub) return;
    // Taken once; taken again only after that camera is gone.
    if (!cam) {
        cam = engine::Camera::main();
        camTrans = cam ? cam->transform() : nullptr;
    }
    engine::Camera* c = cam.Get();
    engine::Transform* ct = camTrans.Get();
    if (!c || !ct) return;
    Vector3 p = transform()->position() + center;
    Vector3 cp = ct->position();
    float d = Vector3::Dot(p - cp, ct->forward());
    // Half the view's width at the item's depth: depth 10, a 90 degree field of view and aspect
    // 1.5 give 15.
    float hv = d * std::tan(c->fieldOfView * 0.5f * 0.017453292f) * c->aspect();
    bool visible = p.x + size.x >= cp.x - hv && p.x - size.x <= cp.x + hv;
    // Only the content is switched, so this component keeps running and can show it again.
    if (sub->gameObject()->activeSelf() != visible) sub->gameObject()->SetActive(visible);
}

}  // namespace ui
