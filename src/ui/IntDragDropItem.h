#pragma once
// Drag and drop of an item in a UI panel: while dragged it follows the touch above the other
// items, with its click switched off, and reports its place when dropped.
#include <functional>

#include "engine/Collider.h"
#include "engine/Component.h"
#include "uikit/UIEventHandler.h"

namespace uikit {
class UIButton;
class UIPanel;
class UIRoot;
}  // namespace uikit

namespace ui {

class IntButton;

class IntDragDropItem : public engine::MonoBehaviour, public uikit::UIEventHandler {
public:
    using Callback = std::function<void(int, engine::Vector3)>;
    float pressAndHoldDelay = 1.0f;
    float scale = 0.8f;
    int number = 1;
    Callback onDragEnd;

    void StartDragging();
    void StopDragging(engine::GameObject* go);

    void OnPress(bool pressed) override;
    void OnDragStart() override;
    void OnDrag(const engine::Vector2& delta) override;
    void OnDragEnd() override;

    template <class V> static void Describe(V& v) {
        v.template Base<engine::MonoBehaviour>();
        v.Field("pressAndHoldDelay", &IntDragDropItem::pressAndHoldDelay);
        v.Field("scale", &IntDragDropItem::scale);
        v.Field("number", &IntDragDropItem::number);
        v.Field("onDragEnd", &IntDragDropItem::onDragEnd);
    }

protected:
    void Awake() override;
    void Start() override;

private:
    void SetControlEnabled(bool on);
    engine::Handle<uikit::UIRoot> mRoot;
    engine::Handle<uikit::UIPanel> mPanel;
    engine::Handle<engine::Transform> mTrans;
    engine::Handle<engine::Collider> mCollider;
    engine::Handle<uikit::UIButton> mButton;
    engine::Handle<IntButton> mIntButton;
    float mPressTime = 0;
    bool mPressed = false;
    bool mDragging = false;
};

}  // namespace ui
