/*
 * Stateless scalar maths, where the interpolation, angle and rounding functions are built from a
 * few primitives. Clamp01 limits interpolation factors, Repeat does the wrapping under PingPong
 * and DeltaAngle, and DeltaAngle in turn carries the other angle functions. The float-to-int
 * functions all end in ToInt, which gives every input a defined result. Changing one of these
 * primitives therefore changes everything above it.
 */
#pragma once
// Mathf: the engine's scalar helpers, single precision, with Unity's rounding rules.
#include <cmath>
#include <limits>

#include "engine/Reflection.h"

namespace engine {

struct Mathf {
    static constexpr float PI = 3.14159265358979f;
    // About 0.0174533, so 180 degrees times this gives PI.
    static constexpr float Deg2Rad = PI * 2.0f / 360.0f;
    static constexpr float Rad2Deg = 1.0f / Deg2Rad;
    // The smallest positive (denormal) float, as Unity's Mathf.Epsilon.
    static constexpr float Epsilon = std::numeric_limits<float>::denorm_min();
    static constexpr float Infinity = std::numeric_limits<float>::infinity();
    static constexpr float NegativeInfinity = -std::numeric_limits<float>::infinity();

    static float Abs(float f) { return std::fabs(f); }
    static int Abs(int v) { return v < 0 ? -v : v; }
    // A comparison with NaN is false, so b is returned: a NaN in a is dropped, while a NaN in b
    // comes through. Max behaves the same way.
    static float Min(float a, float b) { return a < b ? a : b; }
    static int Min(int a, int b) { return a < b ? a : b; }
    static float Max(float a, float b) { return a > b ? a : b; }
    static int Max(int a, int b) { return a > b ? a : b; }
    // The lower bound is tested first, so it wins for a small v even if lo exceeds hi. NaN fails
    // both tests and is returned unchanged.
    static float Clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }
    static int Clamp(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }
    static float Clamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }
    // The factor is limited to 0..1, so Lerp(10, 20, 1.5) is 20, where LerpUnclamped gives 25.
    static float Lerp(float a, float b, float t) { return a + (b - a) * Clamp01(t); }
    static float LerpUnclamped(float a, float b, float t) { return a + (b - a) * t; }
    static float InverseLerp(float a, float b, float value) {
        // The test avoids dividing by zero when the ends coincide. A descending range works too:
        // (10, 0, 2.5) gives -7.5 / -10, which is 0.75.
        return a != b ? Clamp01((value - a) / (b - a)) : 0.0f;
    }
    static float MoveTowards(float current, float target, float maxDelta) {
        // Returning target itself prevents overshoot and ends exactly on it: from 9 towards 10
        // with step 3 gives 10. A negative maxDelta never passes this test and moves away from the
        // target.
        if (Abs(target - current) <= maxDelta) return target;
        return current + Sign(target - current) * maxDelta;
    }
    // 1 for zero and positive values, -1 for negative ones (as Unity).
    static float Sign(float f) { return f >= 0.0f ? 1.0f : -1.0f; }
    static float Sqrt(float f) { return std::sqrt(f); }
    static float Pow(float f, float p) { return std::pow(f, p); }
    static float Exp(float f) { return std::exp(f); }
    static float Log(float f) { return std::log(f); }
    static float Log10(float f) { return std::log10(f); }
    static float Sin(float f) { return std::sin(f); }
    static float Cos(float f) { return std::cos(f); }
    static float Tan(float f) { return std::tan(f); }
    static float Asin(float f) { return std::asin(f); }
    static float Acos(float f) { return std::acos(f); }
    static float Atan(float f) { return std::atan(f); }
    static float Atan2(float y, float x) { return std::atan2(y, x); }
    static float Floor(float f) { return std::floor(f); }
    static float Ceil(float f) { return std::ceil(f); }
    // t wrapped into [0, length].
    static float Repeat(float t, float length) { return Clamp(t - std::floor(t / length) * length, 0.0f, length); }
    static float PingPong(float t, float length) {
        // One full cycle is there and back, hence twice the length. With length 3, t 4 gives 3 -
        // |4 - 3| = 2, and t 7 wraps to 1 and gives 1.
        t = Repeat(t, length * 2.0f);
        return length - Abs(t - length);
    }
    static float SmoothStep(float from, float to, float t) {
        // Clamped first because the cubic below leaves 0..1 outside that range. For t 0.25 it
        // gives 0.15625, so a blend from 0 to 10 yields 1.5625.
        t = Clamp01(t);
        t = -2.0f * t * t * t + 3.0f * t * t;
        return to * t + from * (1.0f - t);
    }
    // Shortest difference between two angles in degrees, in [-180, 180].
    static float DeltaAngle(float current, float target) {
        float d = Repeat(target - current, 360.0f);
        // From 350 to 10 the wrapped difference is 20; from 10 to 350 it is 340, which becomes
        // -20. Exactly opposite angles give 180, since the test is strict.
        if (d > 180.0f) d -= 360.0f;
        return d;
    }
    // The result is not wrapped back: halfway from 350 to 10 is 360, not 0.
    static float LerpAngle(float a, float b, float t) { return a + DeltaAngle(a, b) * Clamp01(t); }
    static float MoveTowardsAngle(float current, float target, float maxDelta) {
        float d = DeltaAngle(current, target);
        if (-maxDelta < d && d < maxDelta) return target;
        // Heads for current + d, the equivalent of target on the short way round: from 350 towards
        // 10 with step 5 it gives 355. When the gap equals maxDelta exactly, the answer is current
        // + d, so a step of 20 gives 370, not 10.
        return MoveTowards(current, current + d, maxDelta);
    }
    static bool Approximately(float a, float b) {
        // The tolerance scales with the larger magnitude, about 0.001 near 1000. The Epsilon term
        // keeps it above zero, without which the strict comparison would call 0 and 0 different.
        return Abs(b - a) < Max(1e-6f * Max(Abs(a), Abs(b)), Epsilon * 8.0f);
    }
    // Nearest integer, halves to even (0.5 -> 0, 1.5 -> 2, -2.5 -> -2), independent of the FPU mode.
    static float Round(float f) {
        float r = std::floor(f);
        float d = f - r;  // exact
        if (d > 0.5f) return r + 1.0f;
        if (d < 0.5f) return r;
        // Only exact halves and non-finite values get here. For -2.5 the floor is -3, whose
        // remainder is -1, so the result is -2. Testing against zero works for either sign, as
        // fmod keeps the sign of its first argument.
        return std::fmod(r, 2.0f) == 0.0f ? r : r + 1.0f;
    }
    static int RoundToInt(float f) { return ToInt(Round(f)); }
    static int FloorToInt(float f) { return ToInt(std::floor(f)); }
    static int CeilToInt(float f) { return ToInt(std::ceil(f)); }
    // v & (v - 1) clears the lowest set bit: 8 & 7 is 0, but 6 & 5 is 4. The v > 0 test comes
    // first, ruling out zero and keeping v - 1 from overflowing.
    static bool IsPowerOfTwo(int v) { return v > 0 && (v & (v - 1)) == 0; }
    // Two-dimensional gradient noise, smooth, in 0..1 (0.5 at whole coordinates); the same
    // input gives the same value on every run.
    static float PerlinNoise(float x, float y);

    template <class V> static void Describe(V& v) {
        v.StaticProperty("PI", +[] { return PI; }, nullptr);
        v.StaticProperty("Deg2Rad", +[] { return Deg2Rad; }, nullptr);
        v.StaticProperty("Rad2Deg", +[] { return Rad2Deg; }, nullptr);
        v.StaticProperty("Epsilon", +[] { return Epsilon; }, nullptr);
        v.StaticProperty("Infinity", +[] { return Infinity; }, nullptr);
        v.StaticProperty("NegativeInfinity", +[] { return NegativeInfinity; }, nullptr);
        using F1 = float (*)(float);
        using F2 = float (*)(float, float);
        using F3 = float (*)(float, float, float);
        // Abs, Min, Max and Clamp also have int overloads; the casts register the float ones.
        v.StaticMethod("Abs", static_cast<F1>(&Mathf::Abs));
        v.StaticMethod("Min", static_cast<F2>(&Mathf::Min));
        v.StaticMethod("Max", static_cast<F2>(&Mathf::Max));
        v.StaticMethod("Clamp", static_cast<F3>(&Mathf::Clamp));
        v.StaticMethod("Clamp01", &Mathf::Clamp01);
        v.StaticMethod("Lerp", &Mathf::Lerp);
        v.StaticMethod("LerpUnclamped", &Mathf::LerpUnclamped);
        v.StaticMethod("InverseLerp", &Mathf::InverseLerp);
        v.StaticMethod("MoveTowards", &Mathf::MoveTowards);
        v.StaticMethod("Sign", &Mathf::Sign);
        v.StaticMethod("Sqrt", &Mathf::Sqrt);
        v.StaticMethod("Pow", &Mathf::Pow);
        v.StaticMethod("Sin", &Mathf::Sin);
        v.StaticMethod("Cos", &Mathf::Cos);
        v.StaticMethod("Tan", &Mathf::Tan);
        v.StaticMethod("Asin", &Mathf::Asin);
        v.StaticMethod("Acos", &Mathf::Acos);
        v.StaticMethod("Atan", &Mathf::Atan);
        v.StaticMethod("Atan2", &Mathf::Atan2);
        v.StaticMethod("Floor", &Mathf::Floor);
        v.StaticMethod("Ceil", &Mathf::Ceil);
        v.StaticMethod("Repeat", &Mathf::Repeat);
        v.StaticMethod("PingPong", &Mathf::PingPong);
        v.StaticMethod("SmoothStep", &Mathf::SmoothStep);
        v.StaticMethod("DeltaAngle", &Mathf::DeltaAngle);
        v.StaticMethod("LerpAngle", &Mathf::LerpAngle);
        v.StaticMethod("MoveTowardsAngle", &Mathf::MoveTowardsAngle);
        v.StaticMethod("Approximately", &Mathf::Approximately);
        v.StaticMethod("Round", &Mathf::Round);
        v.StaticMethod("RoundToInt", &Mathf::RoundToInt);
        v.StaticMethod("FloorToInt", &Mathf::FloorToInt);
        v.StaticMethod("CeilToInt", &Mathf::CeilToInt);
        v.StaticMethod("PerlinNoise", &Mathf::PerlinNoise);
    }

private:
    // Saturating, with NaN as INT_MIN (what the x86 conversion gives), so nothing is undefined.
    static int ToInt(float f) {
        // Tested first because NaN fails both range checks and would reach the cast, where the
        // conversion is undefined.
        if (std::isnan(f)) return std::numeric_limits<int>::min();
        // This bound is 2 to the 31st, which a float holds exactly, while the largest int is not
        // representable as a float. The negative bound below is a valid int, so that test is
        // strict.
        if (f >= 2147483648.0f) return std::numeric_limits<int>::max();
        if (f < -2147483648.0f) return std::numeric_limits<int>::min();
        return static_cast<int>(f);
    }
};

}  // namespace engine
