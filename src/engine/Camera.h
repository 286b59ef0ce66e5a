#pragma once
// Cameras: the view and projection that place the world on the screen. Nothing is drawn; the
// projection maths is real, so that code placing things by screen or viewport gets the
// engine's answers.
#include <vector>

#include "engine/Component.h"
#include "engine/Math.h"

namespace engine {

enum class CameraClearFlags { Skybox = 1, SolidColor = 2, Depth = 3, Nothing = 4 };

class Camera : public Behaviour {
public:
    Camera();
    ~Camera() override;

    // The first enabled camera on an active object tagged "MainCamera", in creation order.
    static Camera* main();
    static const std::vector<Camera*>& All();

    // Vertical, in degrees.
    float fieldOfView = 60.0f;
    bool orthographic = false;
    // Half the view's height in world units, for an orthographic camera.
    float orthographicSize = 5.0f;
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000.0f;
    // The viewport, as fractions of the screen, (0, 0) at the bottom left.
    Rect rect = Rect(0, 0, 1, 1);
    float depth = 0.0f;
    int cullingMask = -1;
    CameraClearFlags clearFlags = CameraClearFlags::Skybox;
    Color backgroundColor = Color(0.19215687f, 0.3019608f, 0.4745098f, 0.0f);

    // The viewport in screen pixels; the rectangle is clamped to the screen.
    Rect pixelRect() const;
    void SetPixelRect(const Rect& r);
    int pixelWidth() const { return int(pixelRect().width); }
    int pixelHeight() const { return int(pixelRect().height); }
    // Viewport width over height in pixels (1 for an empty viewport), unless set.
    float aspect() const;
    void SetAspect(float a) { aspect_ = a; aspectSet_ = true; }
    void ResetAspect() { aspectSet_ = false; }

    // World to camera space, which looks down -z: the inverse of the transform with z flipped,
    // unless set (camera shakes set it).
    Matrix4x4 worldToCameraMatrix() const;
    void SetWorldToCameraMatrix(const Matrix4x4& m) { worldToCamera_ = m; worldToCameraSet_ = true; }
    void ResetWorldToCameraMatrix() { worldToCameraSet_ = false; }
    Matrix4x4 cameraToWorldMatrix() const { return worldToCameraMatrix().inverse(); }
    // From the fields above, unless set.
    Matrix4x4 projectionMatrix() const;
    void SetProjectionMatrix(const Matrix4x4& m) { projection_ = m; projectionSet_ = true; }
    void ResetProjectionMatrix() { projectionSet_ = false; }

    // Viewport points run 0..1 across the camera's rectangle; screen points are pixels. z is
    // the distance in world units in front of the camera. A camera whose matrices cannot be
    // inverted (zero field of view, equal clip planes, a flat transform) gives zeros rather
    // than NaNs, and ScreenPointToRay a ray that hits nothing.
    Vector3 WorldToViewportPoint(const Vector3& p) const;
    Vector3 ViewportToWorldPoint(const Vector3& v) const;
    Vector3 WorldToScreenPoint(const Vector3& p) const { return ViewportToScreenPoint(WorldToViewportPoint(p)); }
    Vector3 ScreenToWorldPoint(const Vector3& s) const { return ViewportToWorldPoint(ScreenToViewportPoint(s)); }
    Vector3 ViewportToScreenPoint(const Vector3& v) const;
    Vector3 ScreenToViewportPoint(const Vector3& s) const;
    // From the near plane through the point.
    Ray ViewportPointToRay(const Vector3& v) const;
    Ray ScreenPointToRay(const Vector3& s) const { return ViewportPointToRay(ScreenToViewportPoint(s)); }

    template <class V> static void Describe(V& v) {
        v.template Base<Behaviour>();
        v.StaticProperty("main", &Camera::main, nullptr);
        v.Field("fieldOfView", &Camera::fieldOfView);
        v.Field("orthographic", &Camera::orthographic);
        v.Field("orthographicSize", &Camera::orthographicSize);
        v.Field("nearClipPlane", &Camera::nearClipPlane);
        v.Field("farClipPlane", &Camera::farClipPlane);
        v.Field("rect", &Camera::rect);
        v.Field("depth", &Camera::depth);
        v.Field("cullingMask", &Camera::cullingMask);
        v.Field("clearFlags", &Camera::clearFlags);
        v.Field("backgroundColor", &Camera::backgroundColor);
        v.Property("pixelRect", &Camera::pixelRect, &Camera::SetPixelRect);
        v.Property("pixelWidth", &Camera::pixelWidth, nullptr);
        v.Property("pixelHeight", &Camera::pixelHeight, nullptr);
        v.Property("aspect", &Camera::aspect, &Camera::SetAspect);
        v.Property("worldToCameraMatrix", &Camera::worldToCameraMatrix, &Camera::SetWorldToCameraMatrix);
        v.Property("cameraToWorldMatrix", &Camera::cameraToWorldMatrix, nullptr);
        v.Property("projectionMatrix", &Camera::projectionMatrix, &Camera::SetProjectionMatrix);
        v.Method("ResetAspect", &Camera::ResetAspect);
        v.Method("ResetWorldToCameraMatrix", &Camera::ResetWorldToCameraMatrix);
        v.Method("ResetProjectionMatrix", &Camera::ResetProjectionMatrix);
        v.Method("WorldToViewportPoint", &Camera::WorldToViewportPoint);
        v.Method("ViewportToWorldPoint", &Camera::ViewportToWorldPoint);
        v.Method("WorldToScreenPoint", &Camera::WorldToScreenPoint);
        v.Method("ScreenToWorldPoint", &Camera::ScreenToWorldPoint);
        v.Method("ViewportToScreenPoint", &Camera::ViewportToScreenPoint);
        v.Method("ScreenToViewportPoint", &Camera::ScreenToViewportPoint);
        v.Method("ViewportPointToRay", &Camera::ViewportPointToRay);
        v.Method("ScreenPointToRay", &Camera::ScreenPointToRay);
    }

private:
    float aspect_ = 1.0f;
    bool aspectSet_ = false;
    Matrix4x4 worldToCamera_;
    bool worldToCameraSet_ = false;
    Matrix4x4 projection_;
    bool projectionSet_ = false;
};

}  // namespace engine
