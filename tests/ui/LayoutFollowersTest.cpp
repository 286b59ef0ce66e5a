// The edge followers, size matchers and shop relayout against positions worked out by hand.
// Everything sits under the fixture's root, where a local unit is one screen pixel.
#include "UiFixture.h"
#include "engine/SceneManager.h"
#include "ui/LayoutFollowers.h"
#include "uikit/UIAnchor.h"
#include "uikit/UILabel.h"

namespace uitest {
namespace {

using Pivot = uikit::UIWidget::Pivot;
using ui::ToLabelPivot;

// Moves its object in Update, before any late step of the frame.
class Mover : public engine::MonoBehaviour {
public:
    // Local position written again in each Update, so a value set by hand on the same object does
    // not last.
    Vector3 to;
    // Names only the base class; `to` is not described as a field, so tests set it from C++.
    template <class V> static void Describe(V& v) { v.template Base<engine::MonoBehaviour>(); }

protected:
    void Update() override { transform()->SetLocalPosition(to); }
};

class FollowerTest : public UiTest {
protected:
    // Places the pivot point, not the centre, at `pos`: changing the pivot leaves the object where
    // it is and shifts the drawn area around it.
    uikit::UIWidget* Widget(const std::string& name, Vector3 pos, int w, int h, Pivot pivot) {
        auto* go = Child(root, name);
        go->transform()->SetLocalPosition(pos);
        auto* widget = go->AddComponent<uikit::UIWidget>();
        widget->SetPivot(pivot);
        widget->SetDimensions(w, h);
        return widget;
    }
};

TEST_F(FollowerTest, WidgetAnchorPlacesBesideEachEdgeForEachPivot) {
    struct Case {
        Pivot pivot;
        Vector3 pos;
        ToLabelPivot to;
        float rel;
        Vector3 want;  // the follower starts at (7, 8, 9)
    };
    // The targets are 200 x 50. The edge comes from position and pivot: Center at 0 has its right
    // edge at 100, so ToRight with 10 gives 110. The offset is added along the axis and not
    // outward: ToBottom with 10 gives -25 + 10 = -15. For BottomRight at x 100 the left edge is
    // 100 - 200 = -100. The axis not named by the side keeps the follower's own value, as does z.
    const Case cases[] = {
        {Pivot::Center, {0, 0, 0}, ToLabelPivot::ToRight, 10, {110, 8, 9}},
        {Pivot::Center, {0, 0, 0}, ToLabelPivot::ToBottom, 10, {7, -15, 9}},
        {Pivot::Center, {0, 0, 0}, ToLabelPivot::ToLeft, -5, {-105, 8, 9}},
        {Pivot::TopLeft, {30, 40, 0}, ToLabelPivot::ToLeft, 0, {30, 8, 9}},
        {Pivot::TopLeft, {30, 40, 0}, ToLabelPivot::ToTop, 0, {7, 40, 9}},
        {Pivot::TopLeft, {30, 40, 0}, ToLabelPivot::ToBottom, 0, {7, -10, 9}},
        {Pivot::BottomRight, {100, 0, 0}, ToLabelPivot::ToLeft, 0, {-100, 8, 9}},
        {Pivot::BottomRight, {100, 0, 0}, ToLabelPivot::ToTop, 2, {7, 52, 9}},
        {Pivot::Right, {0, 10, 0}, ToLabelPivot::ToTop, 0, {7, 35, 9}},
        {Pivot::Bottom, {0, 0, 0}, ToLabelPivot::ToRight, 0, {100, 8, 9}},
    };
    int i = 0;
    for (const Case& c : cases) {
        auto* t = Widget("T" + std::to_string(i), c.pos, 200, 50, c.pivot);
        // The counter moves on here, so the messages below number the cases from 1.
        auto* f = Child(root, "F" + std::to_string(i++));
        f->transform()->SetLocalPosition(Vector3(7, 8, 9));
        auto* a = f->AddComponent<ui::UIWidgetAnchor>();
        a->target = t;
        a->toPivot = c.to;
        a->relativePixel = c.rel;
        Frame();
        Vector3 p = f->transform()->localPosition();
        EXPECT_NEAR(p.x, c.want.x, 1e-4f) << "case " << i;
        EXPECT_NEAR(p.y, c.want.y, 1e-4f) << "case " << i;
        EXPECT_EQ(p.z, c.want.z) << "case " << i;
    }
}

TEST_F(FollowerTest, WidgetAnchorFollowsLateInTheSameFrameAndIdlesWhenTheTargetGoes) {
    auto* f = Child(root, "F");
    auto* a = f->AddComponent<ui::UIWidgetAnchor>();
    // Created after the follower: an Update-time follower would lag a frame behind it.
    auto* t = Widget("T", Vector3(0, 0, 0), 200, 50, Pivot::Center);
    // The side and the offset keep their defaults, and the expected values show these to be the
    // right edge and 0.
    a->target = t;
    auto* m = t->gameObject()->AddComponent<Mover>();
    m->to = Vector3(50, 0, 0);
    Frame();
    // The target's centre moves to 50 in Update and its half width is 100, so 150 in this same
    // frame proves that the follower ran later.
    EXPECT_NEAR(f->transform()->localPosition().x, 150, 1e-4f);
    t->SetWidth(300);
    Frame();
    // The centre stays at 50 and the half width is now 150.
    EXPECT_NEAR(f->transform()->localPosition().x, 200, 1e-4f);
    engine::Object::Destroy(t->gameObject());
    // Destroy takes effect at the end of a frame, so this frame has to pass before the target
    // counts as gone.
    Frame();
    // A position no anchor would produce; if the follower still ran, the next frame would
    // overwrite it.
    f->transform()->SetLocalPosition(Vector3(1, 2, 3));
    Frame();
    EXPECT_EQ(f->transform()->localPosition(), Vector3(1, 2, 3));
    EXPECT_FALSE(a->target);
}

TEST_F(FollowerTest, LabelAnchorUsesThePrintedSizeAfterTheTextChanges) {
    auto* go = Child(root, "L");
    auto* l = go->AddComponent<uikit::UILabel>();
    l->SetFontSize(40);  // the default metrics: 20 wide per character, 40 high per line
    l->SetText("ab");
    l->SetPivot(Pivot::Bottom);
    auto* f = Child(root, "F");
    auto* a = f->AddComponent<ui::UILabelAnchor>();
    a->target = l;
    a->toPivot = ToLabelPivot::ToTop;
    Frame();
    // The bottom pivot sits at y 0 and the single line is 40 high, so the top edge is at 40.
    EXPECT_NEAR(f->transform()->localPosition().y, 40, 1e-4f);
    a->toPivot = ToLabelPivot::ToRight;
    Frame();
    // "ab" prints 40 wide around the pivot, which puts the right edge at 20; "abcd" prints 80 wide
    // and puts it at 40.
    EXPECT_NEAR(f->transform()->localPosition().x, 20, 1e-4f);
    l->SetText("abcd");
    Frame();
    EXPECT_NEAR(f->transform()->localPosition().x, 40, 1e-4f);
}

TEST_F(FollowerTest, MatchLabelSizeStartsSmallThenFitsThePrintedText) {
    auto* l = Child(root, "L")->AddComponent<uikit::UILabel>();
    l->SetText("abc");  // 24 x 16 with the default metrics
    auto* go = Child(root, "Bg");
    auto* w = go->AddComponent<uikit::UIWidget>();
    w->SetDimensions(300, 300);
    // The object is inactive while the matcher is added and set up, so its first activation
    // already sees the label, the extra size and matchY.
    go->SetActive(false);
    auto* m = go->AddComponent<ui::MatchLabelSize>();
    // Reset is called by hand here; it fills selfWidget with the widget on the same object.
    m->Reset();
    EXPECT_EQ(m->selfWidget.Get(), w);
    m->targetLabel = l;
    m->sizeXAdd = 10;
    m->matchY = false;
    go->SetActive(true);
    EXPECT_EQ(w->width(), w->minWidth());  // 1, raised to the widget's least width
    EXPECT_EQ(w->height(), 300);
    Frame();
    // Printed width 24 plus sizeXAdd 10. The height stays at 300 because matchY is off.
    EXPECT_EQ(w->width(), 34);
    EXPECT_EQ(w->height(), 300);
    m->matchY = true;
    m->sizeYAdd = 4;
    l->SetText("abcdef");
    Frame();
    // Six characters of 8 make 48, plus 10 is 58; one line of 16 plus 4 is 20.
    EXPECT_EQ(w->width(), 58);
    EXPECT_EQ(w->height(), 20);
    engine::Object::Destroy(l->gameObject());
    // The label goes at the end of the first frame, and the second runs without it. The widget
    // must keep its last size.
    Frames(2);
    EXPECT_EQ(w->width(), 58);
}

TEST_F(FollowerTest, MatchWidgetSizeFollowsAGrowingTarget) {
    auto* t = Widget("T", Vector3(0, 0, 0), 100, 40, Pivot::Center);
    auto* go = Child(root, "Self");
    auto* w = go->AddComponent<uikit::UIWidget>();
    w->SetDimensions(10, 10);
    auto* m = go->AddComponent<ui::MatchWidgetSize>();
    m->Reset();
    m->targetWidget = t;
    m->sizeXAdd = 20;
    // With this off the height stays at the 10 set above, while the width follows as 100 + 20 and
    // later 150 + 20.
    m->fitHeight = false;
    Frame();
    EXPECT_EQ(w->width(), 120);
    EXPECT_EQ(w->height(), 10);
    t->SetWidth(150);
    Frame();
    EXPECT_EQ(w->width(), 170);
    engine::Object::Destroy(t->gameObject());
    // As with the label, one frame removes the target and the next shows that the last width is
    // kept.
    Frames(2);
    EXPECT_EQ(w->width(), 170);
}

TEST_F(FollowerTest, ScaleWidgetHeightReachesDownToTheHigherOfItsAnchors) {
    auto* go = Child(root, "Bg");
    go->transform()->SetLocalPosition(Vector3(0, 300, 0));
    auto* w = go->AddComponent<uikit::UIWidget>();
    auto* s = go->AddComponent<ui::ScaleWidgetHeightToAnchor>();
    auto* anchor = Child(root, "Anchor");
    anchor->transform()->SetLocalPosition(Vector3(0, -200, 0));
    // Without an anchor the call must leave the widget's height alone, here the 100 it was created
    // with.
    s->Update1();  // no anchor yet
    EXPECT_EQ(w->height(), 100);
    s->anchorTrans = anchor->transform();
    s->Update1();
    // Measured from the object's position down to the anchor: 300 - (-200) = 500.
    EXPECT_EQ(w->height(), 500);
    auto* bottom = Child(root, "Bottom");
    bottom->transform()->SetLocalPosition(Vector3(0, -101, 0));
    s->bottomTrans = bottom->transform();
    s->mul = 0.5f;
    s->add = 3;
    s->Update1();
    // The rounding comes before the addition: 200.5 + 3 = 203.5 would round to 204 instead.
    EXPECT_EQ(w->height(), 200 + 3);  // 0.5 x 401 = 200.5 rounds to the even 200
    // Now the bottom lies below the anchor, so the anchor at -200 is the higher one: 0.5 x 500 =
    // 250.
    bottom->transform()->SetLocalPosition(Vector3(0, -300, 0));
    s->Update1();
    EXPECT_EQ(w->height(), 250 + 3);
    // A flattened object has no height in its own units: the widget keeps the one it has.
    go->transform()->SetLocalScale(Vector3(1, 0, 1));
    s->Update1();
    EXPECT_EQ(w->height(), 253);
}

TEST_F(FollowerTest, PanelHeightChildMovesToItsAnchor) {
    auto* go = Child(root, "Child");
    go->transform()->SetLocalPosition(Vector3(5, 100, 0));
    auto* c = go->AddComponent<ui::MatchUIPanelHeightChild>();
    auto* anchor = Child(root, "Anchor");
    anchor->transform()->SetLocalPosition(Vector3(0, -50, 0));
    c->Refresh();
    EXPECT_EQ(go->transform()->localPosition(), Vector3(5, 100, 0));
    c->anchorTrans = anchor->transform();
    c->add = 10;
    c->Refresh();
    // `add` counts downward: -50 - 10 = -60. Only y is taken from the anchor, so x stays at 5.
    EXPECT_NEAR(go->transform()->localPosition().y, -60, 1e-3f);
    EXPECT_EQ(go->transform()->localPosition().x, 5);
    // A y scale of 0 on the child itself must not spoil its position; it stays at -60.
    go->transform()->SetLocalScale(Vector3(1, 0, 1));
    c->Refresh();
    EXPECT_NEAR(go->transform()->localPosition().y, -60, 1e-3f);
}

class PanelHeightTest : public FollowerTest {
protected:
    // A panel, a background widget and a tail child wired together. The odd values for x, the clip
    // centre, the clip width and the clip offset are there so the tests can see which of them a
    // refit keeps and which it resets. The widget hangs from its bottom pivot at -300 and is 200
    // high, so its centre is at -200.
    PanelHeightTest() {
        pgo = Child(root, "Scroll");
        pgo->transform()->SetLocalPosition(Vector3(11, 0, 0));
        pn = pgo->AddComponent<uikit::UIPanel>();
        pn->SetClipping(uikit::UIPanel::Clipping::SoftClip);
        pn->SetBaseClipRegion(Vector4(10, 20, 300, 200));
        pn->SetClipOffset(Vector2(3, 4));
        w = Widget("Bg", Vector3(0, -300, 0), 100, 200, Pivot::Bottom);
        m = pgo->AddComponent<ui::MatchUIPanelHeight>();
        m->widget = w;
        m->addY = 5;
        m->addHeight = 6;
        auto* cgo = Child(root, "Tail");
        cgo->transform()->SetLocalPosition(Vector3(0, 77, 0));
        child = cgo->AddComponent<ui::MatchUIPanelHeightChild>();
        anchor = Child(root, "TailAnchor");
        anchor->transform()->SetLocalPosition(Vector3(0, -400, 0));
        child->anchorTrans = anchor->transform();
        m->child = child;
    }
    engine::GameObject* pgo = nullptr;
    uikit::UIPanel* pn = nullptr;
    uikit::UIWidget* w = nullptr;
    ui::MatchUIPanelHeight* m = nullptr;
    ui::MatchUIPanelHeightChild* child = nullptr;
    engine::GameObject* anchor = nullptr;
};

TEST_F(PanelHeightTest, Update2FitsThePanelAroundTheWidgetOncePerHeight) {
    m->Update2();
    // The panel goes to the widget's centre plus addY, and its own x of 11 is kept.
    EXPECT_EQ(pgo->transform()->localPosition(), Vector3(11, -200 + 5, 0));
    EXPECT_EQ(pn->clipOffset(), Vector2(0, 0));
    // Only the clip height changes: 200 + addHeight 6 = 206. The clip offset, by contrast, was
    // cleared to zero.
    EXPECT_EQ(pn->baseClipRegion(), Vector4(10, 20, 300, 206));
    EXPECT_NEAR(child->transform()->localPosition().y, -400, 1e-3f);
    // The same height again: nothing is redone.
    pgo->transform()->SetLocalPosition(Vector3(0, 0, 0));
    // Both objects are moved away by hand so that any repeated work would show as a jump back.
    child->transform()->SetLocalPosition(Vector3(0, 0, 0));
    m->Update1();
    m->Update2();
    EXPECT_EQ(pgo->transform()->localPosition(), Vector3(0, 0, 0));
    EXPECT_EQ(child->transform()->localPosition(), Vector3(0, 0, 0));
    // A new height: Update1 refreshes the child, Update2 refits.
    w->SetHeight(100);
    m->Update1();
    EXPECT_NEAR(child->transform()->localPosition().y, -400, 1e-3f);
    // Update2 must still see the height as new after Update1 has run, so Update1 may not mark it
    // as handled. At 100 high the centre is -300 + 50 = -250.
    m->Update2();
    EXPECT_EQ(pgo->transform()->localPosition(), Vector3(0, -250 + 5, 0));
    EXPECT_EQ(pn->baseClipRegion(), Vector4(10, 20, 300, 106));
}

TEST_F(PanelHeightTest, TopPivotAndEveryCallWithoutRunOnce) {
    m->runOnce = false;
    w->SetPivot(Pivot::Top);
    m->Update2();
    // The top pivot stays at -300 and the widget hangs below it, so its centre is at -400.
    EXPECT_EQ(pgo->transform()->localPosition().y, -400 + 5);
    pgo->transform()->SetLocalPosition(Vector3(0, 0, 0));
    // The height has not changed, yet the panel is fitted again: that is the difference runOnce
    // makes.
    m->Update2();
    EXPECT_EQ(pgo->transform()->localPosition().y, -400 + 5);
    // Without runOnce, Update1 leaves the child alone.
    child->transform()->SetLocalPosition(Vector3(0, 0, 0));
    m->Update1();
    EXPECT_EQ(child->transform()->localPosition(), Vector3(0, 0, 0));
    // Removed at once, without waiting for a frame, so the next Update2 already finds no widget
    // and leaves the panel where it is.
    engine::Object::DestroyImmediate(w->gameObject());
    m->Update2();
    EXPECT_EQ(pgo->transform()->localPosition().y, -400 + 5);
}

// A shop panel: a background anchored below its top, stretched down to an anchor at the
// screen's bottom edge; the panel fits it; a frame takes its size and a button sits right of
// the frame.
class ShopTest : public FollowerTest {
protected:
    // Wires the parts the way a shop scene would. The frame sizer and the button anchor are
    // disabled like the bottom anchor, so that the checked values come from Adapt and not from a
    // frame. The frame's pivot is on its left at x 0, which makes its right edge equal to its
    // width.
    ShopTest() {
        auto* ago = Child(root, "BottomAnchor");
        ago->transform()->SetLocalPosition(Vector3(0, 0, 0));
        bottom = ago->AddComponent<uikit::UIAnchor>();
        bottom->side = uikit::UIAnchor::Side::Bottom;
        bottom->pixelOffset = Vector2(0, 40);
        bottom->SetEnabled(false);  // laid out on demand only
        pgo = Child(root, "Shop");
        pgo->AddComponent<uikit::UIPanel>()->SetClipping(uikit::UIPanel::Clipping::SoftClip);
        bg = Widget("Bg", Vector3(0, 400, 0), 600, 100, Pivot::Top);
        scaler = bg->gameObject()->AddComponent<ui::ScaleWidgetHeightToAnchor>();
        scaler->anchorTrans = ago->transform();
        matcher = pgo->AddComponent<ui::MatchUIPanelHeight>();
        matcher->widget = bg;
        frame = Widget("Frame", Vector3(0, 0, 0), 10, 10, Pivot::Left);
        sizer = frame->gameObject()->AddComponent<ui::MatchWidgetSize>();
        sizer->Reset();
        sizer->targetWidget = bg;
        sizer->sizeXAdd = 20;
        sizer->SetEnabled(false);
        auto* bgo = Child(root, "Button");
        btn = bgo->AddComponent<ui::UIWidgetAnchor>();
        btn->target = frame;
        btn->relativePixel = 8;
        btn->SetEnabled(false);
        adapter = Child(root, "Adapter")->AddComponent<ui::ItemDealerAdapter>();
        adapter->bottomAnchor = bottom;
        adapter->bgWidgetScaler = scaler;
        adapter->panelHeightMatcher = matcher;
        adapter->bg1 = sizer;
        adapter->btn1 = btn;
    }
    uikit::UIAnchor* bottom = nullptr;
    engine::GameObject* pgo = nullptr;
    uikit::UIWidget* bg = nullptr;
    ui::ScaleWidgetHeightToAnchor* scaler = nullptr;
    ui::MatchUIPanelHeight* matcher = nullptr;
    uikit::UIWidget* frame = nullptr;
    ui::MatchWidgetSize* sizer = nullptr;
    ui::UIWidgetAnchor* btn = nullptr;
    ui::ItemDealerAdapter* adapter = nullptr;
};

TEST_F(ShopTest, AdaptRunsEachStepInOrder) {
    // No frame runs in this test: Adapt has to finish the whole layout before it returns. The
    // order matters because each part reads the result of an earlier one; a button placed before
    // the frame grew would stand at 10 + 8 = 18.
    adapter->Adapt();
    // The anchor at 40 px above the bottom edge: y -500; the background reaches down to it.
    EXPECT_NEAR(bottom->transform()->localPosition().y, -500, 1e-2f);
    // From the background's top at 400 down to -500. The panel's centre then lies half of 900
    // below the top, at -50.
    EXPECT_EQ(bg->height(), 900);
    EXPECT_EQ(pgo->transform()->localPosition().y, 400 - 450);
    EXPECT_EQ(pgo->GetComponent<uikit::UIPanel>()->baseClipRegion().w, 900);
    EXPECT_EQ(frame->width(), 620);
    // The frame copies the background's 900 and adds nothing; taken before the stretch it would
    // have been 100.
    EXPECT_EQ(frame->height(), 920 - 20);
    EXPECT_NEAR(btn->transform()->localPosition().x, 620 + 8, 1e-3f);
}

TEST_F(ShopTest, AdaptWithoutAButtonOrWithoutARequiredPart) {
    // The button is optional: the other steps still run, and the unlinked button stays at 0.
    adapter->btn1 = nullptr;
    adapter->Adapt();
    EXPECT_EQ(frame->width(), 620);
    EXPECT_EQ(btn->transform()->localPosition().x, 0);
    adapter->bg1 = nullptr;
    // An odd height that the stretch would replace, so finding 10 afterwards proves that the
    // required parts are checked before the first step.
    bg->SetHeight(10);
    adapter->Adapt();
    EXPECT_EQ(bg->height(), 10);
    EXPECT_TRUE(log.Contains("ItemDealerAdapter.Adapt: bg1 is not set on Adapter"));
}

TEST_F(ShopTest, LuaAdaptsTheShopAndSeesItsFields) {
    StartLua();
    ASSERT_EQ(Run(R"(
        local a = GameObject.Find("UI Root/Adapter"):GetComponent("ItemDealerAdapter")
        a:Adapt()
        hasBg1 = a.bg1 ~= nil
        a.btn2 = a.btn1
    )"), "");
    EXPECT_EQ(Eval("hasBg1"), "true");
    EXPECT_EQ(frame->width(), 620);
    // Assigning a component in Lua stores a reference to the same native object, not a copy.
    EXPECT_EQ(adapter->btn2.Get(), btn);
}

TEST_F(FollowerTest, IgnoreBoundResetMarksEveryWidgetBelowOnlyWhenReset) {
    auto* go = Child(root, "Group");
    auto* a = go->AddComponent<uikit::UIWidget>();
    auto* inner = Child(go, "Inner");
    auto* b = inner->AddComponent<uikit::UIWidget>();
    // The child is inactive on purpose: Reset has to reach widgets on hidden objects too.
    inner->SetActive(false);
    auto* r = go->AddComponent<ui::IgnoreBoundReset>();
    Frames(2);
    // Two frames have passed with the component in place, so merely having it marks nothing.
    EXPECT_FALSE(a->IgnoreBound);
    r->Reset();
    EXPECT_TRUE(a->IgnoreBound);
    EXPECT_TRUE(b->IgnoreBound);
}

TEST_F(FollowerTest, AFollowerFromASceneFollowsItsTarget) {
    // In scene data a reference is written as the path of its object and an enum value as its
    // name. The target path must lead to a UIWidget here, which Price has.
    dir.Write("app/Scenes/Shop.json", R"({"objects": [{"name": "Root", "children": [
      {"name": "Price", "components": [{"type": "UIWidget", "fields": {"mWidth": 200, "mHeight": 50}}]},
      {"name": "Coin", "components": [{"type": "UIWidgetAnchor", "fields": {
         "target": "/Root/Price", "toPivot": "ToBottom", "relativePixel": 10}}]},
      {"name": "Edge", "components": [{"type": "UIAnchor", "fields": {"side": "Top", "runOnlyOnce": false}}]}]}]})");
    engine::SceneManager::LoadSceneNow("Shop");
    Frame();
    auto* coin = engine::GameObject::Find("Root/Coin");
    ASSERT_TRUE(coin);
    // Price is 50 high around y 0, so its bottom edge at -25 plus 10 gives -15.
    EXPECT_NEAR(coin->transform()->localPosition().y, -15, 1e-4f);
    // With runOnlyOnce off the anchor must still be enabled after its first layout.
    EXPECT_TRUE(engine::GameObject::Find("Root/Edge")->GetComponent<uikit::UIAnchor>()->GetEnabled());
}

}  // namespace
}  // namespace uitest
