#pragma once
// Scrolling: a scroll view moves its panel under a drag (keeping the clipped area in place on
// screen), springs its content back inside the clip, and the spring components move a panel
// or an object to a target.
#include "engine/Component.h"
#include "uikit/EventDelegate.h"
#include "uikit/UIEventHandler.h"
#include "uikit/UIRect.h"

namespace uikit {

class UIPanel;

// Moves a panel to a target local position, shifting its clip offset the other way so that
// the clipped area stays where it is while the content moves.
class SpringPanel : public engine::MonoBehaviour {
public:
    static SpringPanel* current;
    Vector3 target;
    float strength = 10.0f;
    EventDelegate::Callback onFinished;

    static SpringPanel* Begin(engine::GameObject* go, const Vector3& pos, float strength);
    // Moves the panel by one step of `delta` seconds.
    void AdvanceTowardsPosition(float delta);

    template <class V> static void Describe(V& v) {
        v.template Base<engine::MonoBehaviour>();
        v.Field("target", &SpringPanel::target);
        v.Field("strength", &SpringPanel::strength);
        v.Field("onFinished", &SpringPanel::onFinished);
        v.StaticMethod("Begin", &SpringPanel::Begin);
    }

protected:
    void Update() override;
};

// Moves an object to a target position, easing in.
class SpringPosition : public engine::MonoBehaviour {
public:
    static SpringPosition* current;
    Vector3 target;
    float strength = 10.0f;
    bool worldSpace = false;
    bool ignoreTimeScale = false;
    EventDelegate::Callback onFinished;

    static SpringPosition* Begin(engine::GameObject* go, const Vector3& pos, float strength);

    template <class V> static void Describe(V& v) {
        v.template Base<engine::MonoBehaviour>();
        v.Field("target", &SpringPosition::target);
        v.Field("strength", &SpringPosition::strength);
        v.Field("worldSpace", &SpringPosition::worldSpace);
        v.Field("ignoreTimeScale", &SpringPosition::ignoreTimeScale);
        v.Field("onFinished", &SpringPosition::onFinished);
        v.StaticMethod("Begin", &SpringPosition::Begin);
    }

protected:
    void Update() override;
};

class UIScrollView : public engine::MonoBehaviour, public UIEventHandler {
public:
    enum class Movement { Horizontal = 0, Vertical = 1, Unrestricted = 2, Custom = 3 };
    enum class DragEffect { None = 0, Momentum = 1, MomentumAndSpring = 2 };

    Movement movement = Movement::Horizontal;
    DragEffect dragEffect = DragEffect::MomentumAndSpring;
    bool restrictWithinPanel = true;
    bool disableDragIfFits = false;
    Vector2 customMovement = Vector2(1, 0);
    EventDelegate::Callback onDragStarted;
    EventDelegate::Callback onDragFinished;

    UIPanel* panel() const;
    // The content's widgets, in the panel's space.
    engine::Bounds bounds() const;
    bool canMoveHorizontally() const;
    bool canMoveVertically() const;
    // Whether the content is larger than the clipped area along an axis it may move on.
    bool shouldMove() const;
    bool isDragging() const { return mPressed && mDragStarted; }

    // Moves the panel (and its clip offset the other way) by a local offset.
    void MoveRelative(const Vector3& relative);
    void MoveAbsolute(const Vector3& absolute);
    // Springs (or, when instant, moves) the content back inside the clipped area.
    bool RestrictWithinBounds(bool instant);
    void DisableSpring();
    // Back to the start of the content.
    void ResetPosition();
    void Press(bool pressed);
    void Drag();

    void OnPress(bool pressed) override { Press(pressed); }
    void OnDrag(const engine::Vector2&) override { Drag(); }

    template <class V> static void Describe(V& v) {
        v.template Base<engine::MonoBehaviour>();
        v.Field("movement", &UIScrollView::movement);
        v.Field("dragEffect", &UIScrollView::dragEffect);
        v.Field("restrictWithinPanel", &UIScrollView::restrictWithinPanel);
        v.Field("disableDragIfFits", &UIScrollView::disableDragIfFits);
        v.Field("customMovement", &UIScrollView::customMovement);
        v.Field("onDragStarted", &UIScrollView::onDragStarted);
        v.Field("onDragFinished", &UIScrollView::onDragFinished);
        v.Property("panel", &UIScrollView::panel, nullptr);
        v.Property("bounds", &UIScrollView::bounds, nullptr);
        v.Property("canMoveHorizontally", &UIScrollView::canMoveHorizontally, nullptr);
        v.Property("canMoveVertically", &UIScrollView::canMoveVertically, nullptr);
        v.Property("shouldMove", &UIScrollView::shouldMove, nullptr);
        v.Property("isDragging", &UIScrollView::isDragging, nullptr);
        v.Method("MoveRelative", &UIScrollView::MoveRelative);
        v.Method("MoveAbsolute", &UIScrollView::MoveAbsolute);
        v.Method("RestrictWithinBounds", &UIScrollView::RestrictWithinBounds);
        v.Method("DisableSpring", &UIScrollView::DisableSpring);
        v.Method("ResetPosition", &UIScrollView::ResetPosition);
        v.Method("Press", &UIScrollView::Press);
        v.Method("Drag", &UIScrollView::Drag);
    }

private:
    // The offset that brings the content's bounds inside the clipped area (zero when inside).
    Vector3 ConstrainOffset() const;
    bool mPressed = false;
    bool mDragStarted = false;
    Vector2 mLastPos;
};

// Forwards presses and drags on its object to a scroll view.
class UIDragScrollView : public engine::MonoBehaviour, public UIEventHandler {
public:
    engine::Handle<UIScrollView> scrollView;

    void OnPress(bool pressed) override;
    void OnDrag(const engine::Vector2& delta) override;

    template <class V> static void Describe(V& v) {
        v.template Base<engine::MonoBehaviour>();
        v.Field("scrollView", &UIDragScrollView::scrollView);
    }

protected:
    void Start() override;
};

}  // namespace uikit

namespace engine {
template <> struct Reflect<uikit::UIScrollView::Movement> {
    template <class V> static void Describe(V& v) {
        using M = uikit::UIScrollView::Movement;
        v.Value("Horizontal", M::Horizontal);
        v.Value("Vertical", M::Vertical);
        v.Value("Unrestricted", M::Unrestricted);
        v.Value("Custom", M::Custom);
    }
};
}  // namespace engine

namespace engine {
template <> struct Reflect<uikit::UIScrollView::DragEffect> {
    template <class V> static void Describe(V& v) {
        v.Value("None", uikit::UIScrollView::DragEffect::None);
        v.Value("Momentum", uikit::UIScrollView::DragEffect::Momentum);
        v.Value("MomentumAndSpring", uikit::UIScrollView::DragEffect::MomentumAndSpring);
    }
};
}  // namespace engine
