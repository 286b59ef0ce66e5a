/*
 * Checks how real frame lengths become game time, and that pausing or quitting in the middle of a
 * phase doesn't disturb that phase. Frame(seconds) from the fixture drives the clock, and the Time
 * getters are read after it. Caller holds one-shot hooks and counters: a hook grows the engine's
 * object lists and then calls Pause or Quit, and the counters show whether a behaviour was skipped
 * or called twice.
 */
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Time.h"
#include "support/EngineFixture.h"

using namespace engine;

namespace {

class FrameTimeTest : public testsupport::EngineTest {};

TEST_F(FrameTimeTest, ALongStallAdvancesGameTimeByTheMaximumStepOnly) {
    EXPECT_FLOAT_EQ(Time::maximumDeltaTime(), 1.0f / 3);
    Frame(0.1);
    EXPECT_FLOAT_EQ(Time::deltaTime(), 0.1f);
    Frame(4.0);  // the process was stopped for four seconds
    EXPECT_FLOAT_EQ(Time::deltaTime(), 1.0f / 3);
    // Game time adds up the capped steps: 0.1 + 0.333, not 4.1.
    EXPECT_FLOAT_EQ(Time::time(), 0.1f + 1.0f / 3);
    // Unscaled time stays real.
    EXPECT_FLOAT_EQ(Time::unscaledDeltaTime(), 4.0f);
    EXPECT_FLOAT_EQ(Time::unscaledTime(), 4.1f);
    EXPECT_NEAR(Time::realtimeSinceStartup(), 4.1, 1e-6);

    // The cap is on the scaled step, whatever the scale.
    Time::SetTimeScale(2);
    Frame(0.1);
    EXPECT_FLOAT_EQ(Time::deltaTime(), 0.2f);
    Frame(0.25);
    // 0.25 s at scale 2 would be 0.5, which is over the cap of a third; the 0.1 s frame before it
    // gave 0.2 and passed unchanged.
    EXPECT_FLOAT_EQ(Time::deltaTime(), 1.0f / 3);
    Time::SetTimeScale(0);
    Frame(4.0);
    EXPECT_FLOAT_EQ(Time::deltaTime(), 0.0f);

    Time::SetTimeScale(1);
    Time::SetMaximumDeltaTime(10);
    Frame(4.0);
    EXPECT_FLOAT_EQ(Time::deltaTime(), 4.0f);
    Time::SetMaximumDeltaTime(-1);  // nonsense keeps the cap positive
    EXPECT_GT(Time::maximumDeltaTime(), 0.0f);
}

TEST_F(FrameTimeTest, DelayedDestroyAfterAStallWaitsInGameTime) {
    Handle<GameObject> go(GameObject::Create("timed"));
    Object::Destroy(go.Get(), 1.0f);
    Frame(4.0);
    EXPECT_TRUE(go) << "one stalled frame is a third of a second of game time";
    // The stalled frame brought game time to 1/3. Three more thirds reach 4/3, past the deadline
    // of 1 with a frame to spare for rounding.
    Frames(3, 1.0 / 3);
    EXPECT_FALSE(go);
}

// Calls the hook from its Update, LateUpdate or Start, once.
class Caller : public MonoBehaviour {
public:
    std::function<void()> onStart, onUpdate, onLate;
    int updates = 0, lates = 0, pauses = 0, quits = 0;

protected:
    void Start() override {
        // The exchange empties the member before the call, so the hook runs once, and the callable
        // lives on in a temporary until it returns.
        if (onStart) std::exchange(onStart, nullptr)();
    }
    void Update() override {
        ++updates;
        if (onUpdate) std::exchange(onUpdate, nullptr)();
    }
    void LateUpdate() override {
        ++lates;
        if (onLate) std::exchange(onLate, nullptr)();
    }
    void OnApplicationPause(bool) override { ++pauses; }
    void OnApplicationQuit() override { ++quits; }
};

TEST_F(FrameTimeTest, PauseAndQuitFromInsideAPhaseLeaveItsWalkIntact) {
    std::vector<Caller*> all;
    for (int i = 0; i < 64; ++i) all.push_back(GameObject::Create("c")->AddComponent<Caller>());
    Frame();
    // Many new behaviours make the engine's lists grow while a phase walks them.
    auto growThen = [&](std::function<void()> call) {
        // The inner lambda outlives this call, so it takes its own copy of the callable instead of
        // a reference to the parameter.
        return [this, call] {
            for (int i = 0; i < 4096; ++i) GameObject::Create("more")->AddComponent<MonoBehaviour>();
            call();
        };
    };
    all[3]->onUpdate = growThen([this] { eng->Pause(true); });
    all[5]->onLate = growThen([this] { eng->Pause(false); });
    Frame();
    for (auto* c : all) {
        // One update from the warm-up frame and one from the frame with the hooks; a walk that
        // restarted or broke off would give another number.
        EXPECT_EQ(c->updates, 2);
        EXPECT_EQ(c->lates, 2);
        // Pause(true) during Update and Pause(false) during LateUpdate each notify the behaviours
        // once.
        EXPECT_EQ(c->pauses, 2);
    }
    auto* late = GameObject::Create("late")->AddComponent<Caller>();
    late->onStart = growThen([this] { eng->Pause(true); });
    all[7]->onUpdate = growThen([this] { eng->Quit(); });
    Frame();
    for (auto* c : all) {
        EXPECT_EQ(c->updates, 3);
        EXPECT_EQ(c->quits, 1);
        EXPECT_EQ(c->pauses, 3);
    }
    // Its Start paused the engine, yet its first Update still came in the same frame.
    EXPECT_EQ(late->updates, 1);
}

}  // namespace
