#pragma once
// Quaternion: rotations follow Unity's conventions (Euler angles in degrees, applied Z first, then X,
// then Y). A default-constructed Quaternion is all zero, not the identity; use Quaternion::identity.
#include <iosfwd>
#include <stdexcept>
#include <string>

#include "engine/Vector.h"

namespace engine {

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

// Printing, for test failure output.
std::ostream& operator<<(std::ostream& os, const Quaternion& q);
// Text form for scripts, through the stream operator.
std::string ToText(const Quaternion& q);

// Reflection description, as Lua sees it.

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

}  // namespace engine
