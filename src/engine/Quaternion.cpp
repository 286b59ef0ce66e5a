/*
 * Builds, converts, blends and applies rotations held as quaternions. Most of the trigonometry
 * runs in double and is narrowed to float only in the result. Since q and -q are the same
 * rotation, the blending functions flip the second operand when the dot product is negative, which
 * gives the shorter arc. The clamped blends forward to the unclamped ones, RotateTowards combines
 * Angle with SlerpUnclamped, and LookRotation ends in either FromBasis or FromToRotation. Inputs
 * without a usable direction or length mostly give the identity.
 */
#include "engine/Quaternion.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

constexpr double kDeg2RadD = 3.14159265358979323846 / 180.0;
constexpr double kRad2DegD = 180.0 / 3.14159265358979323846;

// Below this cos(x) the Euler decomposition is treated as gimbal-locked (x within ~0.03 degrees of
// +-90): z is then 0 and y takes the whole vertical turn. Chosen near sqrt(float epsilon), where
// the error of the two branches balances.
constexpr double kGimbalCos = 5e-4;

// An angle in degrees wrapped into [0, 360).
float Wrap360(double deg) {
    double a = std::fmod(deg, 360.0);
    if (a < 0) a += 360.0;
    float f = static_cast<float>(a);
    // A tiny negative angle such as -1e-9 becomes 359.999999999, which rounds to 360.0f as a
    // float; returning 0 keeps the upper bound exclusive.
    return f >= 360.0f ? 0.0f : f;
}

// The unit quaternion of an orthonormal basis given as the three columns (right, up, forward).
Quaternion FromBasis(const Vector3& r, const Vector3& u, const Vector3& f) {
    const double m00 = r.x, m10 = r.y, m20 = r.z;
    const double m01 = u.x, m11 = u.y, m21 = u.z;
    const double m02 = f.x, m12 = f.y, m22 = f.z;
    double x, y, z, w;
    // The trace equals 4w² - 1, so a positive one means w is large enough to divide by. Otherwise
    // the branch follows the largest diagonal entry, which marks the largest of x, y and z, and so
    // keeps the divisor away from zero. Half a turn about Y has the diagonal (-1, 1, -1): the m11
    // branch gets s = 4, y = 1 and zero for the rest.
    double trace = m00 + m11 + m22;
    if (trace > 0) {
        double s = 0.5 / std::sqrt(trace + 1.0);
        w = 0.25 / s;
        x = (m21 - m12) * s;
        y = (m02 - m20) * s;
        z = (m10 - m01) * s;
    } else if (m00 > m11 && m00 > m22) {
        double s = 2.0 * std::sqrt(1.0 + m00 - m11 - m22);
        w = (m21 - m12) / s;
        x = 0.25 * s;
        y = (m01 + m10) / s;
        z = (m02 + m20) / s;
    } else if (m11 > m22) {
        double s = 2.0 * std::sqrt(1.0 + m11 - m00 - m22);
        w = (m02 - m20) / s;
        x = (m01 + m10) / s;
        y = 0.25 * s;
        z = (m12 + m21) / s;
    } else {
        double s = 2.0 * std::sqrt(1.0 + m22 - m00 - m11);
        w = (m10 - m01) / s;
        x = (m02 + m20) / s;
        y = (m12 + m21) / s;
        z = 0.25 * s;
    }
    double n = std::sqrt(x * x + y * y + z * z + w * w);
    return Quaternion(static_cast<float>(x / n), static_cast<float>(y / n), static_cast<float>(z / n),
                      static_cast<float>(w / n));
}

}  // namespace

Quaternion Quaternion::Euler(float x, float y, float z) {
    // A quaternion holds half angles: Euler(0, 90, 0) gives y = w = sin 45° = 0.7071.
    const double hx = x * kDeg2RadD * 0.5, hy = y * kDeg2RadD * 0.5, hz = z * kDeg2RadD * 0.5;
    const double sx = std::sin(hx), cx = std::cos(hx);
    const double sy = std::sin(hy), cy = std::cos(hy);
    const double sz = std::sin(hz), cz = std::cos(hz);
    // qY * qX * qZ, expanded.
    return Quaternion(static_cast<float>(cy * sx * cz + sy * cx * sz), static_cast<float>(sy * cx * cz - cy * sx * sz),
                      static_cast<float>(cy * cx * sz - sy * sx * cz), static_cast<float>(cy * cx * cz + sy * sx * sz));
}

Vector3 Quaternion::eulerAngles() const {
    double qx = x, qy = y, qz = z, qw = w;
    double n = std::sqrt(qx * qx + qy * qy + qz * qz + qw * qw);
    // The all-zero default value has no direction to normalize, so it reports zero angles.
    if (n == 0) return Vector3();
    qx /= n, qy /= n, qz /= n, qw /= n;
    // The rotation matrix R = Ry * Rx * Rz; its entries in terms of the angles:
    //   R12 = -sin x,  R02 = sin y cos x,  R22 = cos y cos x,  R10 = cos x sin z,  R11 = cos x cos z.
    const double r12 = 2 * (qy * qz - qw * qx);
    const double r02 = 2 * (qx * qz + qw * qy);
    const double r22 = 1 - 2 * (qx * qx + qy * qy);
    const double r10 = 2 * (qx * qy + qw * qz);
    const double r11 = 1 - 2 * (qx * qx + qz * qz);
    // The hypotenuse is never negative, so x comes out within -90..90 before wrapping, and -30 is
    // reported as 330. Using atan2 also avoids the domain errors asin could hit when rounding
    // pushes r12 past 1.
    const double cosX = std::hypot(r10, r11);
    const double ax = std::atan2(-r12, cosX);
    double ay, az;
    if (cosX > kGimbalCos) {
        ay = std::atan2(r02, r22);
        az = std::atan2(r10, r11);
    } else {
        // cos x = 0: only y -+ z is defined. R00 = cos(y -+ z), R20 = -sin(y -+ z).
        const double r00 = 1 - 2 * (qy * qy + qz * qz);
        const double r20 = 2 * (qx * qz - qw * qy);
        // Euler(90, 30, 10), for instance, comes back as (90, 20, 0), which is the same rotation.
        ay = std::atan2(-r20, r00);
        az = 0;
    }
    return Vector3(Wrap360(ax * kRad2DegD), Wrap360(ay * kRad2DegD), Wrap360(az * kRad2DegD));
}

Quaternion Quaternion::AngleAxis(float angle, const Vector3& axis) {
    const double ax = axis.x, ay = axis.y, az = axis.z;
    const double len = std::sqrt(ax * ax + ay * ay + az * az);
    if (len < kNormalizeEpsilon) return identity;
    const double h = angle * kDeg2RadD * 0.5;
    // Dividing by the length here normalizes the axis in the same step: 180 degrees about (0, 2,
    // 0) gives s = 0.5 and y = 1.
    const double s = std::sin(h) / len;
    return Quaternion(static_cast<float>(ax * s), static_cast<float>(ay * s), static_cast<float>(az * s),
                      static_cast<float>(std::cos(h)));
}

void Quaternion::ToAngleAxis(float& angle, Vector3& axis) const {
    Quaternion q = Normalize(*this);
    // Rounding can leave w slightly outside -1..1, where acos and the square root below would give
    // NaN. The sign of w is kept, so a negative w yields an angle above 180.
    double cw = std::clamp(static_cast<double>(q.w), -1.0, 1.0);
    angle = static_cast<float>(2.0 * std::acos(cw) * kRad2DegD);
    double s = std::sqrt(1.0 - cw * cw);
    // With almost no turn, or a full one, the vector part is too small to define an axis, so a
    // fixed one is returned instead of dividing by nearly zero.
    if (s < 1e-6) {
        axis = Vector3::right;
    } else {
        axis = Vector3(static_cast<float>(q.x / s), static_cast<float>(q.y / s), static_cast<float>(q.z / s));
    }
}

float Quaternion::Angle(const Quaternion& a, const Quaternion& b) {
    float d = std::min(std::fabs(Dot(a, b)), 1.0f);
    // Near 1, acos magnifies rounding noise, so rotations closer than about 0.16 degrees count as
    // equal. RotateTowards relies on that exact 0.
    return d > 1.0f - 1e-6f ? 0.0f : std::acos(d) * 2.0f * Mathf::Rad2Deg;
}

Quaternion Quaternion::Normalize(const Quaternion& q) {
    float m = std::sqrt(Dot(q, q));
    if (m < Mathf::Epsilon) return identity;
    return Quaternion(q.x / m, q.y / m, q.z / m, q.w / m);
}

Quaternion Quaternion::Slerp(const Quaternion& a, const Quaternion& b, float t) {
    return SlerpUnclamped(a, b, Mathf::Clamp01(t));
}

Quaternion Quaternion::SlerpUnclamped(const Quaternion& a, const Quaternion& b, float t) {
    double ax = a.x, ay = a.y, az = a.z, aw = a.w;
    double bx = b.x, by = b.y, bz = b.z, bw = b.w;
    double d = ax * bx + ay * by + az * bz + aw * bw;
    if (d < 0) d = -d, bx = -bx, by = -by, bz = -bz, bw = -bw;
    double wa, wb;
    // For nearly equal rotations sin(theta) approaches zero and the division loses precision, so
    // linear weights are used; the normalization below restores unit length. Otherwise, at d = 0
    // and t = 0.5 both weights are 0.7071.
    if (d > 0.9995) {
        wa = 1.0 - t;
        wb = t;
    } else {
        double theta = std::acos(std::min(d, 1.0));
        double s = std::sin(theta);
        wa = std::sin((1.0 - t) * theta) / s;
        wb = std::sin(t * theta) / s;
    }
    double x = wa * ax + wb * bx, y = wa * ay + wb * by, z = wa * az + wb * bz, w = wa * aw + wb * bw;
    double n = std::sqrt(x * x + y * y + z * z + w * w);
    if (n == 0) return identity;
    return Quaternion(static_cast<float>(x / n), static_cast<float>(y / n), static_cast<float>(z / n),
                      static_cast<float>(w / n));
}

Quaternion Quaternion::Lerp(const Quaternion& a, const Quaternion& b, float t) {
    return LerpUnclamped(a, b, Mathf::Clamp01(t));
}

Quaternion Quaternion::LerpUnclamped(const Quaternion& a, const Quaternion& b, float t) {
    // Only the sign of b changes, so the blend at t = 1 may return -b, the same rotation as b.
    float s = Dot(a, b) < 0 ? -1.0f : 1.0f;
    Quaternion q(a.x + (s * b.x - a.x) * t, a.y + (s * b.y - a.y) * t, a.z + (s * b.z - a.z) * t,
                 a.w + (s * b.w - a.w) * t);
    return Normalize(q);
}

Quaternion Quaternion::LookRotation(const Vector3& forward, const Vector3& up) {
    Vector3 f = forward.normalized();
    if (f.sqrMagnitude() == 0.0f) return identity;
    Vector3 r = Vector3::Cross(up, f);
    // An up that is zero or parallel to f leaves no sideways direction to normalize.
    if (r.sqrMagnitude() < 1e-12f) return FromToRotation(Vector3::forward, f);
    r.Normalize();
    // f and r are perpendicular unit vectors by now, so u needs no normalizing. The order of both
    // cross products matters: up +Y with forward +Z must give right +X.
    Vector3 u = Vector3::Cross(f, r);
    return FromBasis(r, u, f);
}

Quaternion Quaternion::FromToRotation(const Vector3& from, const Vector3& to) {
    double fx = from.x, fy = from.y, fz = from.z, tx = to.x, ty = to.y, tz = to.z;
    double fl = std::sqrt(fx * fx + fy * fy + fz * fz), tl = std::sqrt(tx * tx + ty * ty + tz * tz);
    if (fl < kNormalizeEpsilon || tl < kNormalizeEpsilon) return identity;
    fx /= fl, fy /= fl, fz /= fl, tx /= tl, ty /= tl, tz /= tl;
    double d = fx * tx + fy * ty + fz * tz;
    if (d >= 1.0 - 1e-12) return identity;
    double x, y, z, w;
    // For opposite directions both the cross product and 1 + d vanish, so the general formula
    // would divide zero by zero.
    if (d <= -1.0 + 1e-12) {
        // Half a turn about any axis perpendicular to from: right x from, else up x from.
        x = 0, y = -fz, z = fy;  // Cross(right, from)
        // A from along X makes the first cross product vanish; (1, 0, 0) then gets the axis (0, 0,
        // -1).
        if (y * y + z * z < 1e-12) x = fz, y = 0, z = -fx;  // Cross(up, from)
        w = 0;
    } else {
        x = fy * tz - fz * ty;
        y = fz * tx - fx * tz;
        z = fx * ty - fy * tx;
        // The cross product with 1 + d is the wanted quaternion times a common factor, so
        // normalizing finishes it without trigonometry. Turning +X to +Y gives (0, 0, 1, 1), hence
        // z = w = 0.7071.
        w = 1.0 + d;
    }
    double n = std::sqrt(x * x + y * y + z * z + w * w);
    return Quaternion(static_cast<float>(x / n), static_cast<float>(y / n), static_cast<float>(z / n),
                      static_cast<float>(w / n));
}

Quaternion Quaternion::RotateTowards(const Quaternion& from, const Quaternion& to, float maxDegreesDelta) {
    float angle = Angle(from, to);
    if (angle == 0.0f) return to;
    // The step becomes a fraction of the whole angle: 30 of 90 degrees gives t = 1/3. The cap of 1
    // prevents overshoot, while a negative step stays negative and extrapolates away from the
    // target. The zero test above keeps the division valid.
    return SlerpUnclamped(from, to, Mathf::Min(1.0f, maxDegreesDelta / angle));
}

// Expands the rotation matrix of q and applies it to p. It does not normalize, so q must have unit
// length for a pure rotation; the all-zero value leaves p unchanged.
Vector3 operator*(const Quaternion& q, const Vector3& p) {
    const float x2 = q.x * 2.0f, y2 = q.y * 2.0f, z2 = q.z * 2.0f;
    const float xx = q.x * x2, yy = q.y * y2, zz = q.z * z2;
    const float xy = q.x * y2, xz = q.x * z2, yz = q.y * z2;
    const float wx = q.w * x2, wy = q.w * y2, wz = q.w * z2;
    return Vector3((1.0f - (yy + zz)) * p.x + (xy - wz) * p.y + (xz + wy) * p.z,
                   (xy + wz) * p.x + (1.0f - (xx + zz)) * p.y + (yz - wx) * p.z,
                   (xz - wy) * p.x + (yz + wx) * p.y + (1.0f - (xx + yy)) * p.z);
}

// The threshold presumes unit quaternions; the all-zero default has a dot of 0 and so compares
// unequal even to itself.
bool operator==(const Quaternion& a, const Quaternion& b) { return Quaternion::Dot(a, b) > 1.0f - 1e-6f; }

}  // namespace engine
