/*
 * Moves an item with the touch between drag start and drag end. StartDragging and StopDragging
 * form a pair: the first switches the click control off and raises the panel, and the second
 * undoes both. The event handlers use mDragging to keep the two in turn, and both rely on the
 * components found in Awake and Start.
 */
#include "ui/IntDragDropItem.h"

#include "engine/GameObject.h"
#include "engine/Time.h"
#include "engine/Transform.h"
#include "ui/Buttons.h"
#include "uikit/Tweens.h"
#include "uikit/UIPanel.h"
#include "uikit/UIRoot.h"
#include "uikit/UIScrollView.h"
#include "uikit/UIWidgetContainer.h"

namespace ui {

void IntDragDropItem::Awake() {
    mTrans = transform();
    mCollider = GetComponent<engine::Collider>();
}

void IntDragDropItem::Start() {
    mButton = GetComponent<uikit::UIButton>();
    mIntButton = GetComponent<IntButton>();
    mPanel = GetComponent<uikit::UIPanel>();
}

void IntDragDropItem::OnPress(bool pressed) {
    if (pressed) mPressTime = engine::Time::realtimeSinceStartup() + pressAndHoldDelay;
    mPressed = pressed;
}

void IntDragDropItem::SetControlEnabled(bool on) {
    // Only the first one present is switched, in the order IntButton, UIButton, collider.
    if (auto* b = mIntButton.Get()) b->SetEnabled(on);
    else if (auto* ub = mButton.Get()) ub->SetIsEnabled(on);
    else if (auto* c = mCollider.Get()) c->enabled = on;
}

void IntDragDropItem::StartDragging() {
    mDragging = true;
    SetControlEnabled(false);
    // StopDragging takes this one step back, so an unpaired call would leave the depth shifted.
    if (auto* p = mPanel.Get()) p->SetDepth(p->depth() + 1);
    mRoot = uikit::UIRoot::FindInParents(gameObject());
    // A running tween or spring would write the position too and pull the item away from the
    // touch.
    if (auto* t = GetComponent<uikit::TweenPosition>()) t->SetEnabled(false);
    if (auto* s = GetComponent<uikit::SpringPosition>()) s->SetEnabled(false);
}

void IntDragDropItem::StopDragging(engine::GameObject*) {
    mDragging = false;
    SetControlEnabled(true);
    if (auto* p = mPanel.Get()) p->SetDepth(p->depth() - 1);
    // Comes last, so the listener finds control and depth already restored.
    if (onDragEnd) onDragEnd(number, transform()->localPosition());
}

void IntDragDropItem::OnDragStart() {
    if (GetEnabled() && !mDragging) StartDragging();
}

void IntDragDropItem::OnDrag(const engine::Vector2& delta) {
    if (!mDragging || !GetEnabled()) return;
    // Outside any UI root a pixel counts as one unit.
    float adj = mRoot ? mRoot->pixelSizeAdjustment() : 1.0f;
    engine::Transform* t = transform();
    engine::Vector3 p = t->localPosition();
    // With adj 1 and scale 0.8, a move of 8 pixels becomes 10 local units; scale must not be 0.
    t->SetLocalPosition(engine::Vector3(p.x + delta.x * adj / scale, p.y + delta.y * adj / scale, p.z));
}

void IntDragDropItem::OnDragEnd() {
    if (GetEnabled() && mDragging) StopDragging(gameObject());
}

}  // namespace ui
