#pragma once
// The pieces every Java-backed facade shares: a Java class handle made on first use and kept for
// the run, the receiver made on demand, the first-scene singleton rule, and receivers that take
// the Java side's one-string answers by the name of a described method.
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Reflection.h"
#include "java/Java.h"

namespace platform {

// A callback taking one text, as Lua sets them.
using StringAction = std::function<void(const std::string&)>;

// The handle in `slot`, made from the class name on first use; never released.
inline java::JavaClass& ClassHandle(std::unique_ptr<java::JavaClass>& slot, const char* className) {
    if (!slot) slot = std::make_unique<java::JavaClass>(className);
    return *slot;
}

// The on-demand receiver rule: when `instance` is empty (never set, or its object destroyed), a
// new scene object of that name with the component, surviving scene loads; otherwise nothing.
template <class T> T* EnsureReceiver(engine::Handle<T>& instance, const char* objectName) {
    if (T* r = instance.Get()) return r;
    engine::GameObject* go = engine::GameObject::Create(objectName);
    T* r = go->AddComponent<T>();
    instance = r;
    engine::Object::DontDestroyOnLoad(go);
    return r;
}

// The first-scene singleton rule, for a component when it first runs: a copy that finds the
// instance set removes its own object and is false; the first one survives scene loads, becomes
// the instance and is true (its start-up work follows).
template <class T> bool ClaimSingleton(engine::Handle<T>& instance, T* self) {
    if (T* first = instance.Get(); first && first != self) {
        engine::Object::Destroy(self->gameObject());
        return false;
    }
    engine::Object::DontDestroyOnLoad(self->gameObject());
    instance = self;
    return true;
}

namespace detail {
template <class T> struct AnswerVisitor : engine::VisitorBase {
    T& self;
    const std::string& method;
    const std::string& message;
    bool taken = false;
    AnswerVisitor(T& s, const std::string& m, const std::string& a) : self(s), method(m), message(a) {}
    template <class F> void Method(std::string_view name, F f) {
        if constexpr (std::is_member_function_pointer_v<F> && std::is_invocable_v<F, T&, const std::string&>) {
            if (!taken && name == method) {
                (self.*f)(message);
                taken = true;
            }
        }
    }
};
}  // namespace detail

// A component that takes the Java side's answers: a message (method, text) calls T's described
// method of that name that takes one text.
template <class T> class AnswerReceiver : public engine::MonoBehaviour {
protected:
    bool OnMessage(const std::string& method, const std::string& message) override {
        detail::AnswerVisitor<T> v(static_cast<T&>(*this), method, message);
        engine::Describe<T>(v);
        return v.taken;
    }
};

// Calls a stored callback with a copy, since the callback may replace the field it sits in.
inline void Report(const StringAction& action, const std::string& text) {
    if (StringAction a = action) a(text);
}

}  // namespace platform
