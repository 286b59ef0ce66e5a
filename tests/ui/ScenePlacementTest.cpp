// Scene-driven placement and scroll centring against positions worked out by hand.
#include <cmath>

#include "UiFixture.h"
#include "ui/LayoutFollowers.h"
#include "ui/ScenePlacement.h"
#include "uikit/UIScrollView.h"

namespace uitest {
namespace {

// Sets up cameras, targets and a clipped scroll list with round numbers, then checks where the
// placement components put their objects. Most checks run one frame and read the local position or
// scale; some call the component directly to show that it also works on demand. At distance 10 the
// 60 degree view is about 5.77 high and 10.26 wide on either side of its axis, which the edge
// positions below rely on. PlacementTest clears the shared current camera when it ends, so that no
// test inherits another's.
class PlacementTest : public UiTest {
protected:
    // A perspective camera at `pos` looking along +z, 16:9.
    engine::Camera* SceneCamera(const std::string& name, Vector3 pos, bool main) {
        auto* go = engine::GameObject::Create(name);
        go->transform()->SetPosition(pos);
        if (main) go->tag = "MainCamera";
        auto* c = go->AddComponent<engine::Camera>();
        c->fieldOfView = 60;
        c->SetAspect(16.0f / 9.0f);
        return c;
    }
    ~PlacementTest() override { uikit::UICamera::currentCamera.Reset(); }
};

TEST_F(PlacementTest, PositionByViewPutsTheElementOverItsTarget) {
    auto* c = SceneCamera("SceneCam", Vector3(0, 0, 0), false);
    auto* target = engine::GameObject::Create("Target");
    target->transform()->SetPosition(Vector3(0, 0, 10));
    auto* go = Child(root, "Marker");
    auto* p = go->AddComponent<ui::PositionByView>();
    p->targetTrans = target->transform();
    p->cam = c;
    Frame();
    // The position counts from the view's lower left corner, so the middle of 1920 x 1080 is (960,
    // 540).
    EXPECT_NEAR(go->transform()->localPosition().x, 960, 1e-2f);
    EXPECT_NEAR(go->transform()->localPosition().y, 540, 1e-2f);
    // Every frame: the target moves to the view's right edge.
    float edge = 10 * std::tan(30 * 0.017453292f) * 16.0f / 9.0f;
    target->transform()->SetPosition(Vector3(edge, 0, 10));
    Frame();
    EXPECT_NEAR(go->transform()->localPosition().x, 1920, 0.1f);
    // Fitting the height: W = 1000 x 1920 / 1080.
    p->fitWidth = false;
    p->height = 1000;
    // Called directly, with no frame in between. The target is still at the right edge, so x shows
    // the whole width, about 1777.8, and y half the height.
    p->ResetPosition();
    EXPECT_NEAR(go->transform()->localPosition().x, 1000 * 1920 / 1080.0f, 0.1f);
    EXPECT_NEAR(go->transform()->localPosition().y, 500, 1e-2f);
    // The event camera covering half the screen's width halves the width used.
    p->fitWidth = true;
    auto* half = SceneCamera("Half", Vector3(0, 0, 0), false);
    half->rect = engine::Rect(0, 0, 0.5f, 1);
    // Only the pixel size comes from this camera; the target is still projected through `cam`. The
    // view is now 960 x 1080 pixels, so a width of 1920 gives a height of 2160 and a middle at
    // 1080.
    uikit::UICamera::currentCamera = half;
    target->transform()->SetPosition(Vector3(0, 0, 10));
    p->ResetPosition();
    EXPECT_NEAR(go->transform()->localPosition().y, 0.5f * 1920 * 1080 / 960.0f, 1e-1f);
}

TEST_F(PlacementTest, PositionByViewFindsItsCameraByNameThenTheMainOne) {
    auto* target = engine::GameObject::Create("Target");
    target->transform()->SetPosition(Vector3(0, 0, 10));
    auto* go = Child(root, "Marker");
    go->transform()->SetLocalPosition(Vector3(1, 2, 3));
    auto* p = go->AddComponent<ui::PositionByView>();
    p->targetTrans = target->transform();
    Frame();  // no camera at all
    // Without a camera there is nothing to project with, so the element is left alone.
    EXPECT_EQ(go->transform()->localPosition(), Vector3(1, 2, 3));
    SceneCamera("Named", Vector3(0, 0, 5), false);
    p->camName = "Named";
    target->transform()->SetPosition(Vector3(0, 0, 10));
    Frame();
    EXPECT_NEAR(go->transform()->localPosition().x, 960, 1e-2f);
    EXPECT_FALSE(p->cam);  // a named camera is looked up each time, not kept
    p->camName = "";
    // With the name empty the main camera is used, and this one is kept in `cam`.
    auto* m = SceneCamera("Main", Vector3(-1, 0, 0), true);
    Frame();
    EXPECT_EQ(p->cam.Get(), m);
    EXPECT_GT(go->transform()->localPosition().x, 960);  // the camera stands left of the target
    // The target gone: the element stays where it is.
    engine::Object::Destroy(target);
    // The target is destroyed at the end of this frame, so only the frame after the manual move
    // shows that the element is left alone.
    Frame();
    go->transform()->SetLocalPosition(Vector3(4, 5, 6));
    Frame();
    EXPECT_EQ(go->transform()->localPosition(), Vector3(4, 5, 6));
}

TEST_F(PlacementTest, PositionByYMovesAlongItsLine) {
    auto* go = Child(root, "Mover");
    auto* self = Child(root, "Tracked");
    auto* p = go->AddComponent<ui::PositionByY>();
    p->maxY = 100;
    p->minPos = Vector3(0, 0, 0);
    p->maxPos = Vector3(200, 100, 10);
    p->selfTrans = self->transform();
    struct Case { float y, rel; Vector3 want; };
    // The share is the size of y plus the relative y, divided by maxY and held to at most 1: 50 +
    // 25 gives 0.75, 300 gives 1, and -50 counts like 50. All three coordinates then run from
    // minPos to maxPos by that share.
    const Case cases[] = {
        {50, 0, {100, 50, 5}}, {50, 25, {150, 75, 7.5f}}, {300, 0, {200, 100, 10}}, {-50, 0, {100, 50, 5}},
        {0, 0, {0, 0, 0}},
    };
    auto* rel = Child(root, "Rel");
    for (const Case& c : cases) {
        self->transform()->SetLocalPosition(Vector3(0, c.y, 0));
        rel->transform()->SetLocalPosition(Vector3(0, c.rel, 0));
        // A zero in the table stands for no relative object at all, so the null case is covered
        // too.
        p->relativeTrans = c.rel != 0 ? rel->transform() : nullptr;
        Frame();
        EXPECT_EQ(go->transform()->localPosition(), c.want) << c.y << " + " << c.rel;
    }
    // A line of no height: a step, never NaN.
    p->maxY = 0;
    // 5 is already past a limit of 0, so the object lands at the far end of the line.
    self->transform()->SetLocalPosition(Vector3(0, 5, 0));
    Frame();
    EXPECT_EQ(go->transform()->localPosition(), Vector3(200, 100, 10));
}

TEST_F(PlacementTest, ScaleByLocalShrinksAwayFromThePoint) {
    auto* go = Child(root, "Item");
    auto* s = go->AddComponent<ui::ScaleByLocalX>();
    struct Case { float x, anti, want; };
    // By default the scale falls from 1 at distance 0 to 0.8 at 1000 and stays there beyond. The
    // sign of x does not matter, and the other object's x is added first: 1000 - 500 = 500 gives
    // 0.9.
    const Case cases[] = {{0, 0, 1}, {500, 0, 0.9f}, {-500, 0, 0.9f}, {1000, 0, 0.8f},
                          {-1000, 0, 0.8f}, {2500, 0, 0.8f}, {1000, -500, 0.9f}};
    auto* anti = Child(root, "Content");
    for (const Case& c : cases) {
        go->transform()->SetLocalPosition(Vector3(c.x, 0, 0));
        anti->transform()->SetLocalPosition(Vector3(c.anti, 0, 0));
        s->antiTrans = c.anti != 0 ? anti->transform() : nullptr;
        Frame();
        Vector3 sc = go->transform()->localScale();
        EXPECT_NEAR(sc.x, c.want, 1e-5f) << c.x;
        EXPECT_NEAR(sc.y, c.want, 1e-5f) << c.x;
        EXPECT_EQ(sc.z, 1.0f);
    }
    // The range has no length now, which would mean dividing by zero; the far scale is expected
    // instead.
    s->toX = s->fromX;
    Frame();
    EXPECT_NEAR(go->transform()->localScale().x, 0.8f, 1e-5f);

    auto* y = Child(root, "ItemY");
    auto* sy = y->AddComponent<ui::ScaleByLocalY>();
    sy->toY = 200;
    sy->toScale = 0.5f;
    y->transform()->SetLocalPosition(Vector3(0, -50, 0));
    Frame();
    // 50 of 200 is a quarter of the way from 1 to 0.5: 1 - 0.25 x 0.5 = 0.875.
    EXPECT_NEAR(y->transform()->localScale().x, 0.875f, 1e-5f);
}

TEST_F(PlacementTest, FuncItemShowsItsContentOnlyInTheHorizontalView) {
    auto* c = SceneCamera("Main", Vector3(0, 0, -10), true);
    auto* item = engine::GameObject::Create("Item");
    auto* offset = engine::GameObject::Create("Offset");
    // The hidden part is a child, so the item itself stays active and can show it again later.
    offset->transform()->SetParent(item->transform(), false);
    auto* f = item->AddComponent<ui::FuncItem>();
    f->Reset();
    EXPECT_EQ(f->subTrans.Get(), offset->transform());
    float hv = 10 * std::tan(30 * 0.017453292f) * 16.0f / 9.0f;  // about 10.26
    // The content appears one unit before the view's edge: at 1.05 outside it is hidden, at 0.95
    // it is shown.
    item->transform()->SetPosition(Vector3(-hv - 1.05f, 0, 0));
    Frame();
    EXPECT_FALSE(offset->activeSelf());
    item->transform()->SetPosition(Vector3(-hv - 0.95f, 0, 0));
    Frame();
    EXPECT_TRUE(offset->activeSelf());
    // `center` moves the tested point; on demand too.
    f->center = Vector3(30, 0, 0);
    // The tested x is about -11.2 + 30 = 18.8, beyond the right edge at 10.26 plus the unit of
    // margin.
    f->ResetItem();
    EXPECT_FALSE(offset->activeSelf());
    f->center = Vector3(0, 0, 0);
    // The camera gone: the content stays as it is.
    engine::Object::Destroy(c->gameObject());
    // The camera still exists while this frame updates, so with `center` back at zero the content
    // is shown again. The camera then goes, and the next frame must not hide the item at x 100.
    Frame();
    item->transform()->SetPosition(Vector3(100, 0, 0));
    Frame();
    EXPECT_TRUE(offset->activeSelf());
}

// A horizontal list of ten 100-wide items at x 0, 100, ..., 900 (content -50 to 950) in a
// panel clipped to 400 x 200 around (200, 0): the view shows 0 to 400 and centres item 2.
class CenterTest : public UiTest {
protected:
    CenterTest() {
        sgo = Child(root, "Scroll");
        pn = sgo->AddComponent<uikit::UIPanel>();
        pn->SetClipping(uikit::UIPanel::Clipping::SoftClip);
        // No soft edge, so the view's limits are exactly 0 and 400.
        pn->SetClipSoftness(Vector2(0, 0));
        pn->SetBaseClipRegion(Vector4(200, 0, 400, 200));
        sv = sgo->AddComponent<uikit::UIScrollView>();
        for (int i = 0; i < 10; ++i) {
            auto* go = Child(sgo, "Item" + std::to_string(i));
            go->transform()->SetLocalPosition(Vector3(100.0f * i, 0, 0));
            go->AddComponent<uikit::UISprite>()->SetDimensions(100, 100);
            items.push_back(go->transform());
        }
        Frame();
    }
    // Scrolling moves the panel's object, so showing items further right makes x negative.
    Vector3 Pos() const { return sgo->transform()->localPosition(); }
    engine::GameObject* sgo = nullptr;
    uikit::UIPanel* pn = nullptr;
    uikit::UIScrollView* sv = nullptr;
    std::vector<engine::Transform*> items;
};

TEST_F(CenterTest, CenterInstantMovesTheContentAndKeepsTheClipInPlace) {
    ui::ScrollViewToCenter::CenterInstant(sv, items[2]);
    EXPECT_EQ(Pos(), Vector3(0, 0, 0));
    EXPECT_EQ(pn->clipOffset(), Vector2(0, 0));
    ui::ScrollViewToCenter::CenterInstant(sv, items[5]);
    // Item 5 is at 500 and the view's centre at 200, so the panel moves by -300. The clip offset
    // moves by +300 to cancel this on screen, and the clip centre in content units becomes 500.
    EXPECT_NEAR(Pos().x, -300, 1e-3f);
    EXPECT_NEAR(pn->clipOffset().x, 300, 1e-3f);
    EXPECT_NEAR(pn->finalClipRegion().x, 500, 1e-3f);
    // The list's end: the view stops at the content's end (950 - 200 = 750) instead.
    ui::ScrollViewToCenter::CenterInstant(sv, items[9]);
    EXPECT_NEAR(Pos().x, -550, 1e-3f);
    EXPECT_NEAR(pn->finalClipRegion().x, 750, 1e-3f);
    // The fixed axis stays: the list is lower than the view, and clamping it would shift it.
    EXPECT_EQ(Pos().y, 0);
    EXPECT_EQ(pn->clipOffset().y, 0);
    // Back to the start, with soft edges letting the view past the content's start by 10.
    pn->SetClipSoftness(Vector2(10, 0));
    ui::ScrollViewToCenter::CenterInstant(sv, items[0]);
    // The content starts at -50, so the view's centre could go no lower than -50 + 200 = 150
    // without the soft edge.
    EXPECT_NEAR(pn->finalClipRegion().x, 150 - 10, 1e-3f);
}

TEST_F(CenterTest, CenterSpringsThere) {
    ui::ScrollViewToCenter::Center(sv, items[5]);
    // Center only starts the movement; nothing has moved until frames run.
    EXPECT_EQ(Pos(), Vector3(0, 0, 0));
    auto* sp = sgo->GetComponent<uikit::SpringPanel>();
    ASSERT_NE(sp, nullptr);
    EXPECT_EQ(sp->strength, 8.0f);
    // The spring nears its goal over several frames, so the test waits for it to come within 0.01
    // instead of counting them.
    EXPECT_TRUE(FramesUntil([&] { return std::fabs(Pos().x + 300) < 1e-2f; }));
    EXPECT_NEAR(pn->finalClipRegion().x, 500, 1e-1f);
}

TEST_F(CenterTest, NothingHappensWithoutAScrollViewATargetOrRoomToScroll) {
    ui::ScrollViewToCenter::CenterInstant(nullptr, items[5]);
    ui::ScrollViewToCenter::CenterInstant(sv, nullptr);
    ui::ScrollViewToCenter::Center(sv, nullptr);
    EXPECT_EQ(Pos(), Vector3(0, 0, 0));
    sv->disableDragIfFits = true;
    // The view now spans 450 - 600 = -150 to 1050 and the items only -50 to 950. With
    // disableDragIfFits on, centring must then do nothing.
    pn->SetBaseClipRegion(Vector4(450, 0, 1200, 200));  // the whole list fits
    ui::ScrollViewToCenter::CenterInstant(sv, items[9]);
    EXPECT_EQ(Pos(), Vector3(0, 0, 0));
}

TEST_F(CenterTest, LuaCentresAListOnAChild) {
    StartLua();
    // The script passes a component and a transform straight to the same function as the C++
    // tests, so the result is the same -300.
    ASSERT_EQ(Run(R"(
        local sv = GameObject.Find("UI Root/Scroll"):GetComponent("UIScrollView")
        ScrollViewToCenter.CenterInstant(sv, GameObject.Find("UI Root/Scroll/Item5").transform)
    )"), "");
    EXPECT_NEAR(Pos().x, -300, 1e-3f);
}

}  // namespace
}  // namespace uitest
