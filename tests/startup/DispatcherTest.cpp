/*
 * Registers counting callbacks under string keys with a dispatcher, steps a simulated engine frame
 * by frame, and checks which frame runs each callback and how often. Registrations go through
 * static calls to whichever dispatcher is current, and the first call that needs one creates it.
 * Changes to per-frame actions are queued and applied in a later step, so the order of calls
 * before a Frame matters as much as the calls themselves. Within one step the per-frame actions
 * run first, then the scaled delays, then the real-time delays, and several tests rest on that
 * order.
 */
#include <gtest/gtest.h>

#include <map>

#include "engine/GameObject.h"
#include "engine/Input.h"
#include "engine/Time.h"
#include "startup/MonoBehaviourDelegate.h"
#include "support/EngineFixture.h"

using namespace engine;
using startup::DontDestroyObject;
using startup::MonoBehaviourDelegate;
using MBD = startup::MonoBehaviourDelegate;

namespace {

class DispatcherTest : public testsupport::EngineTest {
protected:
    // The list is static and outlives the fixture, so entries left by one test would still be
    // there when the next one starts.
    ~DispatcherTest() override { DontDestroyObject::objects.clear(); }
    // Reading a missing name through operator[] inserts 0, so a check for 0 also works for an
    // action that never ran.
    std::map<std::string, int> hits;
    // The name is copied into the action, so a temporary may be passed. The fixture is held by
    // pointer, so the action must not run after the test has ended.
    MBD::Action Count(const std::string& name) {
        return [this, name] { ++hits[name]; };
    }
};

TEST_F(DispatcherTest, NoDispatcherUntilFirstUseThenOneObject) {
    EXPECT_EQ(MBD::Existing(), nullptr);
    // A frame passes first to show that stepping the engine does not create the dispatcher by
    // itself.
    Frame();
    EXPECT_EQ(GameObject::Find("MonoBehaviourDelegate"), nullptr);
    // Even removing a key that was never registered needs a dispatcher, so this call creates one.
    MBD::RemoveUpdate("nothing");
    ASSERT_NE(MBD::Existing(), nullptr);
    EXPECT_EQ(MBD::INSTANCE(), MBD::Existing());
    EXPECT_NE(GameObject::Find("MonoBehaviourDelegate"), nullptr);
    // Steps once with the removal of an unknown key behind it, which must pass without trouble.
    Frame();
}

TEST_F(DispatcherTest, RemoveAndReplaceInOneFrameRemovalWinsEitherOrder) {
    for (bool removeFirst : {true, false}) {
        // Both passes share the fixture, so the counts are cleared to let the second one start
        // from zero as well.
        hits.clear();
        MBD::SetUpdate("k", Count("old"));
        Frame();
        ASSERT_EQ(hits["old"], 1);
        if (removeFirst) {
            MBD::RemoveUpdate("k");
            MBD::SetUpdate("k", Count("new"));
        } else {
            MBD::SetUpdate("k", Count("new"));
            MBD::RemoveUpdate("k");
        }
        // The first frame applies what was queued and the second shows that nothing is left
        // behind. With "k" already live, the removal takes the old action and the queued
        // replacement with it, whichever call came first.
        Frames(2);
        EXPECT_EQ(hits["old"], 1) << removeFirst;
        EXPECT_EQ(hits["new"], 0) << removeFirst;
    }
}

// Here the key is not live yet, unlike in the test before, so the removal has nothing to act on
// and the queued addition still lands.
TEST_F(DispatcherTest, QueuedAdditionAndRemovalOfANewKey) {
    MBD::SetUpdate("n", Count("first"));
    MBD::SetUpdate("n", Count("second"));
    MBD::RemoveUpdate("n");  // only queued for addition: nothing to remove yet
    Frame();
    EXPECT_EQ(hits["first"], 0);
    EXPECT_EQ(hits["second"], 1) << "the later of two additions stays";
}

TEST_F(DispatcherTest, ActionReplacingItselfDuringTheWalkIsSafe) {
    int calls = 0;
    // The closure owns a 64-character string, and it is read after the replacement has been
    // registered. If registering destroyed the running action at once, that read would touch a
    // dead object.
    MBD::SetUpdate("self", [&, big = std::string(64, 'x')] {
        ++calls;
        MBD::SetUpdate("self", Count("replacement"));
        EXPECT_EQ(big.size(), 64u) << "the running action is still intact";
    });
    // The first frame runs the original, which queues its replacement; the second and third run
    // the replacement, hence 1 and 2.
    Frames(3);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(hits["replacement"], 2);
}

TEST_F(DispatcherTest, DelayedActionFiresOnceWhenDueAndZeroDelayRules) {
    Frame(0.25);
    // Registered at time t, this is due at t + 0.5. The first step reaches t + 0.25 and stays
    // silent; the second reaches t + 0.5 exactly, which already counts as due.
    MBD::SetDelayAction("d", Count("d"), 0.5f);
    Frame(0.25);
    EXPECT_EQ(hits["d"], 0);
    Frame(0.25);
    EXPECT_EQ(hits["d"], 1);
    Frames(3, 0.25);
    EXPECT_EQ(hits["d"], 1);

    // Delay 0 registered before the dispatcher's step fires in that frame's step.
    struct Early : MonoBehaviour {
        std::function<void()> fn;
        // A low order puts this Update ahead of the dispatcher's in the same frame.
        int ExecutionOrder() const override { return -1000; }
        void Update() override {
            // The exchange empties fn before the call, so the registration is made once although
            // Update runs in each frame.
            if (fn) std::exchange(fn, nullptr)();
        }
    };
    auto* early = GameObject::Create("early")->AddComponent<Early>();
    Frame();
    early->fn = [this] { MBD::SetDelayAction("zero", Count("zero"), 0); };
    Frame();
    EXPECT_EQ(hits["zero"], 1);
    // ... and after it (from a later behaviour), in the next frame's step.
    struct Late : MonoBehaviour {
        std::function<void()> fn;
        void Update() override {
            if (fn) std::exchange(fn, nullptr)();
        }
    };
    auto* late = GameObject::Create("late")->AddComponent<Late>();
    Frame();
    late->fn = [this] { MBD::SetDelayAction("zero2", Count("zero2"), 0); };
    Frame();
    // The dispatcher's step was already over when Late registered, so a zero delay has to wait for
    // the next frame.
    EXPECT_EQ(hits["zero2"], 0);
    Frame();
    EXPECT_EQ(hits["zero2"], 1);
}

TEST_F(DispatcherTest, ReRegistrationRulesInsideDelayedActions) {
    Frame(0.25);
    // Re-registering its own key is lost with the fired one; another key is kept, and a
    // real-time one with delay 0 falls due in the same step.
    MBD::SetDelayAction("own", [this] {
        ++hits["own"];
        MBD::SetDelayAction("own", Count("own again"), 0);
        MBD::SetDelayAction("other", Count("other"), 0.25f);
        MBD::SetRealTimeDelayAction("rt", Count("rt"), 0);
    }, 0);
    Frame(0.25);
    EXPECT_EQ(hits["own"], 1);
    EXPECT_EQ(hits["rt"], 1);
    // One step is enough for "other" with its 0.25 s. The remaining ones would show a second
    // firing, or "own again" if it had survived.
    Frames(4, 0.25);
    EXPECT_EQ(hits["own again"], 0);
    EXPECT_EQ(hits["other"], 1);
}

TEST_F(DispatcherTest, SecondRegistrationUnderAKeyReplacesAndTimesFromItself) {
    Frame(0.25);
    MBD::SetDelayAction("k", Count("a"), 0.5f);
    Frame(0.25);
    // Replaces the record due at t + 0.5 with one due at t + 0.75, counted from this call and not
    // from the first.
    MBD::SetDelayAction("k", Count("b"), 0.5f);
    Frame(0.25);  // the first record would have been due now
    EXPECT_EQ(hits["a"], 0);
    EXPECT_EQ(hits["b"], 0);
    Frame(0.25);
    EXPECT_EQ(hits["a"], 0);
    EXPECT_EQ(hits["b"], 1);
}

TEST_F(DispatcherTest, TimeScaleZeroFreezesScaledDelaysOnly) {
    Frame(0.25);
    Time::SetTimeScale(0);
    // The same key is used for a scaled delay, a real-time delay and a per-frame action to show
    // that the three kinds are kept apart.
    MBD::SetDelayAction("same", Count("scaled"), 0.5f);
    MBD::SetRealTimeDelayAction("same", Count("real"), 0.5f);
    MBD::SetUpdate("same", Count("update"));
    // Eight steps make 2 s of real time, four times the delay, while scaled time stands still.
    Frames(8, 0.25);
    EXPECT_EQ(hits["scaled"], 0);
    EXPECT_EQ(hits["real"], 1);
    EXPECT_EQ(hits["update"], 8) << "a delay firing under a key leaves its per-frame action";
    Time::SetTimeScale(1);
    // Two steps of 0.25 s at scale 1 supply the full 0.5 s, since none of it had elapsed during
    // the freeze.
    Frames(2, 0.25);
    EXPECT_EQ(hits["scaled"], 1);
}

TEST_F(DispatcherTest, RealTimeDelayRegisteredInsideTheStepSeesTheClockAdvance) {
    Frame(0.25);
    MBD::SetUpdate("u", [this] {
        // The post-increment lets only the first run register, so later frames would not restart
        // the delay.
        if (hits["registered"]++ == 0) {
            MBD::SetRealTimeDelayAction("rt", Count("rt"), 0.5f);
            clock->Advance(0.5);  // real time moves on within the frame
        }
    });
    Frame(0.25);  // the addition is applied and the action runs
    EXPECT_EQ(hits["rt"], 1);
}

TEST_F(DispatcherTest, FailingDelayedActionIsLoggedAndOthersRunOnce) {
    Frame(0.25);
    MBD::SetDelayAction("a", Count("a"), 0);
    MBD::SetDelayAction("bad", [] { throw std::runtime_error("delayed failure"); }, 0);
    MBD::SetDelayAction("odd", [] { throw 42; }, 0);  // not a std::exception
    MBD::SetDelayAction("c", Count("c"), 0);
    Frames(3, 0.25);
    EXPECT_EQ(hits["a"], 1);
    EXPECT_EQ(hits["c"], 1);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "delayed failure"));
    EXPECT_TRUE(log.Contains(LogLevel::Error, "MonoBehaviourDelegate delayed action: unknown exception"));
    // Exactly two errors after three frames: an action that throws is dropped like one that
    // succeeds and is not tried again.
    EXPECT_EQ(log.Count(LogLevel::Error), 2u);
}

TEST_F(DispatcherTest, BackKeyActionRules) {
    MBD::SetBackClickAction("page", Count("page"));
    MBD::RemoveBackClickAction("other");
    Input::TapKey(KeyCode::Escape);
    Frame();
    EXPECT_EQ(hits["page"], 1);
    // There is a single slot for the back key, so this takes the place of "page" instead of
    // joining it.
    MBD::SetBackClickAction("dialog", Count("dialog"));
    MBD::RemoveBackClickAction("page");  // not the stored key: stays
    Input::TapKey(KeyCode::Escape);
    Frame();
    EXPECT_EQ(hits["dialog"], 1);
    EXPECT_EQ(hits["page"], 1);
    MBD::RemoveBackClickAction("dialog");
    Input::TapKey(KeyCode::Escape);
    Frame();
    EXPECT_EQ(hits["dialog"], 1);
    Frame();
}

TEST_F(DispatcherTest, PauseActionsGetTheFlag) {
    std::vector<bool> flags;
    MBD::SetOnApplicationPause("p", [&](bool f) {
        flags.push_back(f);
        // Registers another action while the pause actions are being walked, which must not upset
        // the walk.
        MBD::SetOnApplicationPause("added", [](bool) {});
    });
    // A null action is accepted, and pausing has to get past it to reach the others.
    MBD::SetOnApplicationPause("silent", nullptr);
    Frame();
    eng->Pause(true);
    eng->Pause(false);
    EXPECT_EQ(flags, (std::vector<bool>{true, false}));
}

TEST_F(DispatcherTest, DestroyAllThenAFreshDispatcher) {
    MBD::SetUpdate("k", Count("k"));
    Frame();
    auto* gone = GameObject::Create("extra")->AddComponent<startup::MonoBehaviourDelegate>();
    Object::DestroyImmediate(gone->gameObject());  // an entry already destroyed is skipped
    DontDestroyObject::DestroyAll();
    EXPECT_TRUE(DontDestroyObject::objects.empty());
    Frame();
    EXPECT_EQ(MBD::Existing(), nullptr);
    // Read after the frame in which the old dispatcher went, so the check does not depend on
    // whether "k" still ran in that frame.
    int before = hits["k"];
    MBD::SetUpdate("fresh", Count("fresh"));
    Frames(2);
    EXPECT_EQ(hits["k"], before) << "registrations are lost with the old dispatcher";
    EXPECT_EQ(hits["fresh"], 2);
}

TEST_F(DispatcherTest, AfterDestroyAllTheNextCallReachesAFreshDispatcherAtOnce) {
    Frame(0.25);
    // Both delays are due at t + 0.4: not yet in the next frame at t + 0.25, but they would be in
    // the one after at t + 0.5, by which time their dispatcher is gone.
    MBD::SetDelayAction("due", Count("due"), 0.4f);
    MBD::SetRealTimeDelayAction("rt", Count("rt"), 0.4f);
    MBD::SetUpdate("old", Count("old"));
    Frame(0.25);
    ASSERT_EQ(hits["old"], 1);
    ASSERT_EQ(hits["due"], 0);
    auto* old = MBD::Existing();
    DontDestroyObject::DestroyAll();
    EXPECT_EQ(MBD::Existing(), nullptr) << "the old one is going at the end of this frame";
    MBD::SetUpdate("after", Count("after"));
    EXPECT_NE(MBD::Existing(), old);
    Frame(0.25);
    EXPECT_EQ(hits["due"], 0) << "the old delay was due, but it went with DestroyAll";
    EXPECT_EQ(hits["rt"], 0);
    EXPECT_EQ(hits["old"], 1);
    EXPECT_EQ(hits["after"], 1);
    Frames(2, 0.25);
    EXPECT_EQ(hits["after"], 3) << "it belongs to the new dispatcher";
    EXPECT_EQ(GameObject::Find("MonoBehaviourDelegate"), MBD::Existing()->gameObject());
}

TEST_F(DispatcherTest, DestroyAllFromInsideAnActionEndsTheOldDispatchersStep) {
    // Which of one pass's entries runs first is the table's own order; either ends the rest.
    auto destroyAll = [this](const std::string& what) {
        return [this, what] {
            ++hits[what];
            DontDestroyObject::DestroyAll();
        };
    };
    MBD::SetUpdate("u1", destroyAll("update"));
    MBD::SetUpdate("u2", destroyAll("update"));
    MBD::SetDelayAction("d", Count("d"), 0);
    Frame();
    // Both actions count under one name, so 1 means that the first to run stopped the other. The
    // delay pass of the same step is cut off too.
    EXPECT_EQ(hits["update"], 1);
    EXPECT_EQ(hits["d"], 0);

    // The previous dispatcher is gone, so these go to a fresh one, and the same check is made for
    // the delay pass and the real-time pass after it.
    MBD::SetDelayAction("d1", destroyAll("delay"), 0);
    MBD::SetDelayAction("d2", destroyAll("delay"), 0);
    MBD::SetRealTimeDelayAction("rt", Count("rt"), 0);
    Frame();
    EXPECT_EQ(hits["delay"], 1);
    EXPECT_EQ(hits["rt"], 0);
    Frames(2);
    EXPECT_EQ(hits["update"], 1);
    EXPECT_EQ(hits["delay"], 1);
}

}  // namespace
