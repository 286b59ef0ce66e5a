#pragma once
// The maths value types of the engine stand-in: Mathf, Vector2/3/4, Quaternion, Matrix4x4, Color,
// Color32, Rect, Bounds and Ray. Single precision, left-handed, y up; rotations follow Unity's
// conventions (Euler angles in degrees, applied Z first, then X, then Y).
//
// Default-constructed values are all zero, as a C# struct's default is (so a default Quaternion is
// not the identity; use Quaternion::identity).
#include <cmath>
#include <cstdint>
#include <iosfwd>
#include <limits>
#include <stdexcept>
#include <string>

#include "engine/Reflection.h"

namespace engine {

// ---------------------------------------------------------------------------------------------
// Mathf

struct Mathf {
    static constexpr float PI = 3.14159265358979f;
    static constexpr float Deg2Rad = PI * 2.0f / 360.0f;
    static constexpr float Rad2Deg = 1.0f / Deg2Rad;
    // The smallest positive (denormal) float, as Unity's Mathf.Epsilon.
    static constexpr float Epsilon = std::numeric_limits<float>::denorm_min();
    static constexpr float Infinity = std::numeric_limits<float>::infinity();
    static constexpr float NegativeInfinity = -std::numeric_limits<float>::infinity();

    static float Abs(float f) { return std::fabs(f); }
    static int Abs(int v) { return v < 0 ? -v : v; }
    static float Min(float a, float b) { return a < b ? a : b; }
    static int Min(int a, int b) { return a < b ? a : b; }
    static float Max(float a, float b) { return a > b ? a : b; }
    static int Max(int a, int b) { return a > b ? a : b; }
    static float Clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }
    static int Clamp(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }
    static float Clamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }
    static float Lerp(float a, float b, float t) { return a + (b - a) * Clamp01(t); }
    static float LerpUnclamped(float a, float b, float t) { return a + (b - a) * t; }
    static float InverseLerp(float a, float b, float value) {
        return a != b ? Clamp01((value - a) / (b - a)) : 0.0f;
    }
    static float MoveTowards(float current, float target, float maxDelta) {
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
        t = Repeat(t, length * 2.0f);
        return length - Abs(t - length);
    }
    static float SmoothStep(float from, float to, float t) {
        t = Clamp01(t);
        t = -2.0f * t * t * t + 3.0f * t * t;
        return to * t + from * (1.0f - t);
    }
    // Shortest difference between two angles in degrees, in [-180, 180].
    static float DeltaAngle(float current, float target) {
        float d = Repeat(target - current, 360.0f);
        if (d > 180.0f) d -= 360.0f;
        return d;
    }
    static float LerpAngle(float a, float b, float t) { return a + DeltaAngle(a, b) * Clamp01(t); }
    static float MoveTowardsAngle(float current, float target, float maxDelta) {
        float d = DeltaAngle(current, target);
        if (-maxDelta < d && d < maxDelta) return target;
        return MoveTowards(current, current + d, maxDelta);
    }
    static bool Approximately(float a, float b) {
        return Abs(b - a) < Max(1e-6f * Max(Abs(a), Abs(b)), Epsilon * 8.0f);
    }
    // Nearest integer, halves to even (0.5 -> 0, 1.5 -> 2, -2.5 -> -2), independent of the FPU mode.
    static float Round(float f) {
        float r = std::floor(f);
        float d = f - r;  // exact
        if (d > 0.5f) return r + 1.0f;
        if (d < 0.5f) return r;
        return std::fmod(r, 2.0f) == 0.0f ? r : r + 1.0f;
    }
    static int RoundToInt(float f) { return ToInt(Round(f)); }
    static int FloorToInt(float f) { return ToInt(std::floor(f)); }
    static int CeilToInt(float f) { return ToInt(std::ceil(f)); }
    static bool IsPowerOfTwo(int v) { return v > 0 && (v & (v - 1)) == 0; }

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
    }

private:
    // Saturating, with NaN as INT_MIN (what the x86 conversion gives), so nothing is undefined.
    static int ToInt(float f) {
        if (std::isnan(f)) return std::numeric_limits<int>::min();
        if (f >= 2147483648.0f) return std::numeric_limits<int>::max();
        if (f < -2147483648.0f) return std::numeric_limits<int>::min();
        return static_cast<int>(f);
    }
};

// Unity's vector equality: squared distance below this.
inline constexpr float kVectorEqualSqr = 9.99999944e-11f;
// The normalized() cut-off: shorter vectors normalize to zero.
inline constexpr float kNormalizeEpsilon = 1e-5f;

struct Vector3;
struct Vector4;

// ---------------------------------------------------------------------------------------------
// Vector2

struct Vector2 {
    float x = 0, y = 0;

    constexpr Vector2() = default;
    constexpr Vector2(float x_, float y_) : x(x_), y(y_) {}
    constexpr explicit Vector2(const Vector3& v);  // drops z

    static const Vector2 zero, one, up, down, left, right, positiveInfinity, negativeInfinity;

    float& operator[](int i) {
        switch (i) {
            case 0: return x;
            case 1: return y;
        }
        throw std::out_of_range("Invalid Vector2 index");
    }
    float operator[](int i) const { return const_cast<Vector2&>(*this)[i]; }

    void Set(float x_, float y_) { x = x_, y = y_; }
    float sqrMagnitude() const { return x * x + y * y; }
    float magnitude() const { return std::sqrt(sqrMagnitude()); }
    Vector2 normalized() const {
        float m = magnitude();
        return m > kNormalizeEpsilon ? Vector2(x / m, y / m) : Vector2();
    }
    void Normalize() { *this = normalized(); }

    static float Dot(const Vector2& a, const Vector2& b) { return a.x * b.x + a.y * b.y; }
    static float Distance(const Vector2& a, const Vector2& b) { return Vector2(a.x - b.x, a.y - b.y).magnitude(); }
    static Vector2 LerpUnclamped(const Vector2& a, const Vector2& b, float t) {
        return Vector2(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t);
    }
    static Vector2 Lerp(const Vector2& a, const Vector2& b, float t) { return LerpUnclamped(a, b, Mathf::Clamp01(t)); }
    static Vector2 MoveTowards(const Vector2& current, const Vector2& target, float maxDelta) {
        float dx = target.x - current.x, dy = target.y - current.y;
        float sq = dx * dx + dy * dy;
        if (sq == 0.0f || (maxDelta >= 0.0f && sq <= maxDelta * maxDelta)) return target;
        float d = std::sqrt(sq);
        return Vector2(current.x + dx / d * maxDelta, current.y + dy / d * maxDelta);
    }
    static Vector2 Scale(const Vector2& a, const Vector2& b) { return Vector2(a.x * b.x, a.y * b.y); }
    static float Angle(const Vector2& from, const Vector2& to) {
        float den = std::sqrt(from.sqrMagnitude() * to.sqrMagnitude());
        if (den < 1e-15f) return 0.0f;
        return std::acos(Mathf::Clamp(Dot(from, to) / den, -1.0f, 1.0f)) * Mathf::Rad2Deg;
    }
    // Counter-clockwise positive.
    static float SignedAngle(const Vector2& from, const Vector2& to) {
        return Angle(from, to) * Mathf::Sign(from.x * to.y - from.y * to.x);
    }
    static Vector2 Reflect(const Vector2& dir, const Vector2& normal) {
        float f = -2.0f * Dot(normal, dir);
        return Vector2(f * normal.x + dir.x, f * normal.y + dir.y);
    }
    static Vector2 Perpendicular(const Vector2& v) { return Vector2(-v.y, v.x); }
    static Vector2 Min(const Vector2& a, const Vector2& b) { return Vector2(Mathf::Min(a.x, b.x), Mathf::Min(a.y, b.y)); }
    static Vector2 Max(const Vector2& a, const Vector2& b) { return Vector2(Mathf::Max(a.x, b.x), Mathf::Max(a.y, b.y)); }
    static Vector2 ClampMagnitude(const Vector2& v, float maxLength) {
        float sq = v.sqrMagnitude();
        if (sq > maxLength * maxLength) {
            float f = maxLength / std::sqrt(sq);
            return Vector2(v.x * f, v.y * f);
        }
        return v;
    }

    template <class V> static void Describe(V& v);
};

constexpr Vector2 operator+(const Vector2& a, const Vector2& b) { return Vector2(a.x + b.x, a.y + b.y); }
constexpr Vector2 operator-(const Vector2& a, const Vector2& b) { return Vector2(a.x - b.x, a.y - b.y); }
constexpr Vector2 operator*(const Vector2& a, const Vector2& b) { return Vector2(a.x * b.x, a.y * b.y); }
constexpr Vector2 operator/(const Vector2& a, const Vector2& b) { return Vector2(a.x / b.x, a.y / b.y); }
constexpr Vector2 operator-(const Vector2& a) { return Vector2(-a.x, -a.y); }
constexpr Vector2 operator*(const Vector2& a, float d) { return Vector2(a.x * d, a.y * d); }
constexpr Vector2 operator*(float d, const Vector2& a) { return Vector2(a.x * d, a.y * d); }
constexpr Vector2 operator/(const Vector2& a, float d) { return Vector2(a.x / d, a.y / d); }
inline Vector2& operator+=(Vector2& a, const Vector2& b) { return a = a + b; }
inline Vector2& operator-=(Vector2& a, const Vector2& b) { return a = a - b; }
inline Vector2& operator*=(Vector2& a, float d) { return a = a * d; }
inline Vector2& operator/=(Vector2& a, float d) { return a = a / d; }
inline bool operator==(const Vector2& a, const Vector2& b) { return (a - b).sqrMagnitude() < kVectorEqualSqr; }
inline bool operator!=(const Vector2& a, const Vector2& b) { return !(a == b); }

// ---------------------------------------------------------------------------------------------
// Vector3

struct Vector3 {
    float x = 0, y = 0, z = 0;

    constexpr Vector3() = default;
    constexpr Vector3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}
    constexpr Vector3(float x_, float y_) : x(x_), y(y_), z(0) {}
    constexpr explicit Vector3(const Vector2& v) : x(v.x), y(v.y), z(0) {}
    constexpr explicit Vector3(const Vector4& v);  // drops w

    static const Vector3 zero, one, up, down, left, right, forward, back, positiveInfinity, negativeInfinity;

    float& operator[](int i) {
        switch (i) {
            case 0: return x;
            case 1: return y;
            case 2: return z;
        }
        throw std::out_of_range("Invalid Vector3 index");
    }
    float operator[](int i) const { return const_cast<Vector3&>(*this)[i]; }

    void Set(float x_, float y_, float z_) { x = x_, y = y_, z = z_; }
    float sqrMagnitude() const { return x * x + y * y + z * z; }
    float magnitude() const { return std::sqrt(sqrMagnitude()); }
    Vector3 normalized() const {
        float m = magnitude();
        return m > kNormalizeEpsilon ? Vector3(x / m, y / m, z / m) : Vector3();
    }
    void Normalize() { *this = normalized(); }

    static float Dot(const Vector3& a, const Vector3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
    static Vector3 Cross(const Vector3& a, const Vector3& b) {
        return Vector3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
    }
    static float Distance(const Vector3& a, const Vector3& b) {
        return Vector3(a.x - b.x, a.y - b.y, a.z - b.z).magnitude();
    }
    static Vector3 LerpUnclamped(const Vector3& a, const Vector3& b, float t) {
        return Vector3(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t);
    }
    static Vector3 Lerp(const Vector3& a, const Vector3& b, float t) { return LerpUnclamped(a, b, Mathf::Clamp01(t)); }
    static Vector3 MoveTowards(const Vector3& current, const Vector3& target, float maxDelta) {
        float dx = target.x - current.x, dy = target.y - current.y, dz = target.z - current.z;
        float sq = dx * dx + dy * dy + dz * dz;
        if (sq == 0.0f || (maxDelta >= 0.0f && sq <= maxDelta * maxDelta)) return target;
        float d = std::sqrt(sq);
        return Vector3(current.x + dx / d * maxDelta, current.y + dy / d * maxDelta, current.z + dz / d * maxDelta);
    }
    static Vector3 Scale(const Vector3& a, const Vector3& b) { return Vector3(a.x * b.x, a.y * b.y, a.z * b.z); }
    // Unsigned angle in degrees, 0..180.
    static float Angle(const Vector3& from, const Vector3& to) {
        float den = std::sqrt(from.sqrMagnitude() * to.sqrMagnitude());
        if (den < 1e-15f) return 0.0f;
        return std::acos(Mathf::Clamp(Dot(from, to) / den, -1.0f, 1.0f)) * Mathf::Rad2Deg;
    }
    // Angle signed by the side of axis that Cross(from, to) lies on.
    static float SignedAngle(const Vector3& from, const Vector3& to, const Vector3& axis) {
        return Angle(from, to) * Mathf::Sign(Dot(axis, Cross(from, to)));
    }
    static Vector3 Project(const Vector3& v, const Vector3& onNormal) {
        float sq = Dot(onNormal, onNormal);
        if (sq < Mathf::Epsilon) return Vector3();
        float f = Dot(v, onNormal) / sq;
        return Vector3(onNormal.x * f, onNormal.y * f, onNormal.z * f);
    }
    static Vector3 ProjectOnPlane(const Vector3& v, const Vector3& planeNormal) {
        float sq = Dot(planeNormal, planeNormal);
        if (sq < Mathf::Epsilon) return v;
        float f = Dot(v, planeNormal) / sq;
        return Vector3(v.x - planeNormal.x * f, v.y - planeNormal.y * f, v.z - planeNormal.z * f);
    }
    static Vector3 Reflect(const Vector3& dir, const Vector3& normal) {
        float f = -2.0f * Dot(normal, dir);
        return Vector3(f * normal.x + dir.x, f * normal.y + dir.y, f * normal.z + dir.z);
    }
    static Vector3 Min(const Vector3& a, const Vector3& b) {
        return Vector3(Mathf::Min(a.x, b.x), Mathf::Min(a.y, b.y), Mathf::Min(a.z, b.z));
    }
    static Vector3 Max(const Vector3& a, const Vector3& b) {
        return Vector3(Mathf::Max(a.x, b.x), Mathf::Max(a.y, b.y), Mathf::Max(a.z, b.z));
    }
    static Vector3 ClampMagnitude(const Vector3& v, float maxLength) {
        float sq = v.sqrMagnitude();
        if (sq > maxLength * maxLength) {
            float f = maxLength / std::sqrt(sq);
            return Vector3(v.x * f, v.y * f, v.z * f);
        }
        return v;
    }

    template <class V> static void Describe(V& v);
};

constexpr Vector3 operator+(const Vector3& a, const Vector3& b) { return Vector3(a.x + b.x, a.y + b.y, a.z + b.z); }
constexpr Vector3 operator-(const Vector3& a, const Vector3& b) { return Vector3(a.x - b.x, a.y - b.y, a.z - b.z); }
constexpr Vector3 operator-(const Vector3& a) { return Vector3(-a.x, -a.y, -a.z); }
constexpr Vector3 operator*(const Vector3& a, float d) { return Vector3(a.x * d, a.y * d, a.z * d); }
constexpr Vector3 operator*(float d, const Vector3& a) { return Vector3(a.x * d, a.y * d, a.z * d); }
constexpr Vector3 operator/(const Vector3& a, float d) { return Vector3(a.x / d, a.y / d, a.z / d); }
inline Vector3& operator+=(Vector3& a, const Vector3& b) { return a = a + b; }
inline Vector3& operator-=(Vector3& a, const Vector3& b) { return a = a - b; }
inline Vector3& operator*=(Vector3& a, float d) { return a = a * d; }
inline Vector3& operator/=(Vector3& a, float d) { return a = a / d; }
inline bool operator==(const Vector3& a, const Vector3& b) { return (a - b).sqrMagnitude() < kVectorEqualSqr; }
inline bool operator!=(const Vector3& a, const Vector3& b) { return !(a == b); }

// ---------------------------------------------------------------------------------------------
// Vector4

struct Vector4 {
    float x = 0, y = 0, z = 0, w = 0;

    constexpr Vector4() = default;
    constexpr Vector4(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
    constexpr Vector4(float x_, float y_, float z_) : x(x_), y(y_), z(z_), w(0) {}
    constexpr Vector4(float x_, float y_) : x(x_), y(y_), z(0), w(0) {}
    constexpr explicit Vector4(const Vector3& v, float w_ = 0) : x(v.x), y(v.y), z(v.z), w(w_) {}
    constexpr explicit Vector4(const Vector2& v) : x(v.x), y(v.y), z(0), w(0) {}

    static const Vector4 zero, one, positiveInfinity, negativeInfinity;

    float& operator[](int i) {
        switch (i) {
            case 0: return x;
            case 1: return y;
            case 2: return z;
            case 3: return w;
        }
        throw std::out_of_range("Invalid Vector4 index");
    }
    float operator[](int i) const { return const_cast<Vector4&>(*this)[i]; }

    void Set(float x_, float y_, float z_, float w_) { x = x_, y = y_, z = z_, w = w_; }
    float sqrMagnitude() const { return x * x + y * y + z * z + w * w; }
    float magnitude() const { return std::sqrt(sqrMagnitude()); }
    Vector4 normalized() const {
        float m = magnitude();
        return m > kNormalizeEpsilon ? Vector4(x / m, y / m, z / m, w / m) : Vector4();
    }
    void Normalize() { *this = normalized(); }

    static float Dot(const Vector4& a, const Vector4& b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
    static float Distance(const Vector4& a, const Vector4& b) {
        return Vector4(a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w).magnitude();
    }
    static Vector4 LerpUnclamped(const Vector4& a, const Vector4& b, float t) {
        return Vector4(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t);
    }
    static Vector4 Lerp(const Vector4& a, const Vector4& b, float t) { return LerpUnclamped(a, b, Mathf::Clamp01(t)); }
    static Vector4 MoveTowards(const Vector4& current, const Vector4& target, float maxDelta) {
        Vector4 d(target.x - current.x, target.y - current.y, target.z - current.z, target.w - current.w);
        float sq = d.sqrMagnitude();
        if (sq == 0.0f || (maxDelta >= 0.0f && sq <= maxDelta * maxDelta)) return target;
        float f = maxDelta / std::sqrt(sq);
        return Vector4(current.x + d.x * f, current.y + d.y * f, current.z + d.z * f, current.w + d.w * f);
    }
    static Vector4 Scale(const Vector4& a, const Vector4& b) { return Vector4(a.x * b.x, a.y * b.y, a.z * b.z, a.w * b.w); }
    static Vector4 Project(const Vector4& a, const Vector4& b) {
        float sq = Dot(b, b);
        if (sq < Mathf::Epsilon) return Vector4();
        float f = Dot(a, b) / sq;
        return Vector4(b.x * f, b.y * f, b.z * f, b.w * f);
    }
    static Vector4 Min(const Vector4& a, const Vector4& b) {
        return Vector4(Mathf::Min(a.x, b.x), Mathf::Min(a.y, b.y), Mathf::Min(a.z, b.z), Mathf::Min(a.w, b.w));
    }
    static Vector4 Max(const Vector4& a, const Vector4& b) {
        return Vector4(Mathf::Max(a.x, b.x), Mathf::Max(a.y, b.y), Mathf::Max(a.z, b.z), Mathf::Max(a.w, b.w));
    }

    template <class V> static void Describe(V& v);
};

constexpr Vector4 operator+(const Vector4& a, const Vector4& b) { return Vector4(a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w); }
constexpr Vector4 operator-(const Vector4& a, const Vector4& b) { return Vector4(a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w); }
constexpr Vector4 operator-(const Vector4& a) { return Vector4(-a.x, -a.y, -a.z, -a.w); }
constexpr Vector4 operator*(const Vector4& a, float d) { return Vector4(a.x * d, a.y * d, a.z * d, a.w * d); }
constexpr Vector4 operator*(float d, const Vector4& a) { return Vector4(a.x * d, a.y * d, a.z * d, a.w * d); }
constexpr Vector4 operator/(const Vector4& a, float d) { return Vector4(a.x / d, a.y / d, a.z / d, a.w / d); }
inline Vector4& operator+=(Vector4& a, const Vector4& b) { return a = a + b; }
inline Vector4& operator-=(Vector4& a, const Vector4& b) { return a = a - b; }
inline Vector4& operator*=(Vector4& a, float d) { return a = a * d; }
inline Vector4& operator/=(Vector4& a, float d) { return a = a / d; }
inline bool operator==(const Vector4& a, const Vector4& b) { return (a - b).sqrMagnitude() < kVectorEqualSqr; }
inline bool operator!=(const Vector4& a, const Vector4& b) { return !(a == b); }

constexpr Vector2::Vector2(const Vector3& v) : x(v.x), y(v.y) {}
constexpr Vector3::Vector3(const Vector4& v) : x(v.x), y(v.y), z(v.z) {}

// Named conversions, for call sites that read better with a verb.
constexpr Vector3 ToVector3(const Vector2& v) { return Vector3(v); }
constexpr Vector2 ToVector2(const Vector3& v) { return Vector2(v); }
constexpr Vector4 ToVector4(const Vector3& v) { return Vector4(v); }
constexpr Vector3 ToVector3(const Vector4& v) { return Vector3(v); }

inline constexpr Vector2 Vector2::zero{0, 0};
inline constexpr Vector2 Vector2::one{1, 1};
inline constexpr Vector2 Vector2::up{0, 1};
inline constexpr Vector2 Vector2::down{0, -1};
inline constexpr Vector2 Vector2::left{-1, 0};
inline constexpr Vector2 Vector2::right{1, 0};
inline constexpr Vector2 Vector2::positiveInfinity{Mathf::Infinity, Mathf::Infinity};
inline constexpr Vector2 Vector2::negativeInfinity{Mathf::NegativeInfinity, Mathf::NegativeInfinity};

inline constexpr Vector3 Vector3::zero{0, 0, 0};
inline constexpr Vector3 Vector3::one{1, 1, 1};
inline constexpr Vector3 Vector3::up{0, 1, 0};
inline constexpr Vector3 Vector3::down{0, -1, 0};
inline constexpr Vector3 Vector3::left{-1, 0, 0};
inline constexpr Vector3 Vector3::right{1, 0, 0};
inline constexpr Vector3 Vector3::forward{0, 0, 1};
inline constexpr Vector3 Vector3::back{0, 0, -1};
inline constexpr Vector3 Vector3::positiveInfinity{Mathf::Infinity, Mathf::Infinity, Mathf::Infinity};
inline constexpr Vector3 Vector3::negativeInfinity{Mathf::NegativeInfinity, Mathf::NegativeInfinity, Mathf::NegativeInfinity};

inline constexpr Vector4 Vector4::zero{0, 0, 0, 0};
inline constexpr Vector4 Vector4::one{1, 1, 1, 1};
inline constexpr Vector4 Vector4::positiveInfinity{Mathf::Infinity, Mathf::Infinity, Mathf::Infinity, Mathf::Infinity};
inline constexpr Vector4 Vector4::negativeInfinity{Mathf::NegativeInfinity, Mathf::NegativeInfinity,
                                                   Mathf::NegativeInfinity, Mathf::NegativeInfinity};

// ---------------------------------------------------------------------------------------------
// Quaternion

struct Quaternion {
    float x = 0, y = 0, z = 0, w = 0;

    constexpr Quaternion() = default;
    constexpr Quaternion(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}

    static const Quaternion identity;

    float& operator[](int i) {
        switch (i) {
            case 0: return x;
            case 1: return y;
            case 2: return z;
            case 3: return w;
        }
        throw std::out_of_range("Invalid Quaternion index");
    }
    float operator[](int i) const { return const_cast<Quaternion&>(*this)[i]; }

    void Set(float x_, float y_, float z_, float w_) { x = x_, y = y_, z = z_, w = w_; }

    // Rotation by z degrees about Z, then x about X, then y about Y (world axes): qY * qX * qZ.
    static Quaternion Euler(float x, float y, float z);
    static Quaternion Euler(const Vector3& e) { return Euler(e.x, e.y, e.z); }
    // Euler angles in degrees, each in [0, 360), such that Euler(eulerAngles()) is this rotation.
    // At gimbal lock (x = +-90) z is 0 and y carries the whole turn about the vertical.
    Vector3 eulerAngles() const;
    void SetEulerAngles(const Vector3& e) { *this = Euler(e); }

    // angle in degrees about axis (need not be normalized; a zero axis gives the identity).
    static Quaternion AngleAxis(float angle, const Vector3& axis);
    // The angle in degrees and axis of this rotation.
    void ToAngleAxis(float& angle, Vector3& axis) const;
    // The conjugate: the inverse of a unit quaternion.
    static Quaternion Inverse(const Quaternion& q) { return Quaternion(-q.x, -q.y, -q.z, q.w); }
    static float Dot(const Quaternion& a, const Quaternion& b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
    // The angle in degrees between two rotations, 0..180.
    static float Angle(const Quaternion& a, const Quaternion& b);
    static Quaternion Normalize(const Quaternion& q);
    Quaternion normalized() const { return Normalize(*this); }
    void Normalize() { *this = Normalize(*this); }
    // Spherical interpolation along the shorter arc; t is clamped to [0, 1].
    static Quaternion Slerp(const Quaternion& a, const Quaternion& b, float t);
    static Quaternion SlerpUnclamped(const Quaternion& a, const Quaternion& b, float t);
    // Normalized linear interpolation along the shorter arc; t is clamped to [0, 1].
    static Quaternion Lerp(const Quaternion& a, const Quaternion& b, float t);
    static Quaternion LerpUnclamped(const Quaternion& a, const Quaternion& b, float t);
    // The rotation whose forward (+Z) is `forward` and whose up is as near `up` as it can be. A zero
    // forward gives the identity; an up parallel to forward falls back to the shortest turn from +Z.
    static Quaternion LookRotation(const Vector3& forward, const Vector3& up = Vector3::up);
    void SetLookRotation(const Vector3& forward, const Vector3& up = Vector3::up) { *this = LookRotation(forward, up); }
    // The shortest rotation taking direction `from` to direction `to`.
    static Quaternion FromToRotation(const Vector3& from, const Vector3& to);
    void SetFromToRotation(const Vector3& from, const Vector3& to) { *this = FromToRotation(from, to); }
    // From `from` towards `to` by at most maxDegreesDelta degrees (negative moves away).
    static Quaternion RotateTowards(const Quaternion& from, const Quaternion& to, float maxDegreesDelta);

    template <class V> static void Describe(V& v);
};

inline constexpr Quaternion Quaternion::identity{0, 0, 0, 1};

// Composition: (a * b) * v == a * (b * v), b applied first.
constexpr Quaternion operator*(const Quaternion& l, const Quaternion& r) {
    return Quaternion(l.w * r.x + l.x * r.w + l.y * r.z - l.z * r.y,
                      l.w * r.y + l.y * r.w + l.z * r.x - l.x * r.z,
                      l.w * r.z + l.z * r.w + l.x * r.y - l.y * r.x,
                      l.w * r.w - l.x * r.x - l.y * r.y - l.z * r.z);
}
inline Quaternion& operator*=(Quaternion& a, const Quaternion& b) { return a = a * b; }
// Rotates a point.
Vector3 operator*(const Quaternion& q, const Vector3& p);
// Unity's test: Dot(a, b) > 1 - 1e-6. Like Unity's it has no absolute value, so q and -q (the
// same rotation) compare unequal; compare Quaternion::Angle(a, b) for "same rotation".
bool operator==(const Quaternion& a, const Quaternion& b);
inline bool operator!=(const Quaternion& a, const Quaternion& b) { return !(a == b); }

// ---------------------------------------------------------------------------------------------
// Matrix4x4: column-major storage; mRC is row R, column C. Vectors are columns (M * v).

struct Matrix4x4 {
    float m00 = 0, m10 = 0, m20 = 0, m30 = 0;
    float m01 = 0, m11 = 0, m21 = 0, m31 = 0;
    float m02 = 0, m12 = 0, m22 = 0, m32 = 0;
    float m03 = 0, m13 = 0, m23 = 0, m33 = 0;

    constexpr Matrix4x4() = default;
    // From four columns.
    constexpr Matrix4x4(const Vector4& c0, const Vector4& c1, const Vector4& c2, const Vector4& c3)
        : m00(c0.x), m10(c0.y), m20(c0.z), m30(c0.w), m01(c1.x), m11(c1.y), m21(c1.z), m31(c1.w),
          m02(c2.x), m12(c2.y), m22(c2.z), m32(c2.w), m03(c3.x), m13(c3.y), m23(c3.z), m33(c3.w) {}

    static const Matrix4x4 identity, zero;

    // Column-major index: row + column * 4.
    float& operator[](int i);
    float operator[](int i) const { return const_cast<Matrix4x4&>(*this)[i]; }
    float& operator()(int row, int col) {
        if (row < 0 || row >= 4 || col < 0 || col >= 4) throw std::out_of_range("Invalid Matrix4x4 index");
        return (*this)[row + col * 4];
    }
    float operator()(int row, int col) const { return const_cast<Matrix4x4&>(*this)(row, col); }

    Vector4 GetColumn(int i) const { return Vector4((*this)(0, i), (*this)(1, i), (*this)(2, i), (*this)(3, i)); }
    Vector4 GetRow(int i) const { return Vector4((*this)(i, 0), (*this)(i, 1), (*this)(i, 2), (*this)(i, 3)); }
    void SetColumn(int i, const Vector4& c) {
        (*this)(0, i) = c.x, (*this)(1, i) = c.y, (*this)(2, i) = c.z, (*this)(3, i) = c.w;
    }
    void SetRow(int i, const Vector4& r) {
        (*this)(i, 0) = r.x, (*this)(i, 1) = r.y, (*this)(i, 2) = r.z, (*this)(i, 3) = r.w;
    }

    // Full projective transform, divided by the resulting w.
    Vector3 MultiplyPoint(const Vector3& p) const;
    // Affine transform (the bottom row is taken as 0 0 0 1).
    Vector3 MultiplyPoint3x4(const Vector3& p) const {
        return Vector3(m00 * p.x + m01 * p.y + m02 * p.z + m03, m10 * p.x + m11 * p.y + m12 * p.z + m13,
                       m20 * p.x + m21 * p.y + m22 * p.z + m23);
    }
    // The upper 3x3 only: no translation.
    Vector3 MultiplyVector(const Vector3& v) const {
        return Vector3(m00 * v.x + m01 * v.y + m02 * v.z, m10 * v.x + m11 * v.y + m12 * v.z,
                       m20 * v.x + m21 * v.y + m22 * v.z);
    }

    // Translation * Rotation * Scale.
    static Matrix4x4 TRS(const Vector3& pos, const Quaternion& rot, const Vector3& scale);
    static Matrix4x4 Translate(const Vector3& v) { return TRS(v, Quaternion::identity, Vector3::one); }
    static Matrix4x4 Rotate(const Quaternion& q) { return TRS(Vector3::zero, q, Vector3::one); }
    static Matrix4x4 Scale(const Vector3& v) { return TRS(Vector3::zero, Quaternion::identity, v); }
    void SetTRS(const Vector3& pos, const Quaternion& rot, const Vector3& scale) { *this = TRS(pos, rot, scale); }

    // The inverse; a singular matrix gives the zero matrix.
    Matrix4x4 inverse() const;
    Matrix4x4 transpose() const;
    float determinant() const;
    bool isIdentity() const;
    static Matrix4x4 Inverse(const Matrix4x4& m) { return m.inverse(); }
    static Matrix4x4 Transpose(const Matrix4x4& m) { return m.transpose(); }
    static float Determinant(const Matrix4x4& m) { return m.determinant(); }

    // OpenGL-style projections: camera looks down -Z, clip z from -w (near) to +w (far).
    // fov is the vertical field of view in degrees.
    static Matrix4x4 Perspective(float fov, float aspect, float zNear, float zFar);
    static Matrix4x4 Ortho(float left, float right, float bottom, float top, float zNear, float zFar);
    // An object-to-world matrix placed at `from` with its +Z facing `to` and its +Y as near `up`
    // as can be (TRS(from, LookRotation(to - from, up), one)).
    static Matrix4x4 LookAt(const Vector3& from, const Vector3& to, const Vector3& up);

    template <class V> static void Describe(V& v);
};

namespace detail {
inline constexpr float Matrix4x4::*kMatrixMembers[16] = {
    &Matrix4x4::m00, &Matrix4x4::m10, &Matrix4x4::m20, &Matrix4x4::m30,
    &Matrix4x4::m01, &Matrix4x4::m11, &Matrix4x4::m21, &Matrix4x4::m31,
    &Matrix4x4::m02, &Matrix4x4::m12, &Matrix4x4::m22, &Matrix4x4::m32,
    &Matrix4x4::m03, &Matrix4x4::m13, &Matrix4x4::m23, &Matrix4x4::m33};
}  // namespace detail

inline float& Matrix4x4::operator[](int i) {
    if (i < 0 || i >= 16) throw std::out_of_range("Invalid Matrix4x4 index");
    return this->*detail::kMatrixMembers[i];
}

inline constexpr Matrix4x4 Matrix4x4::identity{Vector4(1, 0, 0, 0), Vector4(0, 1, 0, 0), Vector4(0, 0, 1, 0),
                                               Vector4(0, 0, 0, 1)};
inline constexpr Matrix4x4 Matrix4x4::zero{};

Matrix4x4 operator*(const Matrix4x4& a, const Matrix4x4& b);
Vector4 operator*(const Matrix4x4& m, const Vector4& v);
// Exact, component-wise.
bool operator==(const Matrix4x4& a, const Matrix4x4& b);
inline bool operator!=(const Matrix4x4& a, const Matrix4x4& b) { return !(a == b); }

// ---------------------------------------------------------------------------------------------
// Color, Color32

struct Color32;

struct Color {
    float r = 0, g = 0, b = 0, a = 0;

    constexpr Color() = default;
    constexpr Color(float r_, float g_, float b_, float a_) : r(r_), g(g_), b(b_), a(a_) {}
    constexpr Color(float r_, float g_, float b_) : r(r_), g(g_), b(b_), a(1) {}
    // Each byte / 255.
    constexpr explicit Color(const Color32& c);

    static const Color white, black, red, green, blue, clear, yellow, cyan, magenta, gray, grey;

    float& operator[](int i) {
        switch (i) {
            case 0: return r;
            case 1: return g;
            case 2: return b;
            case 3: return a;
        }
        throw std::out_of_range("Invalid Color index");
    }
    float operator[](int i) const { return const_cast<Color&>(*this)[i]; }

    float grayscale() const { return 0.299f * r + 0.587f * g + 0.114f * b; }
    float maxColorComponent() const { return Mathf::Max(Mathf::Max(r, g), b); }
    static Color LerpUnclamped(const Color& x, const Color& y, float t) {
        return Color(x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t, x.a + (y.a - x.a) * t);
    }
    static Color Lerp(const Color& x, const Color& y, float t) { return LerpUnclamped(x, y, Mathf::Clamp01(t)); }

    template <class V> static void Describe(V& v);
};

constexpr Color operator+(const Color& x, const Color& y) { return Color(x.r + y.r, x.g + y.g, x.b + y.b, x.a + y.a); }
constexpr Color operator-(const Color& x, const Color& y) { return Color(x.r - y.r, x.g - y.g, x.b - y.b, x.a - y.a); }
constexpr Color operator*(const Color& x, const Color& y) { return Color(x.r * y.r, x.g * y.g, x.b * y.b, x.a * y.a); }
constexpr Color operator*(const Color& x, float d) { return Color(x.r * d, x.g * d, x.b * d, x.a * d); }
constexpr Color operator*(float d, const Color& x) { return Color(x.r * d, x.g * d, x.b * d, x.a * d); }
constexpr Color operator/(const Color& x, float d) { return Color(x.r / d, x.g / d, x.b / d, x.a / d); }
inline Color& operator+=(Color& x, const Color& y) { return x = x + y; }
inline Color& operator-=(Color& x, const Color& y) { return x = x - y; }
inline Color& operator*=(Color& x, const Color& y) { return x = x * y; }
inline Color& operator*=(Color& x, float d) { return x = x * d; }
// Approximate, as the vectors are.
inline bool operator==(const Color& x, const Color& y) {
    return Vector4(x.r, x.g, x.b, x.a) == Vector4(y.r, y.g, y.b, y.a);
}
inline bool operator!=(const Color& x, const Color& y) { return !(x == y); }

struct Color32 {
    uint8_t r = 0, g = 0, b = 0, a = 0;

    constexpr Color32() = default;
    constexpr Color32(uint8_t r_, uint8_t g_, uint8_t b_, uint8_t a_) : r(r_), g(g_), b(b_), a(a_) {}
    // Each channel clamped to [0, 1], times 255, rounded halves to even.
    explicit Color32(const Color& c)
        : r(Byte(c.r)), g(Byte(c.g)), b(Byte(c.b)), a(Byte(c.a)) {}

    static Color32 Lerp(const Color32& x, const Color32& y, float t) { return LerpUnclamped(x, y, Mathf::Clamp01(t)); }
    static Color32 LerpUnclamped(const Color32& x, const Color32& y, float t) {
        auto l = [t](uint8_t p, uint8_t q) { return static_cast<uint8_t>(Mathf::Clamp(p + (q - p) * t, 0.0f, 255.0f)); };
        return Color32(l(x.r, y.r), l(x.g, y.g), l(x.b, y.b), l(x.a, y.a));
    }

    template <class V> static void Describe(V& v);

private:
    static uint8_t Byte(float f) { return static_cast<uint8_t>(Mathf::RoundToInt(Mathf::Clamp01(f) * 255.0f)); }
};

constexpr bool operator==(const Color32& x, const Color32& y) {
    return x.r == y.r && x.g == y.g && x.b == y.b && x.a == y.a;
}
constexpr bool operator!=(const Color32& x, const Color32& y) { return !(x == y); }

constexpr Color::Color(const Color32& c) : r(c.r / 255.0f), g(c.g / 255.0f), b(c.b / 255.0f), a(c.a / 255.0f) {}

inline constexpr Color Color::white{1, 1, 1, 1};
inline constexpr Color Color::black{0, 0, 0, 1};
inline constexpr Color Color::red{1, 0, 0, 1};
inline constexpr Color Color::green{0, 1, 0, 1};
inline constexpr Color Color::blue{0, 0, 1, 1};
inline constexpr Color Color::clear{0, 0, 0, 0};
inline constexpr Color Color::yellow{1, 0.921568632f, 0.0156862754f, 1};
inline constexpr Color Color::cyan{0, 1, 1, 1};
inline constexpr Color Color::magenta{1, 0, 1, 1};
inline constexpr Color Color::gray{0.5f, 0.5f, 0.5f, 1};
inline constexpr Color Color::grey{0.5f, 0.5f, 0.5f, 1};

// ---------------------------------------------------------------------------------------------
// Rect: x, y is the minimum corner.

struct Rect {
    float x = 0, y = 0, width = 0, height = 0;

    constexpr Rect() = default;
    constexpr Rect(float x_, float y_, float w, float h) : x(x_), y(y_), width(w), height(h) {}
    constexpr Rect(const Vector2& position, const Vector2& size) : x(position.x), y(position.y), width(size.x), height(size.y) {}
    static Rect MinMaxRect(float xmin, float ymin, float xmax, float ymax) { return Rect(xmin, ymin, xmax - xmin, ymax - ymin); }

    static const Rect zero;

    float xMin() const { return x; }
    float yMin() const { return y; }
    float xMax() const { return x + width; }
    float yMax() const { return y + height; }
    // The setters keep the opposite edge where it is.
    void SetXMin(float v) { float m = xMax(); x = v; width = m - x; }
    void SetYMin(float v) { float m = yMax(); y = v; height = m - y; }
    void SetXMax(float v) { width = v - x; }
    void SetYMax(float v) { height = v - y; }
    Vector2 position() const { return Vector2(x, y); }
    void SetPosition(const Vector2& p) { x = p.x, y = p.y; }
    Vector2 size() const { return Vector2(width, height); }
    void SetSize(const Vector2& s) { width = s.x, height = s.y; }
    Vector2 center() const { return Vector2(x + width / 2.0f, y + height / 2.0f); }
    void SetCenter(const Vector2& c) { x = c.x - width / 2.0f, y = c.y - height / 2.0f; }
    Vector2 min() const { return Vector2(xMin(), yMin()); }
    Vector2 max() const { return Vector2(xMax(), yMax()); }

    // Min edges inclusive, max edges exclusive. allowInverse accepts a negative width or height.
    bool Contains(const Vector2& p) const { return p.x >= xMin() && p.x < xMax() && p.y >= yMin() && p.y < yMax(); }
    bool Contains(const Vector3& p) const { return Contains(Vector2(p)); }
    bool Contains(const Vector3& p, bool allowInverse) const {
        return allowInverse ? Normalized().Contains(Vector2(p)) : Contains(Vector2(p));
    }
    // Strict: rectangles that only share an edge do not overlap.
    bool Overlaps(const Rect& o) const {
        return o.xMax() > xMin() && o.xMin() < xMax() && o.yMax() > yMin() && o.yMin() < yMax();
    }
    bool Overlaps(const Rect& o, bool allowInverse) const {
        return allowInverse ? Normalized().Overlaps(o.Normalized()) : Overlaps(o);
    }

    template <class V> static void Describe(V& v);

private:
    Rect Normalized() const {
        Rect r = *this;
        if (r.width < 0) r.x += r.width, r.width = -r.width;
        if (r.height < 0) r.y += r.height, r.height = -r.height;
        return r;
    }
};

inline constexpr Rect Rect::zero{0, 0, 0, 0};

constexpr bool operator==(const Rect& a, const Rect& b) {
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}
constexpr bool operator!=(const Rect& a, const Rect& b) { return !(a == b); }

// ---------------------------------------------------------------------------------------------
// Ray, Bounds

struct Ray {
    Vector3 origin;
    Vector3 direction;  // normalized by the constructor

    constexpr Ray() = default;
    Ray(const Vector3& o, const Vector3& d) : origin(o), direction(d.normalized()) {}

    Vector3 GetPoint(float distance) const { return origin + direction * distance; }

    template <class V> static void Describe(V& v);
};

// An axis-aligned box.
struct Bounds {
    Vector3 center;
    Vector3 extents;  // half the size

    constexpr Bounds() = default;
    // Note: the second argument is the full size, as Unity's.
    constexpr Bounds(const Vector3& c, const Vector3& size) : center(c), extents(size * 0.5f) {}

    Vector3 size() const { return extents * 2.0f; }
    void SetSize(const Vector3& s) { extents = s * 0.5f; }
    Vector3 min() const { return center - extents; }
    Vector3 max() const { return center + extents; }
    void SetMin(const Vector3& v) { SetMinMax(v, max()); }
    void SetMax(const Vector3& v) { SetMinMax(min(), v); }
    void SetMinMax(const Vector3& mn, const Vector3& mx) {
        extents = (mx - mn) * 0.5f;
        center = mn + extents;
    }

    // Grows to include the point (or box).
    void Encapsulate(const Vector3& p) { SetMinMax(Vector3::Min(min(), p), Vector3::Max(max(), p)); }
    void Encapsulate(const Bounds& b) {
        Encapsulate(b.center - b.extents);
        Encapsulate(b.center + b.extents);
    }
    // Grows the size by amount along every axis.
    void Expand(float amount) { extents += Vector3(amount, amount, amount) * 0.5f; }
    void Expand(const Vector3& amount) { extents += amount * 0.5f; }

    // Inclusive of the faces.
    bool Contains(const Vector3& p) const;
    // Inclusive: boxes that touch intersect.
    bool Intersects(const Bounds& b) const;
    bool IntersectRay(const Ray& ray) const {
        float d;
        return IntersectRay(ray, d);
    }
    // distance is the ray parameter where it enters the box, 0 when the origin is inside, and is
    // left untouched on a miss. Only the forward half of the ray counts.
    bool IntersectRay(const Ray& ray, float& distance) const;
    float SqrDistance(const Vector3& p) const;
    Vector3 ClosestPoint(const Vector3& p) const;

    template <class V> static void Describe(V& v);
};

inline bool operator==(const Bounds& a, const Bounds& b) { return a.center == b.center && a.extents == b.extents; }
inline bool operator!=(const Bounds& a, const Bounds& b) { return !(a == b); }

// ---------------------------------------------------------------------------------------------
// Printing, for test failure output: "(x, y, z)".

std::ostream& operator<<(std::ostream& os, const Vector2& v);
std::ostream& operator<<(std::ostream& os, const Vector3& v);
std::ostream& operator<<(std::ostream& os, const Vector4& v);
std::ostream& operator<<(std::ostream& os, const Quaternion& q);
std::ostream& operator<<(std::ostream& os, const Matrix4x4& m);
std::ostream& operator<<(std::ostream& os, const Color& c);
std::ostream& operator<<(std::ostream& os, const Color32& c);
std::ostream& operator<<(std::ostream& os, const Rect& r);
std::ostream& operator<<(std::ostream& os, const Bounds& b);
std::ostream& operator<<(std::ostream& os, const Ray& r);

// Text forms for scripts ("(1.0, 2.0, 3.0)"), through the stream operators above.
std::string ToText(const Vector2& v);
std::string ToText(const Vector3& v);
std::string ToText(const Vector4& v);
std::string ToText(const Quaternion& q);
std::string ToText(const Color& c);

// ---------------------------------------------------------------------------------------------
// Reflection descriptions (as Lua sees them: Vector3.New(1, 2, 3), Vector3.up, v.magnitude ...).

template <class V> void Vector2::Describe(V& v) {
    v.template Constructor<>();
    v.template Constructor<float, float>();
    v.Field("x", &Vector2::x);
    v.Field("y", &Vector2::y);
    v.StaticProperty("zero", +[] { return Vector2::zero; }, nullptr);
    v.StaticProperty("one", +[] { return Vector2::one; }, nullptr);
    v.StaticProperty("up", +[] { return Vector2::up; }, nullptr);
    v.StaticProperty("down", +[] { return Vector2::down; }, nullptr);
    v.StaticProperty("left", +[] { return Vector2::left; }, nullptr);
    v.StaticProperty("right", +[] { return Vector2::right; }, nullptr);
    v.StaticProperty("positiveInfinity", +[] { return Vector2::positiveInfinity; }, nullptr);
    v.StaticProperty("negativeInfinity", +[] { return Vector2::negativeInfinity; }, nullptr);
    v.Property("magnitude", &Vector2::magnitude, nullptr);
    v.Property("sqrMagnitude", &Vector2::sqrMagnitude, nullptr);
    v.Property("normalized", &Vector2::normalized, nullptr);
    v.Method("Normalize", &Vector2::Normalize);
    v.Method("Set", &Vector2::Set);
    v.StaticMethod("Dot", &Vector2::Dot);
    v.StaticMethod("Distance", &Vector2::Distance);
    v.StaticMethod("Lerp", &Vector2::Lerp);
    v.StaticMethod("LerpUnclamped", &Vector2::LerpUnclamped);
    v.StaticMethod("MoveTowards", &Vector2::MoveTowards);
    v.StaticMethod("Scale", &Vector2::Scale);
    v.StaticMethod("Angle", &Vector2::Angle);
    v.StaticMethod("SignedAngle", &Vector2::SignedAngle);
    v.StaticMethod("Reflect", &Vector2::Reflect);
    v.StaticMethod("Perpendicular", &Vector2::Perpendicular);
    v.StaticMethod("Min", &Vector2::Min);
    v.StaticMethod("Max", &Vector2::Max);
    v.StaticMethod("ClampMagnitude", &Vector2::ClampMagnitude);
    v.StaticMethod("op_Addition", +[](const Vector2& a, const Vector2& b) { return a + b; });
    v.StaticMethod("op_Subtraction", +[](const Vector2& a, const Vector2& b) { return a - b; });
    v.StaticMethod("op_Multiply", +[](const Vector2& a, float d) { return a * d; });
    v.StaticMethod("op_Multiply", +[](float d, const Vector2& a) { return a * d; });
    v.StaticMethod("op_Division", +[](const Vector2& a, float d) { return a / d; });
    v.StaticMethod("op_UnaryNegation", +[](const Vector2& a) { return -a; });
    v.StaticMethod("op_Equality", +[](const Vector2& a, const Vector2& b) { return a == b; });
    v.StaticMethod("ToString", +[](const Vector2& a) { return ToText(a); });
}

template <class V> void Vector3::Describe(V& v) {
    v.template Constructor<>();
    v.template Constructor<float, float>();
    v.template Constructor<float, float, float>();
    v.Field("x", &Vector3::x);
    v.Field("y", &Vector3::y);
    v.Field("z", &Vector3::z);
    v.StaticProperty("zero", +[] { return Vector3::zero; }, nullptr);
    v.StaticProperty("one", +[] { return Vector3::one; }, nullptr);
    v.StaticProperty("up", +[] { return Vector3::up; }, nullptr);
    v.StaticProperty("down", +[] { return Vector3::down; }, nullptr);
    v.StaticProperty("left", +[] { return Vector3::left; }, nullptr);
    v.StaticProperty("right", +[] { return Vector3::right; }, nullptr);
    v.StaticProperty("forward", +[] { return Vector3::forward; }, nullptr);
    v.StaticProperty("back", +[] { return Vector3::back; }, nullptr);
    v.StaticProperty("positiveInfinity", +[] { return Vector3::positiveInfinity; }, nullptr);
    v.StaticProperty("negativeInfinity", +[] { return Vector3::negativeInfinity; }, nullptr);
    v.Property("magnitude", &Vector3::magnitude, nullptr);
    v.Property("sqrMagnitude", &Vector3::sqrMagnitude, nullptr);
    v.Property("normalized", &Vector3::normalized, nullptr);
    v.Method("Normalize", &Vector3::Normalize);
    v.Method("Set", &Vector3::Set);
    v.StaticMethod("Dot", &Vector3::Dot);
    v.StaticMethod("Cross", &Vector3::Cross);
    v.StaticMethod("Distance", &Vector3::Distance);
    v.StaticMethod("Lerp", &Vector3::Lerp);
    v.StaticMethod("LerpUnclamped", &Vector3::LerpUnclamped);
    v.StaticMethod("MoveTowards", &Vector3::MoveTowards);
    v.StaticMethod("Scale", &Vector3::Scale);
    v.StaticMethod("Angle", &Vector3::Angle);
    v.StaticMethod("SignedAngle", &Vector3::SignedAngle);
    v.StaticMethod("Project", &Vector3::Project);
    v.StaticMethod("ProjectOnPlane", &Vector3::ProjectOnPlane);
    v.StaticMethod("Reflect", &Vector3::Reflect);
    v.StaticMethod("Min", &Vector3::Min);
    v.StaticMethod("Max", &Vector3::Max);
    v.StaticMethod("ClampMagnitude", &Vector3::ClampMagnitude);
    v.StaticMethod("op_Addition", +[](const Vector3& a, const Vector3& b) { return a + b; });
    v.StaticMethod("op_Subtraction", +[](const Vector3& a, const Vector3& b) { return a - b; });
    v.StaticMethod("op_Multiply", +[](const Vector3& a, float d) { return a * d; });
    v.StaticMethod("op_Multiply", +[](float d, const Vector3& a) { return a * d; });
    v.StaticMethod("op_Division", +[](const Vector3& a, float d) { return a / d; });
    v.StaticMethod("op_UnaryNegation", +[](const Vector3& a) { return -a; });
    v.StaticMethod("op_Equality", +[](const Vector3& a, const Vector3& b) { return a == b; });
    v.StaticMethod("ToString", +[](const Vector3& a) { return ToText(a); });
}

template <class V> void Vector4::Describe(V& v) {
    v.template Constructor<>();
    v.template Constructor<float, float>();
    v.template Constructor<float, float, float>();
    v.template Constructor<float, float, float, float>();
    v.Field("x", &Vector4::x);
    v.Field("y", &Vector4::y);
    v.Field("z", &Vector4::z);
    v.Field("w", &Vector4::w);
    v.StaticProperty("zero", +[] { return Vector4::zero; }, nullptr);
    v.StaticProperty("one", +[] { return Vector4::one; }, nullptr);
    v.StaticProperty("positiveInfinity", +[] { return Vector4::positiveInfinity; }, nullptr);
    v.StaticProperty("negativeInfinity", +[] { return Vector4::negativeInfinity; }, nullptr);
    v.Property("magnitude", &Vector4::magnitude, nullptr);
    v.Property("sqrMagnitude", &Vector4::sqrMagnitude, nullptr);
    v.Property("normalized", &Vector4::normalized, nullptr);
    v.Method("Normalize", &Vector4::Normalize);
    v.Method("Set", &Vector4::Set);
    v.StaticMethod("Dot", &Vector4::Dot);
    v.StaticMethod("Distance", &Vector4::Distance);
    v.StaticMethod("Lerp", &Vector4::Lerp);
    v.StaticMethod("LerpUnclamped", &Vector4::LerpUnclamped);
    v.StaticMethod("MoveTowards", &Vector4::MoveTowards);
    v.StaticMethod("Scale", &Vector4::Scale);
    v.StaticMethod("Project", &Vector4::Project);
    v.StaticMethod("Min", &Vector4::Min);
    v.StaticMethod("Max", &Vector4::Max);
    v.StaticMethod("op_Addition", +[](const Vector4& a, const Vector4& b) { return a + b; });
    v.StaticMethod("op_Subtraction", +[](const Vector4& a, const Vector4& b) { return a - b; });
    v.StaticMethod("op_Multiply", +[](const Vector4& a, float d) { return a * d; });
    v.StaticMethod("op_Multiply", +[](float d, const Vector4& a) { return a * d; });
    v.StaticMethod("op_Division", +[](const Vector4& a, float d) { return a / d; });
    v.StaticMethod("op_UnaryNegation", +[](const Vector4& a) { return -a; });
    v.StaticMethod("op_Equality", +[](const Vector4& a, const Vector4& b) { return a == b; });
    v.StaticMethod("ToString", +[](const Vector4& a) { return ToText(a); });
}

template <class V> void Quaternion::Describe(V& v) {
    v.template Constructor<>();
    v.template Constructor<float, float, float, float>();
    v.Field("x", &Quaternion::x);
    v.Field("y", &Quaternion::y);
    v.Field("z", &Quaternion::z);
    v.Field("w", &Quaternion::w);
    v.StaticProperty("identity", +[] { return Quaternion::identity; }, nullptr);
    v.Property("eulerAngles", &Quaternion::eulerAngles, &Quaternion::SetEulerAngles);
    v.Property("normalized", &Quaternion::normalized, nullptr);
    v.Method("Normalize", static_cast<void (Quaternion::*)()>(&Quaternion::Normalize));
    v.Method("Set", &Quaternion::Set);
    v.Method("SetLookRotation", &Quaternion::SetLookRotation);
    v.Method("SetFromToRotation", &Quaternion::SetFromToRotation);
    v.StaticMethod("Euler", static_cast<Quaternion (*)(float, float, float)>(&Quaternion::Euler));
    v.StaticMethod("Euler", static_cast<Quaternion (*)(const Vector3&)>(&Quaternion::Euler));
    v.StaticMethod("AngleAxis", &Quaternion::AngleAxis);
    v.StaticMethod("Inverse", &Quaternion::Inverse);
    v.StaticMethod("Dot", &Quaternion::Dot);
    v.StaticMethod("Angle", &Quaternion::Angle);
    v.StaticMethod("Slerp", &Quaternion::Slerp);
    v.StaticMethod("SlerpUnclamped", &Quaternion::SlerpUnclamped);
    v.StaticMethod("Lerp", &Quaternion::Lerp);
    v.StaticMethod("LerpUnclamped", &Quaternion::LerpUnclamped);
    v.StaticMethod("LookRotation", &Quaternion::LookRotation);
    v.StaticMethod("LookRotation", +[](const Vector3& forward) { return Quaternion::LookRotation(forward); });
    v.StaticMethod("FromToRotation", &Quaternion::FromToRotation);
    v.StaticMethod("RotateTowards", &Quaternion::RotateTowards);
    v.StaticMethod("op_Multiply", +[](const Quaternion& a, const Quaternion& b) { return a * b; });
    v.StaticMethod("op_Multiply", +[](const Quaternion& a, const Vector3& p) { return a * p; });
    v.StaticMethod("op_Equality", +[](const Quaternion& a, const Quaternion& b) { return a == b; });
    v.StaticMethod("ToString", +[](const Quaternion& a) { return ToText(a); });
}

template <class V> void Matrix4x4::Describe(V& v) {
    v.template Constructor<>();
    v.template Constructor<Vector4, Vector4, Vector4, Vector4>();
    v.Field("m00", &Matrix4x4::m00);
    v.Field("m10", &Matrix4x4::m10);
    v.Field("m20", &Matrix4x4::m20);
    v.Field("m30", &Matrix4x4::m30);
    v.Field("m01", &Matrix4x4::m01);
    v.Field("m11", &Matrix4x4::m11);
    v.Field("m21", &Matrix4x4::m21);
    v.Field("m31", &Matrix4x4::m31);
    v.Field("m02", &Matrix4x4::m02);
    v.Field("m12", &Matrix4x4::m12);
    v.Field("m22", &Matrix4x4::m22);
    v.Field("m32", &Matrix4x4::m32);
    v.Field("m03", &Matrix4x4::m03);
    v.Field("m13", &Matrix4x4::m13);
    v.Field("m23", &Matrix4x4::m23);
    v.Field("m33", &Matrix4x4::m33);
    v.StaticProperty("identity", +[] { return Matrix4x4::identity; }, nullptr);
    v.StaticProperty("zero", +[] { return Matrix4x4::zero; }, nullptr);
    v.Property("inverse", &Matrix4x4::inverse, nullptr);
    v.Property("transpose", &Matrix4x4::transpose, nullptr);
    v.Property("determinant", &Matrix4x4::determinant, nullptr);
    v.Property("isIdentity", &Matrix4x4::isIdentity, nullptr);
    v.Method("GetColumn", &Matrix4x4::GetColumn);
    v.Method("GetRow", &Matrix4x4::GetRow);
    v.Method("SetColumn", &Matrix4x4::SetColumn);
    v.Method("SetRow", &Matrix4x4::SetRow);
    v.Method("MultiplyPoint", &Matrix4x4::MultiplyPoint);
    v.Method("MultiplyPoint3x4", &Matrix4x4::MultiplyPoint3x4);
    v.Method("MultiplyVector", &Matrix4x4::MultiplyVector);
    v.Method("SetTRS", &Matrix4x4::SetTRS);
    v.StaticMethod("TRS", &Matrix4x4::TRS);
    v.StaticMethod("Translate", &Matrix4x4::Translate);
    v.StaticMethod("Rotate", &Matrix4x4::Rotate);
    v.StaticMethod("Scale", &Matrix4x4::Scale);
    v.StaticMethod("Inverse", &Matrix4x4::Inverse);
    v.StaticMethod("Transpose", &Matrix4x4::Transpose);
    v.StaticMethod("Determinant", &Matrix4x4::Determinant);
    v.StaticMethod("Perspective", &Matrix4x4::Perspective);
    v.StaticMethod("Ortho", &Matrix4x4::Ortho);
    v.StaticMethod("LookAt", &Matrix4x4::LookAt);
}

template <class V> void Color::Describe(V& v) {
    v.template Constructor<>();
    v.template Constructor<float, float, float>();
    v.template Constructor<float, float, float, float>();
    v.Field("r", &Color::r);
    v.Field("g", &Color::g);
    v.Field("b", &Color::b);
    v.Field("a", &Color::a);
    v.StaticProperty("white", +[] { return Color::white; }, nullptr);
    v.StaticProperty("black", +[] { return Color::black; }, nullptr);
    v.StaticProperty("red", +[] { return Color::red; }, nullptr);
    v.StaticProperty("green", +[] { return Color::green; }, nullptr);
    v.StaticProperty("blue", +[] { return Color::blue; }, nullptr);
    v.StaticProperty("clear", +[] { return Color::clear; }, nullptr);
    v.StaticProperty("yellow", +[] { return Color::yellow; }, nullptr);
    v.StaticProperty("cyan", +[] { return Color::cyan; }, nullptr);
    v.StaticProperty("magenta", +[] { return Color::magenta; }, nullptr);
    v.StaticProperty("gray", +[] { return Color::gray; }, nullptr);
    v.StaticProperty("grey", +[] { return Color::grey; }, nullptr);
    v.Property("grayscale", &Color::grayscale, nullptr);
    v.Property("maxColorComponent", &Color::maxColorComponent, nullptr);
    v.StaticMethod("Lerp", &Color::Lerp);
    v.StaticMethod("LerpUnclamped", &Color::LerpUnclamped);
    v.StaticMethod("op_Addition", +[](const Color& a, const Color& b) { return a + b; });
    v.StaticMethod("op_Subtraction", +[](const Color& a, const Color& b) { return a - b; });
    v.StaticMethod("op_Multiply", +[](const Color& a, const Color& b) { return a * b; });
    v.StaticMethod("op_Multiply", +[](const Color& a, float d) { return a * d; });
    v.StaticMethod("op_Multiply", +[](float d, const Color& a) { return a * d; });
    v.StaticMethod("op_Equality", +[](const Color& a, const Color& b) { return a == b; });
    v.StaticMethod("ToString", +[](const Color& a) { return ToText(a); });
}

template <class V> void Color32::Describe(V& v) {
    v.template Constructor<>();
    v.template Constructor<uint8_t, uint8_t, uint8_t, uint8_t>();
    v.Field("r", &Color32::r);
    v.Field("g", &Color32::g);
    v.Field("b", &Color32::b);
    v.Field("a", &Color32::a);
    v.StaticMethod("Lerp", &Color32::Lerp);
    v.StaticMethod("LerpUnclamped", &Color32::LerpUnclamped);
}

template <class V> void Rect::Describe(V& v) {
    v.template Constructor<>();
    v.template Constructor<float, float, float, float>();
    v.template Constructor<Vector2, Vector2>();
    v.Field("x", &Rect::x);
    v.Field("y", &Rect::y);
    v.Field("width", &Rect::width);
    v.Field("height", &Rect::height);
    v.StaticProperty("zero", +[] { return Rect::zero; }, nullptr);
    v.Property("xMin", &Rect::xMin, &Rect::SetXMin);
    v.Property("yMin", &Rect::yMin, &Rect::SetYMin);
    v.Property("xMax", &Rect::xMax, &Rect::SetXMax);
    v.Property("yMax", &Rect::yMax, &Rect::SetYMax);
    v.Property("position", &Rect::position, &Rect::SetPosition);
    v.Property("size", &Rect::size, &Rect::SetSize);
    v.Property("center", &Rect::center, &Rect::SetCenter);
    v.Property("min", &Rect::min, nullptr);
    v.Property("max", &Rect::max, nullptr);
    v.Method("Contains", static_cast<bool (Rect::*)(const Vector2&) const>(&Rect::Contains));
    v.Method("Contains", static_cast<bool (Rect::*)(const Vector3&, bool) const>(&Rect::Contains));
    v.Method("Overlaps", static_cast<bool (Rect::*)(const Rect&) const>(&Rect::Overlaps));
    v.Method("Overlaps", static_cast<bool (Rect::*)(const Rect&, bool) const>(&Rect::Overlaps));
    v.StaticMethod("MinMaxRect", &Rect::MinMaxRect);
}

template <class V> void Ray::Describe(V& v) {
    v.template Constructor<>();
    v.template Constructor<Vector3, Vector3>();
    v.Field("origin", &Ray::origin);
    v.Field("direction", &Ray::direction);
    v.Method("GetPoint", &Ray::GetPoint);
}

template <class V> void Bounds::Describe(V& v) {
    v.template Constructor<>();
    v.template Constructor<Vector3, Vector3>();
    v.Field("center", &Bounds::center);
    v.Field("extents", &Bounds::extents);
    v.Property("size", &Bounds::size, &Bounds::SetSize);
    v.Property("min", &Bounds::min, &Bounds::SetMin);
    v.Property("max", &Bounds::max, &Bounds::SetMax);
    v.Method("SetMinMax", &Bounds::SetMinMax);
    v.Method("Encapsulate", static_cast<void (Bounds::*)(const Vector3&)>(&Bounds::Encapsulate));
    v.Method("Encapsulate", static_cast<void (Bounds::*)(const Bounds&)>(&Bounds::Encapsulate));
    v.Method("Expand", static_cast<void (Bounds::*)(float)>(&Bounds::Expand));
    v.Method("Expand", static_cast<void (Bounds::*)(const Vector3&)>(&Bounds::Expand));
    v.Method("Contains", &Bounds::Contains);
    v.Method("Intersects", &Bounds::Intersects);
    v.Method("IntersectRay", static_cast<bool (Bounds::*)(const Ray&) const>(&Bounds::IntersectRay));
    v.Method("SqrDistance", &Bounds::SqrDistance);
    v.Method("ClosestPoint", &Bounds::ClosestPoint);
}

}  // namespace engine
