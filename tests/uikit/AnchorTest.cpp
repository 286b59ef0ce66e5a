// The screen anchor against the fixture's UI camera: an orthographic view 2 units high over a
// root scaled to 1080 units, so a local unit under the root is one screen pixel.
#include "UikitFixture.h"
#include "uikit/UIAnchor.h"

namespace uikittest {
namespace {

class AnchorTest : public UiTest {};

TEST_F(AnchorTest, PlacesAtTheSideOnceWithItsOffsets) {
    auto* go = Child(root, "Bottom");
    go->transform()->SetLocalPosition(Vector3(300, 300, 0));
    auto* a = go->AddComponent<uikit::UIAnchor>();
    a->side = uikit::UIAnchor::Side::BottomRight;
    a->pixelOffset = Vector2(-96, 108);
    Frame();
    Vector3 p = go->transform()->localPosition();
    EXPECT_NEAR(p.x, 960 - 96, 1e-2f);
    EXPECT_NEAR(p.y, -540 + 108, 1e-2f);
    EXPECT_NEAR(p.z, 0, 1e-3f);
    EXPECT_FALSE(a->GetEnabled());
    // Run once: moving it afterwards sticks until asked again.
    go->transform()->SetLocalPosition(Vector3(0, 0, 0));
    Frame();
    EXPECT_EQ(go->transform()->localPosition(), Vector3(0, 0, 0));
    a->Update();
    EXPECT_NEAR(go->transform()->localPosition().y, -432, 1e-2f);
}

TEST_F(AnchorTest, WithoutACameraNothingMoves) {
    engine::Object::DestroyImmediate(uiCam->gameObject());
    auto* go = Child(root, "A");
    auto* a = go->AddComponent<uikit::UIAnchor>();
    a->side = uikit::UIAnchor::Side::Top;
    Frame();
    EXPECT_EQ(go->transform()->localPosition(), Vector3(0, 0, 0));
}

TEST_F(AnchorTest, TheCurrentCameraIsTheOneAnEventWentThrough) {
    uikit::UICamera::currentCamera.Reset();
    auto* w = MakeTouchable<uikit::UIWidget>("W", Vector3(0, 0, 0), 100, 100);
    (void)w;
    ASSERT_TRUE(uikit::UICamera::Raycast(Vector3(960, 540, 0)));
    EXPECT_EQ(uikit::UICamera::currentCamera.Get(), cam);
}

}  // namespace
}  // namespace uikittest
