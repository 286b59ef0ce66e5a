#pragma once
// The tween base: moves a factor from 0 to 1 over `duration` seconds after `delay`, shaped by
// a method and a curve, once, looping or ping-ponging, and hands it to the tween's value step.
// A run that ends calls the finished handlers and disables the tween.
#include <string>
#include <vector>

#include "engine/AnimationCurve.h"
#include "engine/Component.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "uikit/EventDelegate.h"

namespace uikit {

class UITweener : public engine::MonoBehaviour {
public:
    enum class Method { Linear = 0, EaseIn = 1, EaseOut = 2, EaseInOut = 3, BounceIn = 4, BounceOut = 5 };
    enum class Style { Once = 0, Loop = 1, PingPong = 2 };
    enum class Direction { Reverse = -1, Toggle = 0, Forward = 1 };

    // The tween whose finished handlers are running, or none.
    static UITweener* current;

    Method method = Method::Linear;
    Style style = Style::Once;
    engine::AnimationCurve animationCurve = LinearCurve();
    // Runs on unscaled time unless cleared.
    bool ignoreTimeScale = true;
    float delay = 0.0f;
    float duration = 1.0f;
    bool steeperCurves = false;
    int tweenGroup = 0;
    std::vector<EventDelegate> onFinished;

    // 0..1 along the run.
    float tweenFactor() const { return mFactor; }
    void SetTweenFactor(float f);
    // Signed change of the factor per second; the magnitude follows `duration`.
    float amountPerDelta();
    Direction direction() { return amountPerDelta() < 0 ? Direction::Reverse : Direction::Forward; }

    void PlayForward() { Play(true); }
    void PlayReverse() { Play(false); }
    void Play(bool forward);
    void Play() { Play(true); }
    // Turns the direction round and plays on.
    void Toggle();
    // The start of the run in the current direction, sampled (through method and curve).
    void ResetToBeginning();
    // Applies a factor at once through method and curve.
    void Sample(float factor, bool isFinished);

    // At its start value, running forward, not started: the next step waits its delay afresh.
    void ResetFactor();
    // At its end value, running backward, not started.
    void ResetFactorReverse();
    // `del` becomes the only finished handler, for the next finish only.
    void SetOnFinishedOneShot(EventDelegate::Callback del);
    void SetOnFinished(EventDelegate::Callback del) { EventDelegate::Set(onFinished, std::move(del)); }
    void AddOnFinished(EventDelegate::Callback del) { EventDelegate::Add(onFinished, std::move(del)); }

    // The value step of each tween: the raw factor in, isFinished on the last step of a run.
    virtual void OnUpdate(float factor, bool isFinished) = 0;
    virtual void SetStartToCurrentValue() {}
    virtual void SetEndToCurrentValue() {}

    // The tween of this type on the object (added when missing), restarted for one forward run
    // of `duration` seconds after `delay` on a linear curve, and enabled.
    template <class T> static T* Begin(engine::GameObject* go, float duration, float delay = 0.0f);
    // For a Begin with no duration: sample the end now and stop.
    void FinishIfInstant();

    bool started() const { return mStarted; }
    static engine::AnimationCurve LinearCurve();

    template <class V> static void Describe(V& v) {
        v.template Base<engine::MonoBehaviour>();
        v.StaticProperty("current", +[] { return current; }, nullptr);
        v.Field("method", &UITweener::method);
        v.Field("style", &UITweener::style);
        v.Field("animationCurve", &UITweener::animationCurve);
        v.Field("ignoreTimeScale", &UITweener::ignoreTimeScale);
        v.Field("delay", &UITweener::delay);
        v.Field("duration", &UITweener::duration);
        v.Field("steeperCurves", &UITweener::steeperCurves);
        v.Field("tweenGroup", &UITweener::tweenGroup);
        v.Property("tweenFactor", &UITweener::tweenFactor, &UITweener::SetTweenFactor);
        v.Property("amountPerDelta", &UITweener::amountPerDelta, nullptr);
        v.Property("direction", &UITweener::direction, nullptr);
        v.Method("PlayForward", &UITweener::PlayForward);
        v.Method("PlayReverse", &UITweener::PlayReverse);
        v.Method("Play", static_cast<void (UITweener::*)(bool)>(&UITweener::Play));
        v.Method("Play", static_cast<void (UITweener::*)()>(&UITweener::Play));
        v.Method("Toggle", &UITweener::Toggle);
        v.Method("ResetToBeginning", &UITweener::ResetToBeginning);
        v.Method("Sample", &UITweener::Sample);
        v.Method("ResetFactor", &UITweener::ResetFactor);
        v.Method("ResetFactorReverse", &UITweener::ResetFactorReverse);
        v.Method("SetOnFinishedOneShot", &UITweener::SetOnFinishedOneShot);
        v.Method("SetOnFinished", &UITweener::SetOnFinished);
        v.Method("AddOnFinished", &UITweener::AddOnFinished);
        v.Method("SetStartToCurrentValue", &UITweener::SetStartToCurrentValue);
        v.Method("SetEndToCurrentValue", &UITweener::SetEndToCurrentValue);
    }

protected:
    void Start() override { DoUpdate(); }
    // Beside DoUpdate, so that the frame's call is the step itself.
    void Update() override;
    // One step of the run at this frame's time.
    void DoUpdate();
    // The engine's clock is read directly: every running tween reads it every frame, and each
    // of Time's accessors would look the engine up again.
    float FrameDelta() const {
        const engine::Engine* e = engine::Engine::Current();
        return !e ? 0.0f : ignoreTimeScale ? e->unscaledDeltaTime : e->deltaTime;
    }

    bool mStarted = false;
    float mStartTime = 0.0f;
    float mDuration = 0.0f;
    float mAmountPerDelta = 1000.0f;
    float mFactor = 0.0f;
    int mLastFrame = -1;
};

template <class T> T* UITweener::Begin(engine::GameObject* go, float duration, float delay) {
    if (!engine::Object::Alive(go)) return nullptr;
    T* comp = go->GetComponent<T>();
    if (!comp) comp = go->AddComponent<T>();
    comp->mStarted = false;
    comp->mFactor = 0.0f;
    comp->duration = duration;
    comp->mDuration = duration;
    comp->delay = delay;
    comp->mAmountPerDelta = duration > 0 ? 1.0f / duration : 1000.0f;
    comp->style = Style::Once;
    comp->animationCurve = LinearCurve();
    comp->SetEnabled(true);
    return comp;
}

}  // namespace uikit

namespace engine {
template <> struct Reflect<uikit::UITweener::Method> {
    template <class V> static void Describe(V& v) {
        using M = uikit::UITweener::Method;
        v.Value("Linear", M::Linear);
        v.Value("EaseIn", M::EaseIn);
        v.Value("EaseOut", M::EaseOut);
        v.Value("EaseInOut", M::EaseInOut);
        v.Value("BounceIn", M::BounceIn);
        v.Value("BounceOut", M::BounceOut);
    }
};
template <> struct Reflect<uikit::UITweener::Style> {
    template <class V> static void Describe(V& v) {
        using S = uikit::UITweener::Style;
        v.Value("Once", S::Once);
        v.Value("Loop", S::Loop);
        v.Value("PingPong", S::PingPong);
    }
};
}  // namespace engine
