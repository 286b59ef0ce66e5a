/*
 * Keeps the list of living cameras and converts points between world, viewport and screen. World
 * points go through the view matrix, then the projection with its divide by w, then into the 0..1
 * viewport range; the way back uses the inverse matrices. Matrices and pixel rectangle are worked
 * out on each call from the fields, the transform and the screen size, unless a matrix or the
 * aspect has been set. Finite turns the infinities and NaNs of degenerate views into zeros.
 */
#include "engine/Camera.h"

#include <algorithm>
#include <cmath>

#include "engine/Screen.h"
#include "engine/Transform.h"

namespace engine {
namespace {

// Built on first use, so a camera made during static initialization finds it ready. It holds plain
// pointers and owns none of them.
std::vector<Camera*>& Cameras() {
    static std::vector<Camera*> all;
    return all;
}

float FiniteOr0(float f) { return std::isfinite(f) ? f : 0.0f; }
Vector3 Finite(const Vector3& v) { return Vector3(FiniteOr0(v.x), FiniteOr0(v.y), FiniteOr0(v.z)); }

// Homogeneous point through m, with the divide by w.
Vector3 Project(const Matrix4x4& m, const Vector3& p) {
    Vector4 r = m * Vector4(p.x, p.y, p.z, 1.0f);
    return Vector3(r.x / r.w, r.y / r.w, r.z / r.w);
}

}  // namespace

Camera::Camera() { Cameras().push_back(this); }

Camera::~Camera() {
    auto& all = Cameras();
    all.erase(std::remove(all.begin(), all.end(), this), all.end());
}

const std::vector<Camera*>& Camera::All() { return Cameras(); }

Camera* Camera::main() {
    for (Camera* c : Cameras())
        if (c->IsAlive() && c->isActiveAndEnabled() && !c->gameObject()->IsTemplate() &&
            c->gameObject()->CompareTag("MainCamera"))
            return c;
    return nullptr;
}

Rect Camera::pixelRect() const {
    const float w = float(Screen::width()), h = float(Screen::height());
    // The edges are clamped, not the size: a rect at x -0.25 with width 1 spans 0 to 0.75, which
    // is 600 pixels of an 800 pixel screen.
    const float x0 = Mathf::Clamp01(rect.xMin()), x1 = Mathf::Clamp01(rect.xMax());
    const float y0 = Mathf::Clamp01(rect.yMin()), y1 = Mathf::Clamp01(rect.yMax());
    return Rect(x0 * w, y0 * h, std::max(x1 - x0, 0.0f) * w, std::max(y1 - y0, 0.0f) * h);
}

void Camera::SetPixelRect(const Rect& r) {
    const float w = float(Screen::width()), h = float(Screen::height());
    if (w > 0 && h > 0) rect = Rect(r.x / w, r.y / h, r.width / w, r.height / h);
}

float Camera::aspect() const {
    if (aspectSet_) return aspect_;
    const Rect p = pixelRect();
    return p.width > 0 && p.height > 0 ? p.width / p.height : 1.0f;
}

Matrix4x4 Camera::worldToCameraMatrix() const {
    if (worldToCameraSet_) return worldToCamera_;
    const Transform* t = transform();
    const Matrix4x4 worldToLocal = t ? t->worldToLocalMatrix() : Matrix4x4::identity;
    // The flip stands on the left, so it applies after worldToLocal: a point at local z 5, ahead
    // of the camera, gets view z -5.
    return Matrix4x4::Scale(Vector3(1, 1, -1)) * worldToLocal;
}

Matrix4x4 Camera::projectionMatrix() const {
    if (projectionSet_) return projection_;
    const float a = aspect();
    if (orthographic)
        return Matrix4x4::Ortho(-orthographicSize * a, orthographicSize * a, -orthographicSize, orthographicSize,
                                nearClipPlane, farClipPlane);
    return Matrix4x4::Perspective(fieldOfView, a, nearClipPlane, farClipPlane);
}

Vector3 Camera::WorldToViewportPoint(const Vector3& p) const {
    const Vector3 view = worldToCameraMatrix().MultiplyPoint3x4(p);
    const Vector3 ndc = Project(projectionMatrix(), view);
    // z is the distance in view space, not the projected depth, so ViewportToWorldPoint can take
    // it back.
    return Finite(Vector3((ndc.x + 1.0f) * 0.5f, (ndc.y + 1.0f) * 0.5f, -view.z));
}

Vector3 Camera::ViewportToWorldPoint(const Vector3& v) const {
    const Matrix4x4 proj = projectionMatrix(), view = worldToCameraMatrix();
    if (!(proj.determinant() != 0.0f) || !(view.determinant() != 0.0f)) return Vector3::zero;
    const Matrix4x4 invProj = proj.inverse();
    const float x = v.x * 2.0f - 1.0f, y = v.y * 2.0f - 1.0f;
    // The line through the point between the clip planes, in camera space; then the point on it
    // at the asked depth.
    const Vector3 nearPt = Project(invProj, Vector3(x, y, -1.0f));
    const Vector3 farPt = Project(invProj, Vector3(x, y, 1.0f));
    const float dz = farPt.z - nearPt.z;
    // Camera space looks down -z, so depth 10 means z -10. With perspective planes at 0.3 and
    // 1000, t is -9.7 / -999.7, about 0.0097. It is not clamped, so depths outside the planes
    // extrapolate along the line.
    const float t = dz != 0.0f ? (-v.z - nearPt.z) / dz : 0.0f;
    const Vector3 cam = nearPt + (farPt - nearPt) * t;
    return Finite(view.inverse().MultiplyPoint3x4(cam));
}

Vector3 Camera::ViewportToScreenPoint(const Vector3& v) const {
    const Rect p = pixelRect();
    return Vector3(p.x + v.x * p.width, p.y + v.y * p.height, v.z);
}

Vector3 Camera::ScreenToViewportPoint(const Vector3& s) const {
    const Rect p = pixelRect();
    // An empty viewport divides by zero here; Finite makes the result 0.
    return Finite(Vector3((s.x - p.x) / p.width, (s.y - p.y) / p.height, s.z));
}

Ray Camera::ViewportPointToRay(const Vector3& v) const {
    const Vector3 from = ViewportToWorldPoint(Vector3(v.x, v.y, nearClipPlane));
    const Vector3 to = ViewportToWorldPoint(Vector3(v.x, v.y, farClipPlane));
    return Ray(from, to - from);
}

}  // namespace engine
