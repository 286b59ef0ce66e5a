#pragma once
// Click-through buttons: a click on the UI casts a ray from just behind the UI hit point into
// the scene, and the object found there is sent "OnClick" and may be reported to Lua.
#include <functional>
#include <string>

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Math.h"
#include "uikit/UIEventHandler.h"

namespace ui {

class TElement : public engine::MonoBehaviour, public uikit::UIEventHandler {
public:
    static engine::Vector3 rayOffset;

    // The object of the first collider behind the last UI hit, or none.
    static engine::GameObject* FindTarget();

    template <class V> static void Describe(V& v) {
        v.template Base<engine::MonoBehaviour>();
        v.StaticField("rayOffset", &TElement::rayOffset);
    }
};

// The shared fields of the three buttons below (described as theirs).
class TButtonBase : public TElement {
public:
    using Callback = std::function<void(int)>;
    std::string name = "defalut";
    Callback onClick;
    int number = 1;

    void SetOnClick(Callback cb) { onClick = std::move(cb); }

    template <class V> static void Describe(V& v) {
        v.template Base<TElement>();
        v.template Constructor<>();
        v.Field("name", &TButtonBase::name);
        v.Field("onClick", &TButtonBase::onClick);
        v.Field("number", &TButtonBase::number);
        v.Method("SetOnClick", &TButtonBase::SetOnClick);
    }

protected:
    void Report() {
        if (GetEnabled() && onClick) onClick(number);
    }
};

// Sends "OnClick" to any target; reports when the target's name contains `name`.
class TButtonAll : public TButtonBase {
public:
    void OnClick() override;
    template <class V> static void Describe(V& v) {
        TButtonBase::Describe(v);
        v.Method("OnClick", &TButtonAll::OnClick);
    }
};

// Sends and reports only for a target whose name contains `name`.
class TButtonOnly : public TButtonBase {
public:
    void OnClick() override;
    template <class V> static void Describe(V& v) {
        TButtonBase::Describe(v);
        v.Method("OnClick", &TButtonOnly::OnClick);
    }
};

// Sends and reports only for a target whose parent's name contains `name`.
class TButtonParentOnly : public TButtonBase {
public:
    void OnClick() override;
    template <class V> static void Describe(V& v) {
        TButtonBase::Describe(v);
        v.Method("OnClick", &TButtonParentOnly::OnClick);
    }
};

}  // namespace ui
