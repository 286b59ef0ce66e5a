/*
 * Moves content behind a clip window that stays in place, by dragging or by springs. A drag comes
 * in through Press and Drag, becomes a local offset and ends in MoveRelative, which shifts the
 * transform and the clip offset by opposite amounts. On release, ConstrainOffset works out how far
 * the content has strayed, and that offset is applied at once or handed to a SpringPanel, which
 * makes the same opposite shift on each step. Drag does nothing until a Press has been accepted.
 */
#include "uikit/UIScrollView.h"

#include <cmath>

#include "engine/GameObject.h"
#include "engine/Time.h"
#include "engine/Transform.h"
#include "uikit/UICamera.h"
#include "uikit/UIMath.h"
#include "uikit/UIPanel.h"

namespace uikit {
namespace {
// The share of the way covered in `delta` seconds by a spring of this strength.
float SpringShare(float strength, float delta) { return 1.0f - std::exp(-strength * delta); }
}  // namespace

SpringPanel* SpringPanel::current = nullptr;
SpringPosition* SpringPosition::current = nullptr;

// Reuses the object's spring if it has one, so a new target replaces the old one instead of
// competing with it. The old callback is cleared too, so a caller sets onFinished on the returned
// spring after this call. Returns null for a dead object.
SpringPanel* SpringPanel::Begin(engine::GameObject* go, const Vector3& pos, float strength) {
    if (!engine::Object::Alive(go)) return nullptr;
    auto* sp = go->GetComponent<SpringPanel>();
    if (!sp) sp = go->AddComponent<SpringPanel>();
    sp->target = pos;
    sp->strength = strength;
    sp->onFinished = nullptr;
    sp->SetEnabled(true);
    return sp;
}

void SpringPanel::AdvanceTowardsPosition(float delta) {
    auto* panel = GetComponent<UIPanel>();
    engine::Transform* t = transform();
    Vector3 before = t->localPosition();
    // The share is exponential, so the path does not depend on how the time is cut into frames: at
    // strength 10, a step of 0.1 s covers 1 - e^-1, about 63% of what is left, and two steps of
    // 0.05 s cover the same.
    Vector3 after = before + (target - before) * SpringShare(strength, delta);
    // An exponential approach only creeps nearer, so within 0.01 units the target is taken exactly
    // and the spring ends.
    bool done = (after - target).sqrMagnitude() < 0.01f * 0.01f;
    if (done) after = target;
    t->SetLocalPosition(after);
    if (panel) {
        // Uses the distance really moved, including the final snap, so position and clip offset do
        // not drift apart.
        Vector3 moved = after - before;
        Vector2 o = panel->clipOffset();
        panel->SetClipOffset(Vector2(o.x - moved.x, o.y - moved.y));
    }
    if (done) {
        // Disabled before the callback runs, so that a callback which calls Begin again leaves the
        // spring enabled.
        SetEnabled(false);
        if (onFinished) {
            current = this;
            onFinished();
            current = nullptr;
        }
    }
}

// Unscaled time keeps the spring moving while the game's time scale is zero.
void SpringPanel::Update() { AdvanceTowardsPosition(engine::Time::unscaledDeltaTime()); }

// Leaves worldSpace and ignoreTimeScale as they are on a reused component; worldSpace decides
// whether pos is read as a world or a local position.
SpringPosition* SpringPosition::Begin(engine::GameObject* go, const Vector3& pos, float strength) {
    if (!engine::Object::Alive(go)) return nullptr;
    auto* sp = go->GetComponent<SpringPosition>();
    if (!sp) sp = go->AddComponent<SpringPosition>();
    sp->target = pos;
    sp->strength = strength;
    sp->onFinished = nullptr;
    sp->SetEnabled(true);
    return sp;
}

void SpringPosition::Update() {
    float dt = ignoreTimeScale ? engine::Time::unscaledDeltaTime() : engine::Time::deltaTime();
    engine::Transform* t = transform();
    Vector3 before = worldSpace ? t->position() : t->localPosition();
    Vector3 after = before + (target - before) * SpringShare(strength, dt);
    bool done = (after - target).sqrMagnitude() < 0.01f * 0.01f;
    if (done) after = target;
    if (worldSpace) t->SetPosition(after);
    else t->SetLocalPosition(after);
    if (done) {
        SetEnabled(false);
        if (onFinished) {
            current = this;
            onFinished();
            current = nullptr;
        }
    }
}

UIPanel* UIScrollView::panel() const { return GetComponent<UIPanel>(); }

engine::Bounds UIScrollView::bounds() const { return UIMath::CalculateRelativeWidgetBounds(transform(), transform()); }

bool UIScrollView::canMoveHorizontally() const {
    return movement == Movement::Horizontal || movement == Movement::Unrestricted ||
           (movement == Movement::Custom && customMovement.x != 0);
}

bool UIScrollView::canMoveVertically() const {
    return movement == Movement::Vertical || movement == Movement::Unrestricted ||
           (movement == Movement::Custom && customMovement.y != 0);
}

// Without disableDragIfFits a drag is always allowed. Otherwise the content must exceed the clip's
// width (z) or height (w) on an axis that may move, and without a panel there is no clip to
// compare with.
bool UIScrollView::shouldMove() const {
    if (!disableDragIfFits) return true;
    UIPanel* p = panel();
    if (!p) return false;
    Vector4 clip = p->finalClipRegion();
    engine::Bounds b = bounds();
    Vector3 size = b.size();
    return (canMoveHorizontally() && size.x > clip.z) || (canMoveVertically() && size.y > clip.w);
}

// Keeps the sum of local position and clip offset constant in x and y; ResetPosition relies on
// this to find the way back.
void UIScrollView::MoveRelative(const Vector3& relative) {
    engine::Transform* t = transform();
    t->SetLocalPosition(t->localPosition() + relative);
    if (UIPanel* p = panel()) {
        Vector2 o = p->clipOffset();
        p->SetClipOffset(Vector2(o.x - relative.x, o.y - relative.y));
    }
}

void UIScrollView::MoveAbsolute(const Vector3& absolute) {
    engine::Transform* t = transform();
    // Subtracting the transformed origin cancels the translation, leaving only the rotated and
    // scaled offset.
    Vector3 a = t->InverseTransformPoint(absolute), b = t->InverseTransformPoint(Vector3::zero);
    MoveRelative(a - b);
}

Vector3 UIScrollView::ConstrainOffset() const {
    UIPanel* p = panel();
    if (!p) return Vector3::zero;
    Vector4 c = p->finalClipRegion();
    engine::Bounds b = bounds();
    float hw = c.z * 0.5f, hh = c.w * 0.5f;
    // The soft edge counts as margin, so content comes to rest inside it.
    if (p->clipping() == UIPanel::Clipping::SoftClip) hw -= p->clipSoftness().x, hh -= p->clipSoftness().y;
    auto axis = [](float bmin, float bmax, float cmin, float cmax) {
        // Content smaller than the view keeps its start at the view's start.
        if (bmax - bmin < cmax - cmin) return cmin - bmin;
        // For a view from -100 to 100, content at -80..220 leaves a gap at the start and gets -20;
        // content at -250..50 leaves one at the end and gets +50. Content covering both edges gets
        // 0.
        if (bmin > cmin) return cmin - bmin;
        if (bmax < cmax) return cmax - bmax;
        return 0.0f;
    };
    Vector3 off;
    if (canMoveHorizontally()) off.x = axis(b.min().x, b.max().x, c.x - hw, c.x + hw);
    // Y is negated going in and coming out, so that the start of the axis is the top. Content from
    // -10 to 40 in a view from -100 to 100 gets +60, which puts its top at 100.
    if (canMoveVertically()) off.y = -axis(-b.max().y, -b.min().y, -(c.y + hh), -(c.y - hh));
    return off;
}

bool UIScrollView::RestrictWithinBounds(bool instant) {
    Vector3 off = ConstrainOffset();
    // Offsets under 0.001 units count as inside, so rounding does not start another correction.
    if (off.sqrMagnitude() < 1e-6f) return false;
    // Only MomentumAndSpring eases back; the other effects move at once even when instant is
    // false.
    if (instant || dragEffect != DragEffect::MomentumAndSpring) {
        MoveRelative(off);
    } else {
        SpringPanel::Begin(gameObject(), transform()->localPosition() + off, 13.0f);
    }
    return true;
}

void UIScrollView::DisableSpring() {
    if (auto* sp = GetComponent<SpringPanel>()) sp->SetEnabled(false);
}

void UIScrollView::ResetPosition() {
    UIPanel* p = panel();
    if (!p) return;
    engine::Transform* t = transform();
    Vector2 o = p->clipOffset();
    // Undo every move: position and clip offset back to where they were together.
    t->SetLocalPosition(t->localPosition() + Vector3(o.x, o.y, 0));
    // Cleared only after the old offset was added to the position. After a move by (0, 120) the
    // offset is (0, -120), and adding it cancels the move.
    p->SetClipOffset(Vector2(0, 0));
    RestrictWithinBounds(true);
}

void UIScrollView::Press(bool pressed) {
    if (!GetEnabled()) return;
    if (pressed) {
        if (!shouldMove()) return;
        mPressed = true;
        mDragStarted = false;
        mLastPos = UICamera::lastEventPosition;
        // A spring still running would pull the content away from the pointer.
        DisableSpring();
    } else if (mPressed) {
        mPressed = false;
        // Runs before onDragFinished, so after an instant correction the handler sees the final
        // position.
        if (restrictWithinPanel) RestrictWithinBounds(dragEffect == DragEffect::None);
        if (mDragStarted && onDragFinished) onDragFinished();
        mDragStarted = false;
    }
}

void UIScrollView::Drag() {
    if (!mPressed || !GetEnabled()) return;
    if (!mDragStarted) {
        mDragStarted = true;
        if (onDragStarted) onDragStarted();
    }
    Vector2 now = UICamera::lastEventPosition;
    Vector2 d = now - mLastPos;
    // Stored before the camera check, so movement made without a camera is dropped rather than
    // added to a later drag.
    mLastPos = now;
    engine::Camera* cam = UICamera::mainCamera();
    if (!cam) return;
    // The screen movement in the content's parent space.
    Vector3 a = cam->ScreenToWorldPoint(Vector3(now.x - d.x, now.y - d.y, 0));
    Vector3 b = cam->ScreenToWorldPoint(Vector3(now.x, now.y, 0));
    engine::Transform* parent = transform()->parent();
    Vector3 move = parent ? parent->InverseTransformPoint(b) - parent->InverseTransformPoint(a) : b - a;
    // Axes are locked after the conversion, so they are the parent's axes and not the screen's,
    // which matters for a rotated parent.
    if (!canMoveHorizontally()) move.x = 0;
    if (!canMoveVertically()) move.y = 0;
    move.z = 0;
    MoveRelative(move);
}

void UIDragScrollView::Start() {
    // A view assigned beforehand is kept; the parents are searched only when there is none.
    if (!scrollView) scrollView = gameObject()->GetComponentInParent<UIScrollView>();
}

void UIDragScrollView::OnPress(bool pressed) {
    if (UIScrollView* s = scrollView.Get(); s && GetEnabled()) s->Press(pressed);
}

void UIDragScrollView::OnDrag(const engine::Vector2&) {
    if (UIScrollView* s = scrollView.Get(); s && GetEnabled()) s->Drag();
}

}  // namespace uikit
