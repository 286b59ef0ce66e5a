/*
 * Each class receives one kind of UI event, a click, a press or a drag, and passes it to a stored
 * callback or switches a pair of objects. Where there are add and remove methods, they edit the
 * same field that the set method replaces, so a later set discards what was added. The handlers
 * check that the component is enabled, except those of ThroughNameButton and UISimpleTouch.
 */
#pragma once
// Small forwarders from the UI camera's events on their object to callbacks that Lua sets.
// An unset callback means nobody listens, and the event is dropped.
#include <functional>
#include <string>

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Transform.h"
#include "uikit/UIEventHandler.h"

namespace ui {

// Passes its number to the listeners, so one function can serve a row of buttons and tell them
// apart: with number 3 a click calls onClick(3). A disabled component drops the click.
class IntButton : public engine::MonoBehaviour, public uikit::UIEventHandler {
public:
    using Callback = std::function<void(int)>;
    Callback onClick;
    int number = 1;

    // Replaces all listeners at once, including added ones; an empty callback leaves the button
    // silent.
    void SetOnClick(Callback cb) { onClick = std::move(cb); }
    // Listeners run in the order added; removing drops the latest registration of the function.
    void AddOnClick(Callback cb);
    void RemoveOnClick(Callback cb);
    // Acts on the whole scene object, whereas disabling the component only stops its clicks.
    void SetActive(bool isActive) { gameObject()->SetActive(isActive); }
    engine::Transform* getTransform() const { return transform(); }
    void OnClick() override;

    // The names given as text are separate from the C++ names, so renaming a member does not
    // change what the visitor is told.
    template <class V> static void Describe(V& v) {
        v.template Base<engine::MonoBehaviour>();
        v.Field("onClick", &IntButton::onClick);
        v.Field("number", &IntButton::number);
        v.Method("SetOnClick", &IntButton::SetOnClick);
        v.Method("AddOnClick", &IntButton::AddOnClick);
        v.Method("RemoveOnClick", &IntButton::RemoveOnClick);
        v.Method("SetActive", &IntButton::SetActive);
        v.Method("getTransform", &IntButton::getTransform);
    }
};

// Works as IntButton does, but also hands over the button's own transform, so a listener can use
// its place without a search.
class IntTransformButton : public engine::MonoBehaviour, public uikit::UIEventHandler {
public:
    using Callback = std::function<void(int, engine::Transform*)>;
    Callback onClick;
    int number = 1;

    void SetOnClick(Callback cb) { onClick = std::move(cb); }
    void AddOnClick(Callback cb);
    void RemoveOnClick(Callback cb);
    void OnClick() override;

    template <class V> static void Describe(V& v) {
        v.template Base<engine::MonoBehaviour>();
        v.Field("onClick", &IntTransformButton::onClick);
        v.Field("number", &IntTransformButton::number);
        v.Method("SetOnClick", &IntTransformButton::SetOnClick);
        v.Method("AddOnClick", &IntTransformButton::AddOnClick);
        v.Method("RemoveOnClick", &IntTransformButton::RemoveOnClick);
    }
};

// Reports the name of the scene object behind the UI where it was clicked.
class ThroughNameButton : public engine::MonoBehaviour, public uikit::UIEventHandler {
public:
    using Callback = std::function<void(std::string)>;
    Callback onClick;

    void SetOnClick(Callback cb) { onClick = std::move(cb); }
    void AddOnClick(Callback cb);
    void RemoveOnClick(Callback cb);
    // Casts a ray along +z from the x and y of the last UI hit, starting 0.001 behind the own
    // collider's centre: with the centre at z = 5 it starts at 5.001. If the ray meets nothing, no
    // listener is called.
    void OnClick() override;

    template <class V> static void Describe(V& v) {
        v.template Base<engine::MonoBehaviour>();
        v.Field("onClick", &ThroughNameButton::onClick);
        v.Method("SetOnClick", &ThroughNameButton::SetOnClick);
        v.Method("AddOnClick", &ThroughNameButton::AddOnClick);
        v.Method("RemoveOnClick", &ThroughNameButton::RemoveOnClick);
    }
};

// Holds a single callback without arguments; there is no add or remove, so a second SetOnClick
// drops the first.
class UISimpleButton : public engine::MonoBehaviour, public uikit::UIEventHandler {
public:
    using Callback = std::function<void()>;
    Callback onClick;

    void SetOnClick(Callback cb) { onClick = std::move(cb); }
    void OnClick() override {
        if (GetEnabled() && onClick) onClick();
    }

    template <class V> static void Describe(V& v) {
        v.template Base<engine::MonoBehaviour>();
        v.Field("onClick", &UISimpleButton::onClick);
        v.Method("SetOnClick", &UISimpleButton::SetOnClick);
    }
};

// Shows one object while pressed and another while not.
class UISimpleButtonGameObject : public engine::MonoBehaviour, public uikit::UIEventHandler {
public:
    // Either may be unset; the other is still switched.
    engine::Handle<engine::GameObject> offObj, onObj;

    // A press shows onObj and hides offObj, and a release does the reverse. While the component is
    // disabled the pair keeps its last look.
    void OnPress(bool pressed) override;

    template <class V> static void Describe(V& v) {
        v.template Base<engine::MonoBehaviour>();
        v.Field("offObj", &UISimpleButtonGameObject::offObj);
        v.Field("onObj", &UISimpleButtonGameObject::onObj);
    }

protected:
    // Sets the released look whatever state the two objects were saved in.
    void Awake() override;
};

// Passes the x and y of each drag event on as received, with no conversion to UI units.
class UISimpleDrag : public engine::MonoBehaviour, public uikit::UIEventHandler {
public:
    using Callback = std::function<void(float, float)>;
    Callback onDrag;

    void SetOnDrag(Callback cb) { onDrag = std::move(cb); }
    void OnDrag(const engine::Vector2& d) override {
        if (GetEnabled() && onDrag) onDrag(d.x, d.y);
    }

    template <class V> static void Describe(V& v) {
        v.template Base<engine::MonoBehaviour>();
        v.Field("onDrag", &UISimpleDrag::onDrag);
        v.Method("SetOnDrag", &UISimpleDrag::SetOnDrag);
    }
};

// Press and release, reported whether or not the component is enabled.
class UISimpleTouch : public engine::MonoBehaviour, public uikit::UIEventHandler {
public:
    using Callback = std::function<void()>;
    Callback onDown, onUp;

    // Sets both sides together, so an empty callback for one of them clears that side.
    void SetOnClick(Callback down, Callback up) {
        onDown = std::move(down);
        onUp = std::move(up);
    }
    void OnPress(bool pressed) override {
        if (pressed && onDown) onDown();
        if (!pressed && onUp) onUp();
    }

    template <class V> static void Describe(V& v) {
        v.template Base<engine::MonoBehaviour>();
        v.Field("onDown", &UISimpleTouch::onDown);
        v.Field("onUp", &UISimpleTouch::onUp);
        v.Method("SetOnClick", &UISimpleTouch::SetOnClick);
    }
};

}  // namespace ui
