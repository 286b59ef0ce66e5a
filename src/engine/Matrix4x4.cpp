/*
 * Computes products, inverses, determinants and transposes, and builds projection and look-at
 * matrices. Inversion and determinant share one path: the sixteen floats are widened into a flat
 * array of doubles, expanded into cofactors once, and narrowed to float at the end. The flat
 * arrays use the column-major index row + column * 4, while the matrix product and the transpose
 * address elements by row and column. A default-constructed matrix is all zeros, and the
 * projection builders rely on that by leaving their other elements unset.
 */
#include "engine/Matrix4x4.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

// The member table fixes the order, so a[12] is m03, the x translation. Adjugate depends on this
// layout.
void ToArray(const Matrix4x4& m, double (&a)[16]) {
    for (int i = 0; i < 16; ++i) a[i] = m.*detail::kMatrixMembers[i];
}
Matrix4x4 FromArray(const double (&a)[16]) {
    Matrix4x4 m;
    for (int i = 0; i < 16; ++i) m.*detail::kMatrixMembers[i] = static_cast<float>(a[i]);
    return m;
}

// The adjugate (transposed cofactors) of a column-major 4x4 and its determinant.
double Adjugate(const double (&m)[16], double (&inv)[16]) {
    // Each entry is the signed 3x3 determinant left after removing the row and column of its
    // mirrored position. For example inv[4] (row 0, column 1) leaves out row 1 and column 0 of m,
    // and is negated because 1 + 0 is odd.
    inv[0] = m[5] * m[10] * m[15] - m[5] * m[11] * m[14] - m[9] * m[6] * m[15] + m[9] * m[7] * m[14] +
             m[13] * m[6] * m[11] - m[13] * m[7] * m[10];
    inv[4] = -m[4] * m[10] * m[15] + m[4] * m[11] * m[14] + m[8] * m[6] * m[15] - m[8] * m[7] * m[14] -
             m[12] * m[6] * m[11] + m[12] * m[7] * m[10];
    inv[8] = m[4] * m[9] * m[15] - m[4] * m[11] * m[13] - m[8] * m[5] * m[15] + m[8] * m[7] * m[13] +
             m[12] * m[5] * m[11] - m[12] * m[7] * m[9];
    inv[12] = -m[4] * m[9] * m[14] + m[4] * m[10] * m[13] + m[8] * m[5] * m[14] - m[8] * m[6] * m[13] -
              m[12] * m[5] * m[10] + m[12] * m[6] * m[9];
    inv[1] = -m[1] * m[10] * m[15] + m[1] * m[11] * m[14] + m[9] * m[2] * m[15] - m[9] * m[3] * m[14] -
             m[13] * m[2] * m[11] + m[13] * m[3] * m[10];
    inv[5] = m[0] * m[10] * m[15] - m[0] * m[11] * m[14] - m[8] * m[2] * m[15] + m[8] * m[3] * m[14] +
             m[12] * m[2] * m[11] - m[12] * m[3] * m[10];
    inv[9] = -m[0] * m[9] * m[15] + m[0] * m[11] * m[13] + m[8] * m[1] * m[15] - m[8] * m[3] * m[13] -
             m[12] * m[1] * m[11] + m[12] * m[3] * m[9];
    inv[13] = m[0] * m[9] * m[14] - m[0] * m[10] * m[13] - m[8] * m[1] * m[14] + m[8] * m[2] * m[13] +
              m[12] * m[1] * m[10] - m[12] * m[2] * m[9];
    inv[2] = m[1] * m[6] * m[15] - m[1] * m[7] * m[14] - m[5] * m[2] * m[15] + m[5] * m[3] * m[14] +
             m[13] * m[2] * m[7] - m[13] * m[3] * m[6];
    inv[6] = -m[0] * m[6] * m[15] + m[0] * m[7] * m[14] + m[4] * m[2] * m[15] - m[4] * m[3] * m[14] -
             m[12] * m[2] * m[7] + m[12] * m[3] * m[6];
    inv[10] = m[0] * m[5] * m[15] - m[0] * m[7] * m[13] - m[4] * m[1] * m[15] + m[4] * m[3] * m[13] +
              m[12] * m[1] * m[7] - m[12] * m[3] * m[5];
    inv[14] = -m[0] * m[5] * m[14] + m[0] * m[6] * m[13] + m[4] * m[1] * m[14] - m[4] * m[2] * m[13] -
              m[12] * m[1] * m[6] + m[12] * m[2] * m[5];
    inv[3] = -m[1] * m[6] * m[11] + m[1] * m[7] * m[10] + m[5] * m[2] * m[11] - m[5] * m[3] * m[10] -
             m[9] * m[2] * m[7] + m[9] * m[3] * m[6];
    inv[7] = m[0] * m[6] * m[11] - m[0] * m[7] * m[10] - m[4] * m[2] * m[11] + m[4] * m[3] * m[10] +
             m[8] * m[2] * m[7] - m[8] * m[3] * m[6];
    inv[11] = -m[0] * m[5] * m[11] + m[0] * m[7] * m[9] + m[4] * m[1] * m[11] - m[4] * m[3] * m[9] -
              m[8] * m[1] * m[7] + m[8] * m[3] * m[5];
    inv[15] = m[0] * m[5] * m[10] - m[0] * m[6] * m[9] - m[4] * m[1] * m[10] + m[4] * m[2] * m[9] +
              m[8] * m[1] * m[6] - m[8] * m[2] * m[5];
    // Expands along the first column of m, whose cofactors are already in the first row of the
    // adjugate: inv[0], inv[4], inv[8] and inv[12].
    return m[0] * inv[0] + m[1] * inv[4] + m[2] * inv[8] + m[3] * inv[12];
}

}  // namespace

// With column vectors, a * b applies b first and then a. The result is built in a separate matrix,
// so m = m * n reads unchanged operands.
Matrix4x4 operator*(const Matrix4x4& a, const Matrix4x4& b) {
    Matrix4x4 r;
    for (int row = 0; row < 4; ++row) {
        for (int col = 0; col < 4; ++col) {
            r(row, col) = a(row, 0) * b(0, col) + a(row, 1) * b(1, col) + a(row, 2) * b(2, col) + a(row, 3) * b(3, col);
        }
    }
    return r;
}

Vector4 operator*(const Matrix4x4& m, const Vector4& v) {
    return Vector4(m.m00 * v.x + m.m01 * v.y + m.m02 * v.z + m.m03 * v.w,
                   m.m10 * v.x + m.m11 * v.y + m.m12 * v.z + m.m13 * v.w,
                   m.m20 * v.x + m.m21 * v.y + m.m22 * v.z + m.m23 * v.w,
                   m.m30 * v.x + m.m31 * v.y + m.m32 * v.z + m.m33 * v.w);
}

// A NaN element makes a matrix unequal even to itself, while 0 and -0 compare equal.
bool operator==(const Matrix4x4& a, const Matrix4x4& b) {
    for (int i = 0; i < 16; ++i) {
        if (a[i] != b[i]) return false;
    }
    return true;
}

// An affine matrix gives w = 1 and the division changes nothing. Under a projection w varies with
// the point, and it must not be 0 for a finite result.
Vector3 Matrix4x4::MultiplyPoint(const Vector3& p) const {
    Vector4 r = *this * Vector4(p, 1.0f);
    float inv = 1.0f / r.w;
    return Vector3(r.x * inv, r.y * inv, r.z * inv);
}

Matrix4x4 Matrix4x4::inverse() const {
    double m[16], inv[16];
    ToArray(*this, m);
    double det = Adjugate(m, inv);
    // The zero test is exact and made in double: a uniform scale of 1e-16 has determinant 1e-48,
    // too small for a float, yet still inverts to a scale of 1e16. An infinite or NaN determinant
    // is treated like a singular one.
    if (det == 0 || !std::isfinite(det)) return zero;
    for (double& v : inv) v /= det;
    return FromArray(inv);
}

// Narrowing can turn a tiny nonzero determinant into 0, so a result of 0 does not prove that
// inverse() gives the zero matrix.
float Matrix4x4::determinant() const {
    double m[16], inv[16];
    ToArray(*this, m);
    return static_cast<float>(Adjugate(m, inv));
}

Matrix4x4 Matrix4x4::transpose() const {
    Matrix4x4 t;
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) t(r, c) = (*this)(c, r);
    }
    return t;
}

// No tolerance is applied, so a matrix multiplied by its inverse may fail this test through
// rounding.
bool Matrix4x4::isIdentity() const { return *this == identity; }

Matrix4x4 Matrix4x4::Perspective(float fov, float aspect, float zNear, float zFar) {
    // Half the angle is used because fov spans both sides of the axis: 90 degrees gives tan 45 =
    // 1, so m11 is 1 and an aspect of 2 makes m00 0.5.
    const float cot = 1.0f / std::tan(fov * Mathf::Deg2Rad * 0.5f);
    const float dz = zNear - zFar;
    Matrix4x4 m;
    m.m00 = cot / aspect;
    m.m11 = cot;
    // With near 1 and far 3, dz is -2, m22 is -2 and m23 is -3. A point at z = -1 gets clip z -1
    // with w 1, and one at z = -3 gets 3 with w 3, so they divide to -1 and +1.
    m.m22 = (zFar + zNear) / dz;
    m.m23 = 2.0f * zNear * zFar / dz;
    // Makes w equal to -z, the distance in front of the camera; m33 must stay 0 for this.
    m.m32 = -1.0f;
    return m;
}

Matrix4x4 Matrix4x4::Ortho(float left, float right, float bottom, float top, float zNear, float zFar) {
    Matrix4x4 m;
    // Each pair of bounds must differ, since their difference is the divisor. Left 0 and right 800
    // give a scale of 0.0025 and an offset of -1, so x runs from -1 to +1.
    m.m00 = 2.0f / (right - left);
    m.m11 = 2.0f / (top - bottom);
    m.m22 = -2.0f / (zFar - zNear);
    m.m03 = -(right + left) / (right - left);
    m.m13 = -(top + bottom) / (top - bottom);
    m.m23 = -(zFar + zNear) / (zFar - zNear);
    m.m33 = 1.0f;
    return m;
}

// This maps local space to world space, so a view matrix needs its inverse, plus a z flip to suit
// the -Z view direction of Perspective.
Matrix4x4 Matrix4x4::LookAt(const Vector3& from, const Vector3& to, const Vector3& up) {
    return TRS(from, Quaternion::LookRotation(to - from, up), Vector3::one);
}

}  // namespace engine
