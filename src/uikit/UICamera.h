#pragma once
// The UI camera: turns touches into events on the object whose collider is hit, the widget
// with the highest depth first. A touch that goes down presses (OnPress true, with OnHover);
// moving it past the drag threshold starts a drag (OnDragStart, then OnDrag per movement,
// OnDragEnd on release); holding it still shows the tooltip and then reports a long press;
// lifting it releases (OnPress false) and, without a drag, clicks when it is still over the
// pressed object. Events go to the behaviours that handle them (UIEventHandler) and, as the
// messages "OnPress", "OnClick", "OnDragStart", "OnDrag", "OnDragEnd", "OnHover", "OnTooltip"
// and "OnLongPress", to any receiver on the object.
#include <vector>

#include "engine/Camera.h"
#include "engine/Collider.h"
#include "engine/Component.h"
#include "engine/Input.h"

namespace uikit {

class UICamera : public engine::MonoBehaviour {
public:
    enum class Event { Press, Release, Click, DragStart, Drag, DragEnd, HoverOver, HoverOut, TooltipShow, TooltipHide, LongPress };


    // Every enabled UI camera, in the order enabled.
    static std::vector<engine::Handle<UICamera>> list;
    // The screen position of the last event, in pixels.
    static engine::Vector2 lastEventPosition;
    // What the last ray hit (the object, the point in the world).
    static engine::RaycastHit lastHit;
    static engine::Vector3 lastWorldPosition;
    // The camera through which the last event's ray hit.
    static engine::Handle<engine::Camera> currentCamera;
    static engine::Handle<engine::GameObject> hoveredObject;
    static engine::Handle<engine::GameObject> pressedObject;
    static bool isDragging;
    static float touchDragThreshold;
    static float tooltipDelay;
    static float longPressDelay;

    int eventReceiverMask = -1;

    engine::Camera* cachedCamera() const { return GetComponent<engine::Camera>(); }
    // The first UI camera's camera, or none.
    static engine::Camera* mainCamera();
    static UICamera* first();
    // The object under a screen point, through every UI camera (the deepest camera first);
    // sets lastHit and lastWorldPosition. False when nothing is hit.
    static bool Raycast(const engine::Vector3& screenPos);
    static engine::GameObject* Find(const engine::Vector3& screenPos);
    // Delivers one event to the object's behaviours and its message receivers.
    static void Notify(engine::GameObject* go, Event e, const engine::Vector2& delta = engine::Vector2(0, 0));

    template <class V> static void Describe(V& v) {
        v.template Base<engine::MonoBehaviour>();
        v.Field("eventReceiverMask", &UICamera::eventReceiverMask);
        v.StaticField("lastEventPosition", &UICamera::lastEventPosition);
        v.StaticField("lastHit", &UICamera::lastHit);
        v.StaticField("lastWorldPosition", &UICamera::lastWorldPosition);
        v.StaticField("isDragging", &UICamera::isDragging);
        v.StaticField("touchDragThreshold", &UICamera::touchDragThreshold);
        v.StaticField("tooltipDelay", &UICamera::tooltipDelay);
        v.StaticField("longPressDelay", &UICamera::longPressDelay);
        v.StaticProperty("mainCamera", &UICamera::mainCamera, nullptr);
        v.StaticProperty("currentCamera", +[] { return currentCamera.Get(); }, nullptr);
        v.StaticProperty("hoveredObject", +[] { return hoveredObject.Get(); }, nullptr);
        v.StaticMethod("Raycast", &UICamera::Raycast);
    }

protected:
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

private:
    struct TouchState {
        int fingerId = 0;
        bool active = false;
        engine::Handle<engine::GameObject> pressed;
        engine::Vector2 startPos, lastPos;
        float pressTime = 0;
        bool dragStarted = false;
        bool tooltipShown = false;
        bool longPressed = false;
        bool seen = false;
    };
    void ProcessTouch(const engine::Touch& t);
    void Release(TouchState& s, bool cancelled);
    TouchState& StateFor(int fingerId);
    std::vector<TouchState> mTouches;
};

}  // namespace uikit
