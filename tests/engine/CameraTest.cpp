/*
 * Checks the camera's conversions between world, viewport, screen and ray against values worked
 * out by hand and against their own inverses. The fixture sets the frame buffer size before each
 * test, and the expected pixel numbers depend on it. Other tests cover the viewport rectangle, a
 * view matrix set by hand, settings that lead to division by zero, and the choice of the main
 * camera.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/Camera.h"
#include "engine/GameObject.h"
#include "engine/Screen.h"
#include "engine/Transform.h"
#include "support/EngineFixture.h"

using namespace engine;

namespace {

// Compares each component on its own, so a failure shows which axis is off. Callers pass a wider
// tolerance for pixel values, whose larger size brings larger float error.
void ExpectNear(const Vector3& a, const Vector3& b, const std::string& what, float tol = 2e-3f) {
    EXPECT_NEAR(a.x, b.x, tol) << what;
    EXPECT_NEAR(a.y, b.y, tol) << what;
    EXPECT_NEAR(a.z, b.z, tol) << what;
}

class CameraTest : public testsupport::EngineTest {
protected:
    // This size is the source of the 16:9 ratio and of the screen centre at (960, 540) in the
    // tests.
    CameraTest() { FrameBuffer::Resize(1920, 1080); }
    // Leaves the camera's own settings alone; the tests count on a default field of view of 60 and
    // a near plane at 0.3.
    Camera* Make(const Vector3& pos = Vector3::zero, const Vector3& euler = Vector3::zero) {
        auto* go = GameObject::Create("cam");
        go->transform()->SetPosition(pos);
        go->transform()->SetEulerAngles(euler);
        return go->AddComponent<Camera>();
    }
};

TEST_F(CameraTest, PerspectiveKnownPointsAndRoundTrips) {
    Camera* cam = Make();
    // 0.3 × tan 30° is about 0.1732, and 16/9 of that makes a half width of about 0.3079.
    const float halfH = 0.3f * std::tan(30.0f * Mathf::Deg2Rad);  // near plane, fov 60
    const float halfW = halfH * 16.0f / 9.0f;
    // Screen z is the distance ahead of the camera in world units. In the last row the half width
    // at distance 50 is 50 × 0.3079 / 0.3 = 51.32, so x = -3 lands at 960 - 3 / 51.32 × 960, about
    // 903.9.
    struct Case {
        const char* what;
        Vector3 world, screen;
    } cases[] = {
        {"screen centre", Vector3(0, 0, 10), Vector3(960, 540, 10)},
        {"near plane top right corner", Vector3(halfW, halfH, 0.3f), Vector3(1920, 1080, 0.3f)},
        {"near plane left edge", Vector3(-halfW, 0, 0.3f), Vector3(0, 540, 0.3f)},
        {"far and off centre", Vector3(-3, 2, 50), Vector3(960 - 3 / (50 * halfW / 0.3f) * 960,
                                                         540 + 2 / (50 * halfH / 0.3f) * 540, 50)},
    };
    for (const auto& c : cases) {
        ExpectNear(cam->WorldToScreenPoint(c.world), c.screen, c.what, 0.05f);
        ExpectNear(cam->ScreenToWorldPoint(c.screen), c.world, std::string(c.what) + " back");
    }
    // The same through a moved and turned camera: it looks down +x from (1, 2, -10).
    Camera* turned = Make(Vector3(1, 2, -10), Vector3(0, 90, 0));
    ExpectNear(turned->WorldToScreenPoint(Vector3(11, 2, -10)), Vector3(960, 540, 10), "turned centre", 0.05f);
    // Lies 3 units ahead of the turned camera and off centre both ways. At depth 0 a perspective
    // round trip could not recover the point.
    Vector3 p(4, -1, -12);
    ExpectNear(turned->ScreenToWorldPoint(turned->WorldToScreenPoint(p)), p, "turned round trip");
    ExpectNear(turned->ViewportToWorldPoint(turned->WorldToViewportPoint(p)), p, "viewport round trip");
}

TEST_F(CameraTest, OrthographicKnownPointsAndRay) {
    Camera* cam = Make(Vector3(0, 0, -10));
    cam->orthographic = true;
    cam->orthographicSize = 5;
    // orthographicSize is half the view height, so 5 units span 540 pixels.
    const float halfW = 5 * 16.0f / 9.0f;
    ExpectNear(cam->WorldToScreenPoint(Vector3(0, 0, 0)), Vector3(960, 540, 10), "centre", 0.05f);
    ExpectNear(cam->WorldToScreenPoint(Vector3(halfW, 5, -9.7f)), Vector3(1920, 1080, 0.3f), "near corner", 0.05f);
    // The bottom edge is at y = -5, so -2.5 gives 0.5 - 2.5 / 10 = 0.25; the depth is 3 - (-10) =
    // 13.
    ExpectNear(cam->WorldToViewportPoint(Vector3(-halfW, -2.5f, 3)), Vector3(0, 0.25f, 13), "viewport");
    ExpectNear(cam->ScreenToWorldPoint(Vector3(480, 270, 10)), Vector3(-halfW / 2, -2.5f, 0), "back");
    // Rays of an orthographic camera are parallel, from the near plane.
    Ray r = cam->ScreenPointToRay(Vector3(480, 270, 0));
    // The origin lies below and left of the camera, under the pixel itself, at z = -10 + 0.3.
    ExpectNear(r.origin, Vector3(-halfW / 2, -2.5f, -9.7f), "ray origin");
    ExpectNear(r.direction, Vector3(0, 0, 1), "ray direction");
}

TEST_F(CameraTest, ViewportRectSetsPixelsAndAspect) {
    Camera* cam = Make();
    cam->rect = Rect(0.5f, 0, 0.5f, 1);
    EXPECT_EQ(cam->pixelRect().x, 960);
    EXPECT_EQ(cam->pixelWidth(), 960);
    EXPECT_EQ(cam->pixelHeight(), 1080);
    EXPECT_FLOAT_EQ(cam->aspect(), 960.0f / 1080.0f);
    // The right half starts at pixel 960 and is 960 wide, so its centre is 960 + 480 = 1440.
    ExpectNear(cam->WorldToScreenPoint(Vector3(0, 0, 5)), Vector3(1440, 540, 5), "centre of the right half", 0.05f);
    ExpectNear(cam->WorldToViewportPoint(Vector3(0, 0, 5)), Vector3(0.5f, 0.5f, 5), "viewport centre");
    // A rectangle reaching off the screen is clamped to it.
    cam->rect = Rect(-0.5f, 0.5f, 1, 1);
    // x spans -0.5 to 0.5, of which 0 to 0.5 is on screen: 960 pixels. y spans 0.5 to 1.5, which
    // leaves 540.
    EXPECT_EQ(cam->pixelRect().x, 0);
    EXPECT_EQ(cam->pixelRect().width, 960);
    EXPECT_EQ(cam->pixelRect().height, 540);
    // A set aspect holds until reset.
    cam->SetAspect(2);
    EXPECT_FLOAT_EQ(cam->aspect(), 2);
    cam->ResetAspect();
    // Reset returns to following the current rectangle, hence 960 by 540 and not the earlier 960
    // by 1080.
    EXPECT_FLOAT_EQ(cam->aspect(), 960.0f / 540.0f);
}

TEST_F(CameraTest, SetWorldToCameraMatrixOverridesTheTransformUntilReset) {
    Camera* cam = Make();
    const Vector3 p(0, 0, 10);
    // The right-hand factor acts first: p moves to x = -1, then z is negated because view space
    // looks down -z, giving (-1, 0, -10). Without the flip the point would be behind the camera.
    cam->SetWorldToCameraMatrix(Matrix4x4::Scale(Vector3(1, 1, -1)) * Matrix4x4::Translate(Vector3(-1, 0, 0)));
    EXPECT_LT(cam->WorldToScreenPoint(p).x, 960);  // the view moved right, so the point is left
    ExpectNear(cam->ScreenToWorldPoint(cam->WorldToScreenPoint(p)), p, "round trip through the set matrix");
    cam->ResetWorldToCameraMatrix();
    ExpectNear(cam->WorldToScreenPoint(p), Vector3(960, 540, 10), "reset", 0.05f);
}

// Each setting puts a zero or a matrix without an inverse into the calculation. The results need
// not mean anything, but they must not be NaN or infinite.
TEST_F(CameraTest, DegenerateCamerasGiveFiniteResults) {
    struct Case {
        const char* what;
        void (*set)(Camera*);
    } cases[] = {
        {"zero field of view", [](Camera* c) { c->fieldOfView = 0; }},
        {"equal clip planes", [](Camera* c) { c->nearClipPlane = c->farClipPlane = 1; }},
        {"empty viewport", [](Camera* c) { c->rect = Rect(0, 0, 0, 0); }},
        {"flat transform", [](Camera* c) { c->transform()->SetLocalScale(Vector3(0, 1, 1)); }},
        {"zero orthographic size", [](Camera* c) { c->orthographic = true, c->orthographicSize = 0; }},
    };
    for (const auto& c : cases) {
        Camera* cam = Make();
        c.set(cam);
        // The viewport call gets the camera's own position, where the depth to divide by is zero.
        for (Vector3 v : {cam->WorldToScreenPoint(Vector3(1, 2, 3)), cam->ScreenToWorldPoint(Vector3(10, 20, 3)),
                          cam->WorldToViewportPoint(Vector3(0, 0, 0)), cam->ScreenPointToRay(Vector3(5, 5, 0)).origin,
                          cam->ScreenPointToRay(Vector3(5, 5, 0)).direction})
            EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z)) << c.what << " " << v;
    }
}

// The first three cameras each miss one condition: the tag, an enabled component, an active
// object. Enabling the older tagged camera then takes the role from the newer one, and destroying
// it hands the role back.
TEST_F(CameraTest, MainIsTheFirstEnabledCameraTaggedMainCamera) {
    Camera* untagged = Make();
    EXPECT_EQ(Camera::main(), nullptr);
    Camera* disabled = Make();
    disabled->gameObject()->tag = "MainCamera";
    disabled->SetEnabled(false);
    Camera* inactive = Make();
    inactive->gameObject()->tag = "MainCamera";
    inactive->gameObject()->SetActive(false);
    Camera* main = Make();
    main->gameObject()->tag = "MainCamera";
    EXPECT_EQ(Camera::main(), main);
    disabled->SetEnabled(true);
    EXPECT_EQ(Camera::main(), disabled);
    // Destroyed at once, since no frame runs before the next check.
    Object::DestroyImmediate(disabled->gameObject());
    EXPECT_EQ(Camera::main(), main);
    (void)untagged;
}

}  // namespace
