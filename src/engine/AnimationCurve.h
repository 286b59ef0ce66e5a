#pragma once
// Curves of keyframes, evaluated as cubic Hermite segments and clamped outside the keys.
#include <vector>

#include "engine/Math.h"

namespace engine {

struct Keyframe {
    float time = 0;
    float value = 0;
    // Slopes (value per unit of time) arriving at and leaving the key; an infinite slope holds
    // the earlier key's value over the segment (a step).
    float inTangent = 0;
    float outTangent = 0;

    constexpr Keyframe() = default;
    constexpr Keyframe(float t, float v) : time(t), value(v) {}
    constexpr Keyframe(float t, float v, float in, float out) : time(t), value(v), inTangent(in), outTangent(out) {}

    template <class V> static void Describe(V& v) {
        v.template Constructor<>();
        v.template Constructor<float, float>();
        v.template Constructor<float, float, float, float>();
        v.Field("time", &Keyframe::time);
        v.Field("value", &Keyframe::value);
        v.Field("inTangent", &Keyframe::inTangent);
        v.Field("outTangent", &Keyframe::outTangent);
    }
};

// A value, as the fields that hold curves keep them.
class AnimationCurve {
public:
    AnimationCurve() = default;
    explicit AnimationCurve(std::vector<Keyframe> keyframes);

    // 0 without keys; the first or last key's value before or after them (and for NaN, the first).
    float Evaluate(float time) const;
    // Inserted in time order; returns its index, or -1 when a key already has that time.
    int AddKey(const Keyframe& key);
    int AddKey(float time, float value) { return AddKey(Keyframe(time, value)); }
    // Ignored for an index outside the keys.
    void RemoveKey(int index);
    int length() const { return int(keys.size()); }

    // Straight from (timeStart, valueStart) to (timeEnd, valueEnd); equal times give one key.
    static AnimationCurve Linear(float timeStart, float valueStart, float timeEnd, float valueEnd);
    // Flat at both ends, smooth between.
    static AnimationCurve EaseInOut(float timeStart, float valueStart, float timeEnd, float valueEnd);
    static AnimationCurve Constant(float timeStart, float timeEnd, float value);

    // In time order as AddKey keeps them; a list set directly is evaluated in time order too.
    std::vector<Keyframe> keys;

    template <class V> static void Describe(V& v) {
        v.template Constructor<>();
        v.template Constructor<std::vector<Keyframe>>();
        v.Field("keys", &AnimationCurve::keys);
        v.Property("length", &AnimationCurve::length, nullptr);
        v.Method("Evaluate", &AnimationCurve::Evaluate);
        v.Method("AddKey", static_cast<int (AnimationCurve::*)(const Keyframe&)>(&AnimationCurve::AddKey));
        v.Method("AddKey", static_cast<int (AnimationCurve::*)(float, float)>(&AnimationCurve::AddKey));
        v.Method("RemoveKey", &AnimationCurve::RemoveKey);
        v.StaticMethod("Linear", &AnimationCurve::Linear);
        v.StaticMethod("EaseInOut", &AnimationCurve::EaseInOut);
        v.StaticMethod("Constant", &AnimationCurve::Constant);
    }
};

}  // namespace engine
