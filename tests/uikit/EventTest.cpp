// The UI camera: touches become press, drag, long press, tooltip and click on the object hit,
// the highest widget first, with the last event position and hit point kept.
#include "UikitFixture.h"
#include "engine/Engine.h"
#include "uikit/UIEventHandler.h"
#include "uikit/UITexture.h"

namespace uikittest {
namespace {

// Keeps the callbacks in the order they arrive, so one vector comparison checks both which events
// came and their sequence. Drag deltas are summed in dragged instead of logged, which keeps the
// expected lists independent of how many moves were delivered.
struct Recorder : engine::MonoBehaviour, uikit::UIEventHandler {
    std::vector<std::string> events;
    Vector2 dragged;
    void OnPress(bool p) override { events.push_back(p ? "press" : "release"); }
    void OnClick() override { events.push_back("click"); }
    void OnDragStart() override { events.push_back("dragstart"); }
    void OnDrag(const Vector2& d) override { dragged = dragged + d; }
    void OnDragEnd() override { events.push_back("dragend"); }
    void OnTooltip(bool s) override { events.push_back(s ? "tooltip" : "untooltip"); }
    void OnLongPress() override { events.push_back("longpress"); }
};

// A plain message receiver, as a script-bound behaviour is.
struct Messages : engine::MonoBehaviour {
    // Each entry is the message name with its argument in brackets, so a message with an empty
    // argument reads "OnClick()".
    std::vector<std::string> got;
    bool OnMessage(const std::string& m, const std::string& arg) override {
        got.push_back(m + "(" + arg + ")");
        return true;
    }
};

class EventTest : public UiTest {
protected:
    // The fixed 200 x 100 size matters to callers that overlap buttons: one at x = 0 spans -100 to
    // 100.
    Recorder* Button(const std::string& name, Vector3 pos, int depth) {
        auto* w = MakeTouchable<uikit::UIWidget>(name, pos, 200, 100);
        w->SetDepth(depth);
        return w->gameObject()->AddComponent<Recorder>();
    }
};

TEST_F(EventTest, TapPressesReleasesAndClicksTheTopWidget) {
    auto* low = Button("Low", Vector3(0, 0, 0), 1);
    auto* high = Button("High", Vector3(50, 0, 0), 5);
    auto* msgs = high->gameObject()->AddComponent<Messages>();
    Frame();
    // (60, 10) lies inside both buttons, Low reaching x = 100 and High running from -50 to 150, so
    // only the depths 1 and 5 decide which is hit.
    Vector2 at = Screen(Vector3(60, 10, 0));
    Touch(at, engine::TouchPhase::Began);
    Frame();
    Touch(at, engine::TouchPhase::Ended);
    Frame();
    EXPECT_EQ(high->events, (std::vector<std::string>{"press", "release", "click"}));
    EXPECT_TRUE(low->events.empty());
    // This receiver also sees the hover messages, which Recorder does not log. The hover ends
    // after the release and before the click.
    EXPECT_EQ(msgs->got, (std::vector<std::string>{"OnHover(true)", "OnPress(true)", "OnPress(false)",
                                                   "OnHover(false)", "OnClick()"}));
    EXPECT_EQ(uikit::UICamera::lastEventPosition, at);
    EXPECT_EQ(uikit::UICamera::lastHit.gameObject(), high->gameObject());
    // The hit point is kept in world space, so it is taken back into the root's units before being
    // compared with the touched point.
    Vector3 local = root->transform()->InverseTransformPoint(uikit::UICamera::lastWorldPosition);
    EXPECT_NEAR(local.x, 60, 0.05f);
    EXPECT_NEAR(local.y, 10, 0.05f);
}

TEST_F(EventTest, ReleasingElsewhereDoesNotClick) {
    // Half of 60 is 30, so the later touch at y = 35 is 5 units off the widget yet within the
    // 40-pixel drag threshold.
    auto* w = MakeTouchable<uikit::UIWidget>("Small", Vector3(0, 0, 0), 60, 60);
    auto* b = w->gameObject()->AddComponent<Recorder>();
    Frame();
    Touch(Screen(Vector3(0, 0, 0)), engine::TouchPhase::Began);
    Frame();
    // Lifted just off the widget, short of a drag (a touch that is no longer reported counts
    // as lifted where it was last).
    Touch(Screen(Vector3(0, 35, 0)), engine::TouchPhase::Moved);
    Frame();
    // No touch is queued for this second frame, and that absence is what lifts the finger.
    Frame();
    EXPECT_EQ(b->events, (std::vector<std::string>{"press", "release"}));
}

TEST_F(EventTest, MovingPastTheThresholdDragsAndDoesNotClick) {
    auto* b = Button("B", Vector3(0, 0, 0), 1);
    Frame();
    Vector2 start = Screen(Vector3(0, 0, 0));
    Touch(start, engine::TouchPhase::Began);
    Frame();
    Touch(start + Vector2(30, 0), engine::TouchPhase::Moved);  // under the 40-pixel threshold
    Frame();
    EXPECT_EQ(b->events, (std::vector<std::string>{"press"}));
    // The delta runs from the previous position, not from the press: 130 - 30 = 100. The first 30
    // pixels are never delivered as a drag.
    Touch(start + Vector2(130, 0), engine::TouchPhase::Moved);
    Frame();
    // Lifting at the same spot adds no further movement to the sum.
    Touch(start + Vector2(130, 0), engine::TouchPhase::Ended);
    Frame();
    EXPECT_EQ(b->events, (std::vector<std::string>{"press", "dragstart", "dragend", "release"}));
    // The drag delivers the movement since the press's last position.
    EXPECT_EQ(b->dragged, Vector2(100, 0));
}

TEST_F(EventTest, HoldingStillShowsTheTooltipThenLongPresses) {
    auto* b = Button("B", Vector3(0, 0, 0), 1);
    Frame();
    Vector2 at = Screen(Vector3(0, 0, 0));
    Touch(at, engine::TouchPhase::Began);
    Frame();
    for (int i = 0; i < 6; ++i) {  // 0.6 s
        // The touch is queued again for each frame, since a frame without it would count as a
        // release.
        Touch(at, engine::TouchPhase::Stationary);
        Frame(0.1);
    }
    // The long press comes first; the tooltip has not appeared yet at this point.
    EXPECT_EQ(b->events, (std::vector<std::string>{"press", "longpress"}));
    for (int i = 0; i < 5; ++i) {
        Touch(at, engine::TouchPhase::Stationary);
        Frame(0.1);
    }
    Touch(at, engine::TouchPhase::Ended);
    Frame();
    // Five more steps of 0.1 s bring the tooltip. Lifting hides it before the release, and the
    // click still follows a long hold because the touch never moved.
    EXPECT_EQ(b->events,
              (std::vector<std::string>{"press", "longpress", "tooltip", "untooltip", "release", "click"}));
}

TEST_F(EventTest, ClippedAwayWidgetsAreNotHit) {
    auto* clipGo = Child(root, "Clip");
    auto* p = clipGo->AddComponent<uikit::UIPanel>();
    p->SetClipping(uikit::UIPanel::Clipping::SoftClip);
    // The region is a centre and a size, so it covers x from -50 to 50, while the widget at 200
    // covers 150 to 250 and lies wholly outside.
    p->SetBaseClipRegion(Vector4(0, 0, 100, 100));
    auto* w = MakeTouchable<uikit::UIWidget>("Hidden", Vector3(200, 0, 0), 100, 100, clipGo);
    auto* rec = w->gameObject()->AddComponent<Recorder>();
    Frame();
    Touch(Screen(Vector3(200, 0, 0)), engine::TouchPhase::Began);
    Frame();
    Frame();
    // Two frames cover both the touch and its lifting, so neither a press nor a release may have
    // reached the widget.
    EXPECT_TRUE(rec->events.empty());
}

}  // namespace
}  // namespace uikittest
