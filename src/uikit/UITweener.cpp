/*
 * Drives a factor between 0 and 1 over time and passes the eased value to OnUpdate. DoUpdate
 * advances the factor, applies the loop style and detects the end; Sample applies the easing
 * method and then the curve. The sign of mAmountPerDelta is the direction, shared by Play, Toggle
 * and the resets. Clearing mStarted makes the next step begin again with the delay.
 */
#include "uikit/UITweener.h"

#include <cmath>

#include "engine/Engine.h"

namespace uikit {
namespace {

constexpr float kPi = engine::Mathf::PI;

// Four parabolic arcs that meet near 1. The later ones dip to 0.75, 0.9375 and 0.984375 at their
// middles, which gives ever smaller bounces.
float BounceLogic(float v) {
    if (v < 0.363636f) return 7.5685f * v * v;
    if (v < 0.727272f) return (v -= 0.545454f, 7.5625f * v * v + 0.75f);
    if (v < 0.909090f) return (v -= 0.818181f, 7.5625f * v * v + 0.9375f);
    return (v -= 0.9545454f, 7.5625f * v * v + 0.984375f);
}

}  // namespace

UITweener* UITweener::current = nullptr;

engine::AnimationCurve UITweener::LinearCurve() {
    return engine::AnimationCurve({engine::Keyframe(0, 0, 0, 1), engine::Keyframe(1, 1, 1, 0)});
}

float UITweener::amountPerDelta() {
    if (duration == 0.0f) return 1000.0f;
    // Recomputed only when the duration changed, keeping the direction: a backward tween set to
    // 0.5 s gets -2 per second.
    if (mDuration != duration) {
        mDuration = duration;
        mAmountPerDelta = std::abs(1.0f / duration) * (mAmountPerDelta < 0 ? -1.0f : 1.0f);
    }
    return mAmountPerDelta;
}

void UITweener::SetTweenFactor(float f) {
    mFactor = engine::Mathf::Clamp01(f);
    Sample(mFactor, false);
}

void UITweener::DoUpdate() {
    const engine::Engine* e = engine::Engine::Current();
    float time = 0.0f, delta = 0.0f;
    int frame = 0;
    if (e) {
        time = ignoreTimeScale ? e->unscaledTime : e->time;
        delta = ignoreTimeScale ? e->unscaledDeltaTime : e->deltaTime;
        frame = e->frameCount;
    }
    if (!mStarted) {
        // The first step only fixes the start time, so time from before the tween began is not
        // counted.
        delta = 0;
        mStarted = true;
        mStartTime = time + delay;
    }
    // A second step in the same frame (Start and Update of a new tween, or a Play after the
    // frame's update) counts no time.
    if (frame == mLastFrame) delta = 0;
    mLastFrame = frame;
    if (time < mStartTime) return;
    // The first step after the delay counts only the time since the delay ended.
    delta = std::min(delta, time - mStartTime);
    mFactor += duration == 0.0f ? 1.0f : amountPerDelta() * delta;

    if (style == Style::Loop) {
        // Keeps the overshoot, so 1.25 goes on from 0.25 and the rhythm holds.
        if (mFactor > 1.0f) mFactor -= std::floor(mFactor);
    } else if (style == Style::PingPong) {
        if (mFactor > 1.0f) {
            // Reflects the overshoot and turns round: 1.2 becomes 0.8 and runs backwards.
            mFactor = 1.0f - (mFactor - std::floor(mFactor));
            mAmountPerDelta = -mAmountPerDelta;
        } else if (mFactor < 0.0f) {
            mFactor = -mFactor;
            mFactor -= std::floor(mFactor);
            mAmountPerDelta = -mAmountPerDelta;
        }
    }

    // The end depends on the direction: 1 going forward, 0 going backward. Looping styles never
    // end here.
    bool ended = style == Style::Once &&
                 (duration == 0.0f || (mAmountPerDelta > 0 ? mFactor >= 1.0f : mFactor <= 0.0f));
    if (!ended) {
        Sample(mFactor, false);
        return;
    }
    mFactor = engine::Mathf::Clamp01(mFactor);
    Sample(mFactor, true);
    // Disabled before the handlers run, so a handler may play this tween again without being
    // undone.
    SetEnabled(false);
    // Handlers may start further tweens; only the outermost finish names itself current.
    if (!current) {
        current = this;
        EventDelegate::Execute(onFinished);
        current = nullptr;
    } else {
        EventDelegate::Execute(onFinished);
    }
}

void UITweener::Update() { DoUpdate(); }

void UITweener::Sample(float factor, bool isFinished) {
    float val = engine::Mathf::Clamp01(factor);
    switch (method) {
        case Method::EaseIn:
            // Halfway gives 1 - sin(45 degrees), about 0.29; the steeper form squares it to about
            // 0.09.
            val = 1.0f - std::sin(0.5f * kPi * (1.0f - val));
            if (steeperCurves) val *= val;
            break;
        case Method::EaseOut:
            val = std::sin(0.5f * kPi * val);
            if (steeperCurves) val = 1.0f - (1.0f - val) * (1.0f - val);
            break;
        case Method::EaseInOut: {
            val = val - std::sin(val * 2.0f * kPi) / (2.0f * kPi);
            if (steeperCurves) {
                // Folds the value around the middle and steepens both halves alike: an input of
                // 0.25 is first eased to 0.091 and then becomes about 0.017.
                float s = val * 2.0f - 1.0f;
                float sign = s < 0 ? -1.0f : 1.0f;
                s = 1.0f - std::abs(s);
                s = 1.0f - s * s;
                val = sign * s * 0.5f + 0.5f;
            }
            break;
        }
        case Method::BounceIn: val = 1.0f - BounceLogic(1.0f - val); break;
        case Method::BounceOut: val = BounceLogic(val); break;
        case Method::Linear: break;
    }
    // The curve receives the eased value, not the raw factor; a curve without keys is passed over.
    OnUpdate(animationCurve.length() > 0 ? animationCurve.Evaluate(val) : val, isFinished);
}

// Goes on from the current factor, so reversing midway does not jump.
void UITweener::Play(bool forward) {
    mAmountPerDelta = std::abs(amountPerDelta());
    if (!forward) mAmountPerDelta = -mAmountPerDelta;
    // Must come before DoUpdate, which may finish the tween and disable it again.
    if (!GetEnabled()) SetEnabled(true);
    DoUpdate();
}

void UITweener::Toggle() {
    // Any progress reverses the direction; at 0 there is nothing to run back over, so it goes
    // forward.
    if (mFactor > 0.0f) mAmountPerDelta = -amountPerDelta();
    else mAmountPerDelta = std::abs(amountPerDelta());
    SetEnabled(true);
}

void UITweener::ResetToBeginning() {
    mStarted = false;
    // The beginning of a backward tween is 1.
    mFactor = amountPerDelta() < 0 ? 1.0f : 0.0f;
    Sample(mFactor, false);
}

void UITweener::ResetFactor() {
    mStarted = false;
    mFactor = 0.0f;
    mDuration = duration;
    mAmountPerDelta = duration > 0 ? std::abs(1.0f / duration) : 1000.0f;
    // Calls OnUpdate directly, without easing or curve, and has set the direction forward whatever
    // it was before.
    OnUpdate(0.0f, false);
}

void UITweener::ResetFactorReverse() {
    mStarted = false;
    mFactor = 1.0f;
    mDuration = duration;
    mAmountPerDelta = -(duration > 0 ? std::abs(1.0f / duration) : 1000.0f);
    OnUpdate(1.0f, false);
}

void UITweener::SetOnFinishedOneShot(EventDelegate::Callback del) {
    // Replaces all earlier handlers instead of adding to them.
    onFinished.clear();
    onFinished.emplace_back(std::move(del), true);
}

// Applies the end value at once, without waiting for the delay or running onFinished.
void UITweener::FinishIfInstant() {
    if (duration > 0) return;
    Sample(1.0f, true);
    SetEnabled(false);
}

}  // namespace uikit
