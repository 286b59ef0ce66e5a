/*
 * Evaluates a curve through keyframes with cubic Hermite interpolation and holds the end values
 * outside the key range. The lookup needs keys in time order: the constructor and AddKey establish
 * it, and Evaluate sorts a copy when it finds the keys out of order. The factories build curves of
 * one or two keys.
 */
#include "engine/AnimationCurve.h"

#include <algorithm>
#include <cmath>

namespace engine {
namespace {

// Compares time alone, so the stable sorts keep keys of equal time in their given order.
bool Earlier(const Keyframe& a, const Keyframe& b) { return a.time < b.time; }

float Segment(const Keyframe& k0, const Keyframe& k1, float time) {
    const float dt = k1.time - k0.time;
    // The negated test also catches a NaN difference, and it prevents a division by zero below.
    if (!(dt > 0.0f)) return k1.value;
    // An infinite tangent on either side makes a step: the earlier value holds until the next key.
    if (std::isinf(k0.outTangent) || std::isinf(k1.inTangent)) return k0.value;
    const float s = (time - k0.time) / dt;
    const float s2 = s * s, s3 = s2 * s;
    const float h00 = 2 * s3 - 3 * s2 + 1;
    const float h10 = s3 - 2 * s2 + s;
    const float h01 = -2 * s3 + 3 * s2;
    const float h11 = s3 - s2;
    // Tangents are slopes per unit of time, so dt scales them to the segment. From (0, 0) to (2,
    // 10) with zero tangents, time 0.5 gives s = 0.25, h01 = 0.15625 and the value 1.5625.
    return h00 * k0.value + h10 * dt * k0.outTangent + h01 * k1.value + h11 * dt * k1.inTangent;
}

float EvaluateSorted(const std::vector<Keyframe>& keys, float time) {
    if (keys.empty()) return 0.0f;
    // These two exits leave a time strictly inside the range, so the search below has a key on
    // both sides. NaN gives the first value.
    if (std::isnan(time) || time <= keys.front().time) return keys.front().value;
    if (time >= keys.back().time) return keys.back().value;
    // With keys at 0, 1, 1 and 2, time 1 finds the key at 2, so the later of the equal keys
    // supplies the value.
    auto next = std::upper_bound(keys.begin(), keys.end(), Keyframe(time, 0), Earlier);
    return Segment(*(next - 1), *next, time);
}

}  // namespace

AnimationCurve::AnimationCurve(std::vector<Keyframe> keyframes) : keys(std::move(keyframes)) {
    std::stable_sort(keys.begin(), keys.end(), Earlier);
}

float AnimationCurve::Evaluate(float time) const {
    if (std::is_sorted(keys.begin(), keys.end(), Earlier)) return EvaluateSorted(keys, time);
    std::vector<Keyframe> sorted = keys;
    std::stable_sort(sorted.begin(), sorted.end(), Earlier);
    return EvaluateSorted(sorted, time);
}

int AnimationCurve::AddKey(const Keyframe& key) {
    // NaN has no place in the time order and would break the searches.
    if (std::isnan(key.time)) return -1;
    if (!std::is_sorted(keys.begin(), keys.end(), Earlier)) std::stable_sort(keys.begin(), keys.end(), Earlier);
    auto at = std::lower_bound(keys.begin(), keys.end(), key, Earlier);
    // A key at the same time is kept and the new one refused with -1.
    if (at != keys.end() && at->time == key.time) return -1;
    auto inserted = keys.insert(at, key);  // may reallocate: take begin() only after it
    return int(inserted - keys.begin());
}

void AnimationCurve::RemoveKey(int index) {
    if (index >= 0 && index < length()) keys.erase(keys.begin() + index);
}

AnimationCurve AnimationCurve::Linear(float timeStart, float valueStart, float timeEnd, float valueEnd) {
    // Equal times would divide by zero, so one key with the start value remains.
    if (timeStart == timeEnd) return AnimationCurve({Keyframe(timeStart, valueStart)});
    // From (0, 0) to (2, 10) the slope is 5; with it on both inner sides the cubic becomes a
    // straight line.
    const float slope = (valueEnd - valueStart) / (timeEnd - timeStart);
    return AnimationCurve({Keyframe(timeStart, valueStart, 0, slope), Keyframe(timeEnd, valueEnd, slope, 0)});
}

AnimationCurve AnimationCurve::EaseInOut(float timeStart, float valueStart, float timeEnd, float valueEnd) {
    if (timeStart == timeEnd) return AnimationCurve({Keyframe(timeStart, valueStart)});
    return AnimationCurve({Keyframe(timeStart, valueStart), Keyframe(timeEnd, valueEnd)});
}

AnimationCurve AnimationCurve::Constant(float timeStart, float timeEnd, float value) {
    // Equal values make the slope 0, which gives a flat line.
    return Linear(timeStart, value, timeEnd, value);
}

}  // namespace engine
