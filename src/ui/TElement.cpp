/*
 * Passes a UI click on to the scene object behind it. FindTarget casts the ray, the button's own
 * name test decides what follows, and Report calls the callback. Report alone checks that the
 * component is enabled; sending the message does not depend on it.
 */
#include "ui/TElement.h"

#include "engine/Debug.h"
#include "engine/Engine.h"
#include "engine/Physics.h"
#include "engine/Transform.h"
#include "uikit/UICamera.h"

namespace ui {

engine::Vector3 TElement::rayOffset = engine::Vector3(0, 0, 0.5f);

engine::GameObject* TElement::FindTarget() {
    engine::RaycastHit h;
    if (!engine::Physics::Raycast(uikit::UICamera::lastWorldPosition + rayOffset, engine::Vector3(0, 0, 1), h))
        return nullptr;
    return h.gameObject();
}

void TButtonAll::OnClick() {
    engine::GameObject* target = FindTarget();
    if (!target) return;
    engine::Engine::SendMessage(target, "OnClick", "");
    // The target's own handler may destroy it, so it must be checked before its name is read.
    if (engine::Object::Alive(target) && target->GetName().find(name) != std::string::npos) Report();
}

void TButtonOnly::OnClick() {
    engine::GameObject* target = FindTarget();
    // The name is tested before sending, so the target is not touched after its handler has run.
    if (!target || target->GetName().find(name) == std::string::npos) return;
    engine::Engine::SendMessage(target, "OnClick", "");
    Report();
}

void TButtonParentOnly::OnClick() {
    engine::GameObject* target = FindTarget();
    if (!target) return;
    engine::Transform* parent = target->transform()->parent();
    if (!parent) {
        engine::Debug::Log(target->GetName() + " has no parent");
        return;
    }
    engine::Debug::Log(parent->gameObject()->GetName());
    if (parent->gameObject()->GetName().find(name) == std::string::npos) return;
    engine::Engine::SendMessage(target, "OnClick", "");
    Report();
}

}  // namespace ui
