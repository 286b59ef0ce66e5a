#pragma once
// Matrix4x4: column-major storage; mRC is row R, column C. Vectors are columns (M * v).
#include <cstring>
#include <iosfwd>
#include <stdexcept>

#include "engine/Quaternion.h"

namespace engine {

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
    // Inline, and written a column at a time: the UI builds one per widget each frame and then
    // copies it, and a matrix stored a float at a time but read back in wider loads stalls.
    static Matrix4x4 TRS(const Vector3& pos, const Quaternion& q, const Vector3& s) {
        const float x2 = q.x * 2.0f, y2 = q.y * 2.0f, z2 = q.z * 2.0f;
        const float xx = q.x * x2, yy = q.y * y2, zz = q.z * z2;
        const float xy = q.x * y2, xz = q.x * z2, yz = q.y * z2;
        const float wx = q.w * x2, wy = q.w * y2, wz = q.w * z2;
        using F4 = float __attribute__((vector_size(16)));
        const F4 c[4] = {{(1.0f - (yy + zz)) * s.x, (xy + wz) * s.x, (xz - wy) * s.x, 0.0f},
                         {(xy - wz) * s.y, (1.0f - (xx + zz)) * s.y, (yz + wx) * s.y, 0.0f},
                         {(xz + wy) * s.z, (yz - wx) * s.z, (1.0f - (xx + yy)) * s.z, 0.0f},
                         {pos.x, pos.y, pos.z, 1.0f}};
        static_assert(sizeof(Matrix4x4) == sizeof c, "four columns of four floats");
        Matrix4x4 m;
        std::memcpy(static_cast<void*>(&m), c, sizeof c);
        return m;
    }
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

// Printing, for test failure output.
std::ostream& operator<<(std::ostream& os, const Matrix4x4& m);

// Reflection description, as Lua sees it.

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

}  // namespace engine
