#include "ui/Buttons.h"

#include "engine/Collider.h"
#include "engine/Physics.h"
#include "luabind/Callback.h"
#include "uikit/UICamera.h"

namespace ui {

// Adding and removing go through the binding layer's combination of callbacks, which knows a
// callback bridged from a Lua function by that function: removing one that Lua added finds it.
void IntButton::AddOnClick(Callback cb) { onClick = luabind::CombineDelegate(onClick, cb, 1); }
void IntButton::RemoveOnClick(Callback cb) { onClick = luabind::CombineDelegate(onClick, cb, 2); }

void IntButton::OnClick() {
    if (GetEnabled() && onClick) onClick(number);
}

void IntTransformButton::AddOnClick(Callback cb) { onClick = luabind::CombineDelegate(onClick, cb, 1); }
void IntTransformButton::RemoveOnClick(Callback cb) { onClick = luabind::CombineDelegate(onClick, cb, 2); }

void IntTransformButton::OnClick() {
    if (GetEnabled() && onClick) onClick(number, transform());
}

void ThroughNameButton::AddOnClick(Callback cb) { onClick = luabind::CombineDelegate(onClick, cb, 1); }
void ThroughNameButton::RemoveOnClick(Callback cb) { onClick = luabind::CombineDelegate(onClick, cb, 2); }

void ThroughNameButton::OnClick() {
    if (!onClick) return;
    engine::Vector3 hit = uikit::UICamera::lastWorldPosition;
    // Behind the own box collider's centre; an object without one starts from its own depth.
    float z = transform()->position().z;
    if (auto* box = GetComponent<engine::BoxCollider>()) z = transform()->TransformPoint(box->center).z;
    engine::RaycastHit h;
    if (engine::Physics::Raycast(engine::Vector3(hit.x, hit.y, z + 0.001f), engine::Vector3(0, 0, 1), h))
        if (auto* go = h.gameObject()) onClick(go->GetName());
}

void UISimpleButtonGameObject::Awake() {
    if (auto* o = offObj.Get()) o->SetActive(true);
    if (auto* o = onObj.Get()) o->SetActive(false);
}

void UISimpleButtonGameObject::OnPress(bool pressed) {
    if (!GetEnabled()) return;
    if (auto* o = offObj.Get()) o->SetActive(!pressed);
    if (auto* o = onObj.Get()) o->SetActive(pressed);
}

}  // namespace ui
