/*
 * Follows each finger from press to lift and turns its movement and holding time into events on
 * the object it first touched. Once a frame, Update on the first active camera passes the reported
 * touches to ProcessTouch, which casts a ray at the press, sends events through Notify and ends a
 * touch through Release. State per finger lives in mTouches, while the last hit, the pressed
 * object and the drag flag are static and so shared by all fingers.
 */
#include "uikit/UICamera.h"

#include <algorithm>

#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Physics.h"
#include "engine/Time.h"
#include "uikit/UIEventHandler.h"
#include "uikit/UIPanel.h"
#include "uikit/UIWidget.h"

namespace uikit {

std::vector<engine::Handle<UICamera>> UICamera::list;
engine::Vector2 UICamera::lastEventPosition;
engine::RaycastHit UICamera::lastHit;
engine::Handle<engine::Camera> UICamera::currentCamera;
engine::Vector3 UICamera::lastWorldPosition;
engine::Handle<engine::GameObject> UICamera::hoveredObject;
engine::Handle<engine::GameObject> UICamera::pressedObject;
bool UICamera::isDragging = false;
float UICamera::touchDragThreshold = 40.0f;
float UICamera::tooltipDelay = 1.0f;
float UICamera::longPressDelay = 0.5f;

void UICamera::OnEnable() {
    // Handles that no longer lead to a camera are swept out first. The order of the list matters,
    // because first() takes the earliest active entry.
    std::erase_if(list, [](auto& c) { return !c; });
    list.emplace_back(this);
}

void UICamera::OnDisable() {
    std::erase_if(list, [this](auto& c) { return !c || c.Get() == this; });
}

UICamera* UICamera::first() {
    for (auto& c : list)
        if (c && c->isActiveAndEnabled()) return c.Get();
    return nullptr;
}

engine::Camera* UICamera::mainCamera() {
    UICamera* c = first();
    return c ? c->cachedCamera() : nullptr;
}

bool UICamera::Raycast(const engine::Vector3& screenPos) {
    std::vector<UICamera*> cams;
    for (auto& c : list)
        if (c && c->isActiveAndEnabled() && c->cachedCamera()) cams.push_back(c.Get());
    // Stable, so cameras of equal depth keep the order in which they were enabled.
    std::stable_sort(cams.begin(), cams.end(),
                     [](UICamera* a, UICamera* b) { return a->cachedCamera()->depth > b->cachedCamera()->depth; });
    for (UICamera* c : cams) {
        engine::Camera* cam = c->cachedCamera();
        engine::Vector3 vp = cam->ScreenToViewportPoint(screenPos);
        // The viewport runs from 0 to 1 on both axes; a point outside it is left to the next
        // camera.
        if (vp.x < 0 || vp.x > 1 || vp.y < 0 || vp.y > 1) continue;
        // A layer has to be in both masks. The default receiver mask of -1 has every bit set and
        // leaves the choice to the culling mask.
        auto hits = engine::Physics::RaycastAll(cam->ScreenPointToRay(screenPos), engine::Mathf::Infinity,
                                                c->eventReceiverMask & cam->cullingMask);
        const engine::RaycastHit* best = nullptr;
        int bestDepth = 0;
        for (auto& h : hits) {
            engine::GameObject* go = h.gameObject();
            if (!go) continue;
            UIWidget* w = go->GetComponentInParent<UIWidget>();
            // A widget clipped away by its panel is not there to be touched.
            if (w && w->panel() && !w->panel()->IsVisible(h.point)) continue;
            // An object without a widget counts as depth 0, so it wins over a widget of negative
            // depth. On a tie the earlier hit stays: with depths 3, 7, 7 the second is chosen.
            int d = w ? w->depth() : 0;
            if (!best || d > bestDepth) best = &h, bestDepth = d;
        }
        // One accepted hit ends the search, whatever the widget depths under later cameras. On a
        // miss the static results keep their earlier values.
        if (best) {
            lastHit = *best;
            lastWorldPosition = best->point;
            currentCamera = cam;
            return true;
        }
    }
    return false;
}

engine::GameObject* UICamera::Find(const engine::Vector3& screenPos) {
    return Raycast(screenPos) ? lastHit.gameObject() : nullptr;
}

void UICamera::Notify(engine::GameObject* go, Event e, const engine::Vector2& delta) {
    if (!engine::Object::Alive(go)) return;
    for (auto* b : go->GetComponents<engine::Behaviour>()) {
        auto* h = dynamic_cast<UIEventHandler*>(b);
        if (!h || !engine::Object::Alive(b)) continue;
        engine::Engine::Guard("UI event", [&] {
            switch (e) {
                case Event::Press: h->OnPress(true); break;
                case Event::Release: h->OnPress(false); break;
                case Event::Click: h->OnClick(); break;
                case Event::DragStart: h->OnDragStart(); break;
                case Event::Drag: h->OnDrag(delta); break;
                case Event::DragEnd: h->OnDragEnd(); break;
                case Event::HoverOver: h->OnHover(true); break;
                case Event::HoverOut: h->OnHover(false); break;
                case Event::TooltipShow: h->OnTooltip(true); break;
                case Event::TooltipHide: h->OnTooltip(false); break;
                case Event::LongPress: h->OnLongPress(); break;
            }
        });
        // A handler may destroy the object, and then neither the remaining behaviours nor the
        // message receivers are called.
        if (!engine::Object::Alive(go)) return;
    }
    // Indexed by the value of Event, so both must keep the same order: DragEnd is 5 and picks
    // "OnDragEnd".
    static const char* names[] = {"OnPress", "OnPress", "OnClick", "OnDragStart", "OnDrag", "OnDragEnd",
                                  "OnHover", "OnHover", "OnTooltip", "OnTooltip", "OnLongPress"};
    std::string arg;
    if (e == Event::Press || e == Event::HoverOver || e == Event::TooltipShow) arg = "true";
    if (e == Event::Release || e == Event::HoverOut || e == Event::TooltipHide) arg = "false";
    // A delta of (3, -2) is sent as "3.000000,-2.000000".
    if (e == Event::Drag) arg = std::to_string(delta.x) + "," + std::to_string(delta.y);
    engine::Engine::SendMessage(go, names[int(e)], arg);
}

// The reference points into mTouches and holds only until another state is added or erased.
UICamera::TouchState& UICamera::StateFor(int fingerId) {
    for (auto& s : mTouches)
        if (s.fingerId == fingerId) return s;
    TouchState s;
    s.fingerId = fingerId;
    mTouches.push_back(s);
    return mTouches.back();
}

// Click comes last, after the object has been told of its release. A cancelled touch gets the
// other closing events but no click.
void UICamera::Release(TouchState& s, bool cancelled) {
    engine::GameObject* go = s.pressed.Get();
    if (s.dragStarted) Notify(go, Event::DragEnd);
    if (s.tooltipShown) Notify(go, Event::TooltipHide);
    Notify(go, Event::Release);
    Notify(go, Event::HoverOut);
    if (!cancelled && !s.dragStarted && go) {
        engine::GameObject* over = Find(engine::Vector3(s.lastPos.x, s.lastPos.y, 0));
        if (over == go) Notify(go, Event::Click);
    }
    // The finger id survives the reset so that StateFor still finds this entry, which ProcessTouch
    // may reuse at once for a new press.
    const int finger = s.fingerId;
    s = TouchState();
    s.fingerId = finger;
    isDragging = false;
    pressedObject.Reset();
}

void UICamera::ProcessTouch(const engine::Touch& t) {
    TouchState& s = StateFor(t.fingerId);
    s.seen = true;
    lastEventPosition = t.position;
    engine::Vector3 screen(t.position.x, t.position.y, 0);
    // A Began on a finger that is still active means its lift was not reported, so the old press
    // is ended before the new one starts.
    if (t.phase == engine::TouchPhase::Began || !s.active) {
        if (s.active) Release(s, false);
        s.active = true;
        s.startPos = s.lastPos = t.position;
        // Unscaled time lets holds run on while game time is slowed or paused.
        s.pressTime = engine::Time::unscaledTime();
        engine::GameObject* go = Find(screen);
        // Later events of this touch go to this object even after the finger has left it. With
        // nothing hit it is null, and Notify returns at once.
        s.pressed = go;
        pressedObject = go;
        hoveredObject = go;
        Notify(go, Event::HoverOver);
        Notify(go, Event::Press);
        // A touch first seen moving or ending has pressed first and goes on below.
        if (t.phase == engine::TouchPhase::Began) return;
    }
    if (t.phase == engine::TouchPhase::Ended || t.phase == engine::TouchPhase::Canceled) {
        // Release casts its click ray from lastPos, so the final position must be stored first.
        s.lastPos = t.position;
        Release(s, t.phase == engine::TouchPhase::Canceled);
        return;
    }
    engine::Vector2 delta = t.position - s.lastPos;
    s.lastPos = t.position;
    engine::GameObject* go = s.pressed.Get();
    // Measured straight from the press point: at the default 40, a move of (24, 32) is exactly 40
    // and starts nothing, while (24, 33) does.
    if (!s.dragStarted && (t.position - s.startPos).magnitude() > touchDragThreshold) {
        s.dragStarted = true;
        isDragging = true;
        if (s.tooltipShown) {
            // Cleared here so that Release does not hide the tooltip a second time.
            s.tooltipShown = false;
            Notify(go, Event::TooltipHide);
        }
        Notify(go, Event::DragStart);
    }
    if (s.dragStarted) {
        if (delta.x != 0 || delta.y != 0) Notify(go, Event::Drag, delta);
        return;
    }
    // With the default delays the long press is due at 0.5 seconds and the tooltip at 1. If one
    // frame finds both due, the tooltip goes first.
    float held = engine::Time::unscaledTime() - s.pressTime;
    if (!s.tooltipShown && held >= tooltipDelay) {
        s.tooltipShown = true;
        Notify(go, Event::TooltipShow);
    }
    if (!s.longPressed && held >= longPressDelay) {
        s.longPressed = true;
        Notify(go, Event::LongPress);
    }
}

void UICamera::Update() {
    // Only the first UI camera reads input; the ray goes through all of them.
    if (first() != this) return;
    for (auto& s : mTouches) s.seen = false;
    for (int i = 0; i < engine::Input::touchCount(); ++i) ProcessTouch(engine::Input::GetTouch(i));
    // Touches are fed frame by frame: one that is no longer reported was lifted.
    for (auto& s : mTouches)
        if (s.active && !s.seen) Release(s, false);
    // Ended states are erased only after both loops, which hold references into the vector.
    std::erase_if(mTouches, [](const TouchState& s) { return !s.active; });
}

}  // namespace uikit
