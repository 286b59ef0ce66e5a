// The input forwarders driven by real touches through the UI camera, with Lua callbacks.
#include "UiFixture.h"
#include "engine/Physics.h"
#include "ui/Buttons.h"
#include "ui/IntDragDropItem.h"
#include "ui/TElement.h"
#include "ui/UISimpleTooltip.h"
#include "ui/UiTerminal.h"
#include "uikit/UILabel.h"

namespace uitest {
namespace {

// Builds buttons, a tooltip and a drag item under the UI camera, touches them at chosen points and
// checks what their callbacks receive. A test queues a touch with Touch, or a whole press and
// release with Tap, and Frame lets the UI act on it; a frame run with no new touch counts as the
// finger lifting. The click-through tests also put a collider behind the UI, so one tap can reach
// both the button and the scene object. Lua tests must call StartLua before their first script.
class ForwarderTest : public UiTest {};

TEST_F(ForwarderTest, ClickReachesALuaCallbackThatChangesALabel) {
    StartLua();
    auto* w = MakeTouchable<uikit::UIWidget>("Button", Vector3(0, 0, 0), 200, 80);
    w->gameObject()->AddComponent<ui::UISimpleButton>();
    auto* label = Child(w->gameObject(), "Label")->AddComponent<uikit::UILabel>();
    label->SetText("Play");
    ASSERT_EQ(Run(R"(
        local go = GameObject.Find("UI Root/Button")
        local label = GameObject.Find("UI Root/Button/Label"):GetComponent("UILabel")
        clicks = 0
        go:GetComponent("UISimpleButton").onClick = function()
            clicks = clicks + 1
            label.text = "Clicked " .. clicks
        end
    )"), "");
    Frame();
    Tap(Vector3(10, 5, 0));
    EXPECT_EQ(Eval("clicks"), "1");
    EXPECT_EQ(label->text(), "Clicked 1");
    // The terminal's click goes the same way, a frame down and a frame up.
    EXPECT_EQ(ui::UiTerminal::Click("UI Root/Button"), "click: UI Root/Button at (960, 540)");
    // FeedInput comes before Frame so that the frame sees the terminal's touch. The press and the
    // release take two turns, and the third is spare.
    for (int i = 0; i < 3; ++i) {
        ui::UiTerminal::FeedInput();
        Frame();
    }
    EXPECT_EQ(label->text(), "Clicked 2");
    // Two spaces of indent mark one level of depth. The button component on Button does not appear
    // in the expected text, while a label's text follows in quotes.
    EXPECT_EQ(ui::UiTerminal::DescribeWidgets(), "UI Root [UIRoot, UIPanel]\n  Button [UIWidget]\n    Label [UILabel] \"Clicked 2\"\n");
    EXPECT_EQ(ui::UiTerminal::Click("Nowhere"), "click: no active object named Nowhere");
}

TEST_F(ForwarderTest, IntButtonReportsItsNumberToListenersInOrderWhileEnabled) {
    StartLua();
    auto* w = MakeTouchable<uikit::UIWidget>("B", Vector3(0, 0, 0), 100, 100);
    auto* b = w->gameObject()->AddComponent<ui::IntButton>();
    b->number = 7;
    // `first` and `button` are globals because a later script uses them: RemoveOnClick needs the
    // same function value that was added. `second` is never removed, so a local is enough.
    ASSERT_EQ(Run(R"(
        got = {}
        local b = GameObject.Find("UI Root/B"):GetComponent("IntButton")
        first = function(n) got[#got + 1] = "first" .. n end
        local second = function(n) got[#got + 1] = "second" .. n end
        b:AddOnClick(first)
        b:AddOnClick(second)
        button = b
    )"), "");
    Frame();
    Tap(Vector3(0, 0, 0));
    EXPECT_EQ(Eval("table.concat(got, ',')"), "first7,second7");
    ASSERT_EQ(Run("button:RemoveOnClick(first); got = {}"), "");
    Tap(Vector3(0, 0, 0));
    EXPECT_EQ(Eval("table.concat(got, ',')"), "second7");
    // Disabling the component alone must silence it; the widget stays touchable and `second` is
    // still registered.
    b->SetEnabled(false);
    ASSERT_EQ(Run("got = {}"), "");
    Tap(Vector3(0, 0, 0));
    EXPECT_EQ(Eval("#got"), "0");
}

TEST_F(ForwarderTest, TooltipReportsLongPressAndEveryRelease) {
    auto* w = MakeTouchable<uikit::UIWidget>("T", Vector3(0, 0, 0), 300, 300);
    auto* t = w->gameObject()->AddComponent<ui::UISimpleTooltip>();
    t->number = 3;
    std::vector<std::string> got;
    t->SetOnLongPressed([&](int n, bool on) { got.push_back(std::to_string(n) + (on ? "+" : "-")); });
    Frame();
    // The touch is sent again before each frame, since a frame without one would end the hold. One
    // turn adds 0.05 s.
    auto hold = [&](Vector3 at, int frames) {
        for (int i = 0; i < frames; ++i) {
            Touch(Screen(at), engine::TouchPhase::Stationary);
            Frame(0.05);
        }
    };
    // Held still for 0.25 s: (3, true), then the release (3, false).
    Touch(Screen(Vector3(0, 0, 0)), engine::TouchPhase::Began);
    Frame(0.05);  // the press frame counts: 0.05 s
    // With the press frame this makes 4 x 0.05 = 0.20 s, still short of the delay; the next held
    // frame reaches 0.25 s.
    hold(Vector3(0, 0, 0), 3);
    EXPECT_EQ(got, (std::vector<std::string>{}));
    hold(Vector3(0, 0, 0), 1);
    EXPECT_EQ(got, (std::vector<std::string>{"3+"}));
    Frame();  // lifted
    EXPECT_EQ(got, (std::vector<std::string>{"3+", "3-"}));
    // A quick tap reports only the release.
    got.clear();
    Touch(Screen(Vector3(0, 0, 0)), engine::TouchPhase::Began);
    Frame(0.05);
    // No touch is queued here, so this frame is the release, long before 0.25 s.
    Frame(0.05);
    EXPECT_EQ(got, (std::vector<std::string>{"3-"}));
    // Moving 30 pixels within the delay cancels the long press.
    got.clear();
    Touch(Screen(Vector3(0, 0, 0)), engine::TouchPhase::Began);
    Frame(0.05);
    // Eight frames bring the total to 0.45 s, well past the delay, so only the movement can
    // explain the silence.
    hold(Vector3(30, 0, 0), 8);
    EXPECT_TRUE(got.empty());
    Frame();
    EXPECT_EQ(got, (std::vector<std::string>{"3-"}));
    // After a long press, moving 60 pixels away reports the end at once.
    got.clear();
    Touch(Screen(Vector3(0, 0, 0)), engine::TouchPhase::Began);
    Frame(0.05);
    hold(Vector3(0, 0, 0), 6);
    // The finger is still down in this frame, so the "3-" checked next comes from the distance and
    // not from a lift.
    hold(Vector3(60, 0, 0), 1);
    EXPECT_EQ(got, (std::vector<std::string>{"3+", "3-"}));
}

TEST_F(ForwarderTest, DragDropItemFollowsTheTouchScaledAndReportsItsPlace) {
    auto* w = MakeTouchable<uikit::UIWidget>("Item", Vector3(0, 0, 0), 100, 100);
    auto* item = w->gameObject()->AddComponent<ui::IntDragDropItem>();
    auto* button = w->gameObject()->AddComponent<ui::IntButton>();
    item->number = 4;
    int gotNumber = 0;
    Vector3 gotPos;
    item->onDragEnd = [&](int n, Vector3 p) { gotNumber = n, gotPos = p; };
    Frame();
    // The distances below hold only while one screen pixel equals one UI unit.
    ASSERT_FLOAT_EQ(uiRoot->pixelSizeAdjustment(), 1.0f);
    Vector2 start = Screen(Vector3(0, 0, 0));
    Touch(start, engine::TouchPhase::Began);
    Frame();
    Touch(start + Vector2(100, 0), engine::TouchPhase::Moved);
    Frame();
    // The button on the same object is off during the drag, so that letting go does not also count
    // as a click; it must be back on after the release.
    EXPECT_FALSE(button->GetEnabled());
    // A drag of 100 pixels moves the item 125 units, a factor of 1.25 on top of the pixel size.
    EXPECT_NEAR(w->transform()->localPosition().x, 125, 1e-3f);
    Touch(start + Vector2(100, 0), engine::TouchPhase::Ended);
    Frame();
    EXPECT_TRUE(button->GetEnabled());
    EXPECT_EQ(gotNumber, 4);
    EXPECT_NEAR(gotPos.x, 125, 1e-3f);
}

class ClickThroughTest : public UiTest {
protected:
    // A UI button in front of a scene object named `targetName` (under `parentName` when given).
    template <class B> B* Setup(const std::string& targetName, const std::string& parentName = "") {
        auto* w = MakeTouchable<uikit::UIWidget>("Overlay", Vector3(0, 0, 0), 200, 200);
        auto* b = w->gameObject()->AddComponent<B>();
        // Tests that add a second button give it another callback, so the entries in `reported`
        // show who sent them.
        b->onClick = [this](int n) { reported.push_back(n); };
        engine::GameObject* parent = parentName.empty() ? nullptr : engine::GameObject::Create(parentName);
        target = engine::GameObject::Create(targetName);
        if (parent) target->transform()->SetParent(parent->transform(), false);
        // The overlay lies at z 0, so the target at z 10 is behind it on the same line of sight.
        target->transform()->SetPosition(Vector3(0, 0, 10));
        target->AddComponent<engine::BoxCollider>();
        received = target->AddComponent<Receiver>();
        Frame();
        return b;
    }
    // Stands in for a scene script: it counts OnClick messages and answers true to whatever it is
    // sent.
    struct Receiver : engine::MonoBehaviour {
        int clicks = 0;
        bool OnMessage(const std::string& m, const std::string&) override {
            if (m == "OnClick") ++clicks;
            return true;
        }
    };
    std::vector<int> reported;
    engine::GameObject* target = nullptr;
    Receiver* received = nullptr;
};

TEST_F(ClickThroughTest, OnlySendsAndReportsForMatchingNamesAllAlwaysSends) {
    auto* only = Setup<ui::TButtonOnly>("Enemy");
    Tap(Vector3(0, 0, 0));
    EXPECT_EQ(received->clicks, 0);
    EXPECT_TRUE(reported.empty());
    auto* all = only->gameObject()->AddComponent<ui::TButtonAll>();
    // Multiplying by 10 tells this button's reports from those of the first one on the same
    // object.
    all->onClick = [this](int n) { reported.push_back(n * 10); };
    Tap(Vector3(0, 0, 0));
    // TButtonAll sends its message without a matching name, but the report still waits for one.
    EXPECT_EQ(received->clicks, 1);
    EXPECT_TRUE(reported.empty());
    only->name = "Ene";
    all->name = "Ene";
    Tap(Vector3(0, 0, 0));
    // Part of the target's name is enough, "Ene" in "Enemy". Both buttons now send, so 1 + 2 = 3.
    EXPECT_EQ(received->clicks, 3);
    EXPECT_EQ(reported, (std::vector<int>{1, 10}));
}

TEST_F(ClickThroughTest, ParentOnlyWithoutAParentLogsAndGoesOn) {
    auto* b = Setup<ui::TButtonParentOnly>("Orphan");
    b->name = "";
    Tap(Vector3(0, 0, 0));
    EXPECT_TRUE(log.Contains("Orphan has no parent"));
    // With no parent there is no name to compare, so the click ends at the log line, with neither
    // a message nor a report.
    EXPECT_EQ(received->clicks, 0);
    EXPECT_TRUE(reported.empty());
}

TEST_F(ClickThroughTest, ParentOnlyMatchesTheParentsName) {
    auto* b = Setup<ui::TButtonParentOnly>("Hull", "Ship_3");
    b->name = "Ship";
    Tap(Vector3(0, 0, 0));
    EXPECT_TRUE(log.Contains(engine::LogLevel::Log, "Ship_3"));
    // The name is looked for in the parent, "Ship" in "Ship_3", yet the message arrives at the
    // child that was hit: Receiver sits on Hull.
    EXPECT_EQ(received->clicks, 1);
    EXPECT_EQ(reported, (std::vector<int>{1}));
}

TEST_F(ForwarderTest, ThroughNameReportsTheObjectBehindOrNothing) {
    auto* w = MakeTouchable<uikit::UIWidget>("Overlay", Vector3(0, 0, 0), 200, 200);
    auto* b = w->gameObject()->AddComponent<ui::ThroughNameButton>();
    std::vector<std::string> names;
    b->onClick = [&](std::string n) { names.push_back(n); };
    Frame();
    Tap(Vector3(0, 0, 0));
    // With nothing behind the overlay the callback is not called at all, rather than called with
    // an empty name.
    EXPECT_TRUE(names.empty());
    auto* ship = engine::GameObject::Create("Ship");
    ship->transform()->SetPosition(Vector3(0, 0, 5));
    ship->AddComponent<engine::BoxCollider>();
    Tap(Vector3(0, 0, 0));
    EXPECT_EQ(names, (std::vector<std::string>{"Ship"}));
}

}  // namespace
}  // namespace uitest
