/*
 * Float vectors of two, three and four components, with the arithmetic, interpolation, angle and
 * projection math on them and the tables that expose them to scripts. The types follow one
 * pattern: public components, lengths computed from them at each call, static helpers that return
 * by value, and free operators outside the class. Conversions to a smaller size, the named
 * constants and the Describe bodies come after all three types, since they need complete types or
 * the operators and ToText. Describe hands a caller's visitor the script name and the function of
 * each exposed member.
 */
#pragma once
// Vector2, Vector3, Vector4. Default-constructed vectors are all zero.
#include <iosfwd>
#include <stdexcept>
#include <string>

#include "engine/Mathf.h"

namespace engine {

// Unity's vector equality: squared distance below this.
inline constexpr float kVectorEqualSqr = 9.99999944e-11f;
// The normalized() cut-off: shorter vectors normalize to zero.
inline constexpr float kNormalizeEpsilon = 1e-5f;

// Vector2 and Vector3 each declare a constructor from the next larger type. A reference parameter
// needs only the name, so these declarations are enough here; the constructor bodies wait until
// the larger types are complete.
struct Vector3;
struct Vector4;

// ---------------------------------------------------------------------------------------------
// Vector2

struct Vector2 {
    // Nothing is cached beside the components, so they can be written directly, through Set or
    // through operator[], and magnitude or normalized will still be right at the next call.
    float x = 0, y = 0;

    constexpr Vector2() = default;
    constexpr Vector2(float x_, float y_) : x(x_), y(y_) {}
    // Explicit, like the other conversions between sizes, so that losing or zero-filling a
    // component is visible at the call site and cannot happen while passing an argument.
    constexpr explicit Vector2(const Vector3& v);  // drops z

    // Only declared here, because a class is incomplete inside its own body and cannot yet have
    // constexpr members of its own type. The values are given after Vector4.
    static const Vector2 zero, one, up, down, left, right, positiveInfinity, negativeInfinity;

    // Returns a reference, so v[1] = 5 writes y. An index other than 0 or 1, negative ones
    // included, matches no case and reaches the throw.
    float& operator[](int i) {
        switch (i) {
            case 0: return x;
            case 1: return y;
        }
        throw std::out_of_range("Invalid Vector2 index");
    }
    // Borrows the non-const overload to keep one switch and one range check. The cast does no harm
    // on a const object, as the reference is only read and the component is returned by value.
    float operator[](int i) const { return const_cast<Vector2&>(*this)[i]; }

    void Set(float x_, float y_) { x = x_, y = y_; }
    // Saves the square root where lengths are only compared. Components beyond about 1.8e19
    // overflow the float square to infinity, and magnitude then returns infinity too.
    float sqrMagnitude() const { return x * x + y * y; }
    float magnitude() const { return std::sqrt(sqrMagnitude()); }
    // Divides by the length: (3, 4) has m = 5 and gives (0.6, 0.8). The cut-off keeps a zero
    // vector from dividing by zero, so the result is either about unit length or exactly zero, and
    // callers that need a direction must allow for zero. A NaN length fails the comparison and
    // also gives zero.
    Vector2 normalized() const {
        float m = magnitude();
        return m > kNormalizeEpsilon ? Vector2(x / m, y / m) : Vector2();
    }
    // Changes this vector in place, whereas normalized() leaves it alone. A vector at or below the
    // cut-off becomes zero here, and its small direction is lost.
    void Normalize() { *this = normalized(); }

    static float Dot(const Vector2& a, const Vector2& b) { return a.x * b.x + a.y * b.y; }
    static float Distance(const Vector2& a, const Vector2& b) { return Vector2(a.x - b.x, a.y - b.y).magnitude(); }
    // Any t is accepted and values outside 0..1 extrapolate: from (0, 0) to (10, 20), t = 1.5
    // gives (15, 30). At t = 1 rounding can leave the result slightly off b, since b is rebuilt
    // from a plus the difference.
    static Vector2 LerpUnclamped(const Vector2& a, const Vector2& b, float t) {
        return Vector2(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t);
    }
    static Vector2 Lerp(const Vector2& a, const Vector2& b, float t) { return LerpUnclamped(a, b, Mathf::Clamp01(t)); }
    // Steps from current by maxDelta along the straight line, without overshooting. From (0, 0) to
    // (3, 4) with maxDelta 2, sq is 25 and d is 5, which gives (1.2, 1.6); with maxDelta 5 or more
    // the target itself is returned, so repeated calls end exactly on it. A negative maxDelta
    // moves away from the target.
    static Vector2 MoveTowards(const Vector2& current, const Vector2& target, float maxDelta) {
        float dx = target.x - current.x, dy = target.y - current.y;
        float sq = dx * dx + dy * dy;
        // The zero test prevents a division by zero below. The sign test is needed because
        // squaring hides the sign: without it a maxDelta of -5 would pass as 25 and jump to the
        // target.
        if (sq == 0.0f || (maxDelta >= 0.0f && sq <= maxDelta * maxDelta)) return target;
        float d = std::sqrt(sq);
        return Vector2(current.x + dx / d * maxDelta, current.y + dy / d * maxDelta);
    }
    static Vector2 Scale(const Vector2& a, const Vector2& b) { return Vector2(a.x * b.x, a.y * b.y); }
    // Unsigned angle in degrees from the dot product, for inputs of any length, since den divides
    // both lengths out. Right and up give a dot of 0 and so 90.
    static float Angle(const Vector2& from, const Vector2& to) {
        float den = std::sqrt(from.sqrMagnitude() * to.sqrMagnitude());
        // A vector of no real length has no direction, so the angle is defined as 0 and the
        // division is skipped.
        if (den < 1e-15f) return 0.0f;
        // Rounding can push the quotient of near-parallel vectors just past 1 or -1, where acos
        // returns NaN; the clamp prevents that.
        return std::acos(Mathf::Clamp(Dot(from, to) / den, -1.0f, 1.0f)) * Mathf::Rad2Deg;
    }
    // Counter-clockwise positive.
    static float SignedAngle(const Vector2& from, const Vector2& to) {
        // The sign comes from the z component that a cross product of the two would have. From (1,
        // 0) to (0, 1) it is 1, giving +90; swapping the arguments gives -90. For parallel or
        // opposite vectors it is zero, and the sign is whatever Mathf::Sign returns for zero.
        return Angle(from, to) * Mathf::Sign(from.x * to.y - from.y * to.x);
    }
    // Mirrors dir at the line whose normal is given, and expects a normal of unit length, which is
    // not checked. With dir (1, -1) and normal (0, 1) the dot is -1, f is 2 and the result is (1,
    // 1).
    static Vector2 Reflect(const Vector2& dir, const Vector2& normal) {
        float f = -2.0f * Dot(normal, dir);
        return Vector2(f * normal.x + dir.x, f * normal.y + dir.y);
    }
    // A quarter turn counter-clockwise with the length kept: (1, 0) becomes (0, 1).
    static Vector2 Perpendicular(const Vector2& v) { return Vector2(-v.y, v.x); }
    // Works per component, so the result may equal neither input: (1, 5) and (3, 2) give (1, 2).
    // Max works the same way.
    static Vector2 Min(const Vector2& a, const Vector2& b) { return Vector2(Mathf::Min(a.x, b.x), Mathf::Min(a.y, b.y)); }
    static Vector2 Max(const Vector2& a, const Vector2& b) { return Vector2(Mathf::Max(a.x, b.x), Mathf::Max(a.y, b.y)); }
    // Shortens v to maxLength and keeps its direction: (6, 8) with maxLength 5 has sq = 100
    // against 25, so f = 0.5 and the result is (3, 4). Comparing squares avoids the root for
    // vectors already short enough, and a zero vector never enters the branch, so it is not
    // divided by. Pass a maxLength of zero or more, because the square hides its sign.
    static Vector2 ClampMagnitude(const Vector2& v, float maxLength) {
        float sq = v.sqrMagnitude();
        if (sq > maxLength * maxLength) {
            float f = maxLength / std::sqrt(sq);
            return Vector2(v.x * f, v.y * f);
        }
        return v;
    }

    // The body stands near the end of the header because it uses the operators and ToText, which
    // must be declared before the template is defined.
    template <class V> static void Describe(V& v);
};

constexpr Vector2 operator+(const Vector2& a, const Vector2& b) { return Vector2(a.x + b.x, a.y + b.y); }
constexpr Vector2 operator-(const Vector2& a, const Vector2& b) { return Vector2(a.x - b.x, a.y - b.y); }
// Vector2 alone has component-wise * and / between two vectors; the larger types offer Scale for
// the product. Neither form is a dot product, and neither is described to scripts.
constexpr Vector2 operator*(const Vector2& a, const Vector2& b) { return Vector2(a.x * b.x, a.y * b.y); }
constexpr Vector2 operator/(const Vector2& a, const Vector2& b) { return Vector2(a.x / b.x, a.y / b.y); }
constexpr Vector2 operator-(const Vector2& a) { return Vector2(-a.x, -a.y); }
constexpr Vector2 operator*(const Vector2& a, float d) { return Vector2(a.x * d, a.y * d); }
constexpr Vector2 operator*(float d, const Vector2& a) { return Vector2(a.x * d, a.y * d); }
constexpr Vector2 operator/(const Vector2& a, float d) { return Vector2(a.x / d, a.y / d); }
// The compound forms are built on the binary ones. The right side is computed in full before it is
// assigned, so a += a works.
inline Vector2& operator+=(Vector2& a, const Vector2& b) { return a = a + b; }
inline Vector2& operator-=(Vector2& a, const Vector2& b) { return a = a - b; }
inline Vector2& operator*=(Vector2& a, float d) { return a = a * d; }
inline Vector2& operator/=(Vector2& a, float d) { return a = a / d; }
// Equality within a distance of about 1e-5, not bit by bit. It is not transitive: x values of 0,
// 0.000008 and 0.000016 match as neighbours, but the first and last differ, so do not build
// hashing or ordering on it. A vector with an infinite or NaN component is unequal even to itself,
// since the difference is NaN and the comparison fails.
inline bool operator==(const Vector2& a, const Vector2& b) { return (a - b).sqrMagnitude() < kVectorEqualSqr; }
inline bool operator!=(const Vector2& a, const Vector2& b) { return !(a == b); }

// ---------------------------------------------------------------------------------------------
// Vector3

struct Vector3 {
    float x = 0, y = 0, z = 0;

    constexpr Vector3() = default;
    constexpr Vector3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}
    // Sets z to zero, so a two-argument Vector3 lies in the xy plane.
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
    // Same rule and cut-off as in Vector2, with z counted in the length: (0, 3, 4) gives (0, 0.6,
    // 0.8).
    Vector3 normalized() const {
        float m = magnitude();
        return m > kNormalizeEpsilon ? Vector3(x / m, y / m, z / m) : Vector3();
    }
    void Normalize() { *this = normalized(); }

    static float Dot(const Vector3& a, const Vector3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
    // Perpendicular to both inputs, with a length of |a| |b| sin(angle), hence zero for parallel
    // vectors. The order matters: right with up gives forward, (0, 0, 1), and up with right gives
    // back.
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
    // The three-component form of Vector2::MoveTowards, with the same guards for a zero distance
    // and a negative maxDelta.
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
        // One root over the product of the squared lengths equals the product of the two lengths.
        // With very long or very short vectors that product can overflow or underflow even though
        // each length is representable.
        float den = std::sqrt(from.sqrMagnitude() * to.sqrMagnitude());
        if (den < 1e-15f) return 0.0f;
        return std::acos(Mathf::Clamp(Dot(from, to) / den, -1.0f, 1.0f)) * Mathf::Rad2Deg;
    }
    // Angle signed by the side of axis that Cross(from, to) lies on.
    static float SignedAngle(const Vector3& from, const Vector3& to, const Vector3& axis) {
        // From right to up the cross product is (0, 0, 1), so axis forward gives +90 and axis back
        // gives -90. Only the side of the axis matters, not its length. An axis in the plane of
        // both vectors makes the dot zero and leaves the sign to Mathf::Sign.
        return Angle(from, to) * Mathf::Sign(Dot(axis, Cross(from, to)));
    }
    // The part of v that runs along onNormal. Dividing by the squared length means that onNormal
    // need not be unit length: v (3, 4, 0) on (2, 0, 0) has sq = 4, a dot of 6 and f = 1.5, which
    // gives (3, 0, 0).
    static Vector3 Project(const Vector3& v, const Vector3& onNormal) {
        float sq = Dot(onNormal, onNormal);
        // A near-zero direction has nothing to project on, so the result is zero and not a
        // division by almost nothing.
        if (sq < Mathf::Epsilon) return Vector3();
        float f = Dot(v, onNormal) / sq;
        return Vector3(onNormal.x * f, onNormal.y * f, onNormal.z * f);
    }
    // What is left of v after its part along planeNormal is taken away. For v (3, 4, 0) and normal
    // (0, 2, 0), f is 8 / 4 = 2 and the result is (3, 0, 0). The normal need not be unit length.
    static Vector3 ProjectOnPlane(const Vector3& v, const Vector3& planeNormal) {
        float sq = Dot(planeNormal, planeNormal);
        // Returns v whole where Project returns zero, so the two results still add up to v for a
        // degenerate normal.
        if (sq < Mathf::Epsilon) return v;
        float f = Dot(v, planeNormal) / sq;
        return Vector3(v.x - planeNormal.x * f, v.y - planeNormal.y * f, v.z - planeNormal.z * f);
    }
    // Unlike the projections, this does not divide by the normal's squared length, so the normal
    // has to be unit length for dir to keep its own.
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
    // Same rule as Vector2::ClampMagnitude: a vector no longer than maxLength comes back
    // unchanged, without rounding.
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
    // The shorter constructors fill the missing components with zero, w included. Code that needs
    // w = 1 must use the four-argument form or pass w_ to the conversion from Vector3.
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
    // The length includes w, so this is not the way to normalize only the xyz part of a vector
    // that carries something else in w.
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
    // Same guards and result as the smaller versions, but the step is computed once as the factor
    // f = maxDelta / distance and applied to each difference. All four components count toward the
    // distance.
    static Vector4 MoveTowards(const Vector4& current, const Vector4& target, float maxDelta) {
        Vector4 d(target.x - current.x, target.y - current.y, target.z - current.z, target.w - current.w);
        float sq = d.sqrMagnitude();
        if (sq == 0.0f || (maxDelta >= 0.0f && sq <= maxDelta * maxDelta)) return target;
        float f = maxDelta / std::sqrt(sq);
        return Vector4(current.x + d.x * f, current.y + d.y * f, current.z + d.z * f, current.w + d.w * f);
    }
    static Vector4 Scale(const Vector4& a, const Vector4& b) { return Vector4(a.x * b.x, a.y * b.y, a.z * b.z, a.w * b.w); }
    // Same method as Vector3::Project: a (1, 2, 3, 4) on b (0, 0, 0, 2) has sq = 4, a dot of 8 and
    // f = 2, which gives (0, 0, 0, 4). A near-zero b gives zero.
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
// The tolerance applies to the whole four-component distance, so small differences in several
// components add up and can make two vectors unequal.
inline bool operator==(const Vector4& a, const Vector4& b) { return (a - b).sqrMagnitude() < kVectorEqualSqr; }
inline bool operator!=(const Vector4& a, const Vector4& b) { return !(a == b); }

// Defined here because reading v.x needs the complete larger type. Being constexpr, these must
// also be defined before any constant expression that uses them.
constexpr Vector2::Vector2(const Vector3& v) : x(v.x), y(v.y) {}
constexpr Vector3::Vector3(const Vector4& v) : x(v.x), y(v.y), z(v.z) {}

// Named conversions, for call sites that read better with a verb.
constexpr Vector3 ToVector3(const Vector2& v) { return Vector3(v); }
// Drops z and keeps x and y. There is no direct step from Vector4 to Vector2; go through Vector3.
constexpr Vector2 ToVector2(const Vector3& v) { return Vector2(v); }
constexpr Vector4 ToVector4(const Vector3& v) { return Vector4(v); }
constexpr Vector3 ToVector3(const Vector4& v) { return Vector3(v); }

// Inline lets every source file that includes this header share one definition. Constexpr means
// the values exist before any run-time initialization, so other static objects may use them in
// their own initializers.
inline constexpr Vector2 Vector2::zero{0, 0};
inline constexpr Vector2 Vector2::one{1, 1};
inline constexpr Vector2 Vector2::up{0, 1};
inline constexpr Vector2 Vector2::down{0, -1};
inline constexpr Vector2 Vector2::left{-1, 0};
inline constexpr Vector2 Vector2::right{1, 0};
inline constexpr Vector2 Vector2::positiveInfinity{Mathf::Infinity, Mathf::Infinity};
inline constexpr Vector2 Vector2::negativeInfinity{Mathf::NegativeInfinity, Mathf::NegativeInfinity};

// The axis directions used with this type: y is up and z is forward, and each named direction is
// the exact negative of its opposite.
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

// Printing, for test failure output: "(x, y, z)".
std::ostream& operator<<(std::ostream& os, const Vector2& v);
// The include of iosfwd only declares std::ostream, which is enough for these signatures. Code
// that actually prints must include the full stream header.
std::ostream& operator<<(std::ostream& os, const Vector3& v);
std::ostream& operator<<(std::ostream& os, const Vector4& v);

// Text forms for scripts ("(1.0, 2.0, 3.0)"), through the stream operators.
std::string ToText(const Vector2& v);
std::string ToText(const Vector3& v);
std::string ToText(const Vector4& v);

// Reflection descriptions (as Lua sees them: Vector3.New(1, 2, 3), Vector3.up, v.magnitude ...).

template <class V> void Vector2::Describe(V& v) {
    // V is a template parameter, so the word template is needed for the compiler to read the <
    // after Constructor as an argument list. The visitor type stays open, and this header needs no
    // reflection include.
    v.template Constructor<>();
    v.template Constructor<float, float>();
    v.Field("x", &Vector2::x);
    v.Field("y", &Vector2::y);
    // The unary + turns the captureless lambda into a plain function pointer, and the lambda
    // returns a copy, so the caller does not get the constant itself. The last argument is nullptr
    // because the constant cannot be assigned.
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
    // Taking the address works because Dot has a single overload. Adding a second one to any
    // function listed this way would make the address ambiguous and call for a cast here.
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
    // Registered twice under one name, once for each operand order, so that both v * 2 and 2 * v
    // are covered. Lambdas are used because the operators are overloaded free functions whose bare
    // address would be ambiguous.
    v.StaticMethod("op_Multiply", +[](const Vector2& a, float d) { return a * d; });
    v.StaticMethod("op_Multiply", +[](float d, const Vector2& a) { return a * d; });
    v.StaticMethod("op_Division", +[](const Vector2& a, float d) { return a / d; });
    v.StaticMethod("op_UnaryNegation", +[](const Vector2& a) { return -a; });
    // Carries the tolerant comparison over to scripts. Inequality is not described separately.
    v.StaticMethod("op_Equality", +[](const Vector2& a, const Vector2& b) { return a == b; });
    v.StaticMethod("ToString", +[](const Vector2& a) { return ToText(a); });
}

// The strings are the names scripts use and are independent of the C++ identifiers, so a member
// renamed in C++ keeps its script name unless the string changes too. A new member stays out of
// this description until a line is added here.
template <class V> void Vector3::Describe(V& v) {
    v.template Constructor<>();
    v.template Constructor<float, float>();
    // One entry for each component constructor; the explicit conversions from Vector2 and Vector4
    // are not described.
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

// Shorter than the Vector3 list because Vector4 has no directions, cross product, angles,
// reflection or length clamp to describe.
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

}  // namespace engine
