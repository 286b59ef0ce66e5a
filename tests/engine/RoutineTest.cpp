/*
 * Drives coroutines on a host component frame by frame and checks in which frame their steps run.
 * The routines append to the host's log, often with the frame number, and the tests compare that
 * log after a known number of frames. StartCoroutine runs a routine at once up to its first wait;
 * the engine resumes it when the wait is over. Tests that start a routine from the test body run
 * one frame first, so they start from frame 1.
 */
#include <gtest/gtest.h>

#include "engine/AsyncOperation.h"
#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Routine.h"
#include "engine/Time.h"
#include "support/EngineFixture.h"

using namespace engine;

namespace {

struct Host : MonoBehaviour {
    std::vector<std::string> log;
    std::function<void(Host*)> onStart;
    void Start() override {
        if (onStart) onStart(this);
    }
};

class RoutineTest : public testsupport::EngineTest {
protected:
    // A fresh host for each test. The raw pointer is good only until the host's object is
    // destroyed, which one of the tests does.
    Host* host = GameObject::Create("host")->AddComponent<Host>();
};

Routine Steps(Host* h) {
    h->log.push_back("first");
    co_await NextFrame{};
    h->log.push_back("second@" + std::to_string(Time::frameCount()));
    co_await NextFrame{};
    h->log.push_back("third@" + std::to_string(Time::frameCount()));
}

TEST_F(RoutineTest, FirstStepRunsInsideStartThenOneStepPerFrame) {
    host->onStart = [](Host* h) {
        h->StartCoroutine(Steps(h));
        h->log.push_back("after start call");
    };
    Frame();
    EXPECT_EQ(host->log, (std::vector<std::string>{"first", "after start call"}));
    Frames(2);
    // Frame 1 runs Start, and the routine reaches its first wait before StartCoroutine returns.
    // Frames 2 and 3 then resume it once each.
    EXPECT_EQ(host->log, (std::vector<std::string>{"first", "after start call", "second@2", "third@3"}));
    EXPECT_EQ(host->RunningCoroutines(), 0u);
}

Routine WaitScaled(Host* h, float s) {
    co_await WaitForSeconds{s};
    h->log.push_back("scaled@" + std::to_string(Time::frameCount()));
}
Routine WaitReal(Host* h, float s) {
    co_await WaitForSecondsRealtime{s};
    h->log.push_back("real@" + std::to_string(Time::frameCount()));
}

TEST_F(RoutineTest, ScaledWaitFreezesAtTimeScaleZeroRealWaitDoesNot) {
    Frame(0.125);
    Time::SetTimeScale(0);
    host->StartCoroutine(WaitScaled(host, 0.5f));
    host->StartCoroutine(WaitReal(host, 0.5f));
    // Four frames of 0.125 make up the 0.5 real seconds, so the real wait ends in frame 5. The
    // scaled wait has gained nothing by frame 11.
    Frames(10, 0.125);
    EXPECT_EQ(host->log, (std::vector<std::string>{"real@5"}));
    EXPECT_FLOAT_EQ(Time::time(), 0.125f);
    Time::SetTimeScale(1);
    // Three frames add only 0.375 of the 0.5 scaled seconds; the fourth, frame 15, completes them.
    // 0.125 is exact in binary, so the sums do not drift.
    Frames(3, 0.125);
    EXPECT_EQ(host->log.size(), 1u);
    Frame(0.125);
    EXPECT_EQ(host->log.back(), "scaled@15");
}

TEST_F(RoutineTest, RealTimeWaitSeesClockAdvancedWithinTheFrame) {
    // The clock moves between Update and the routine phase of the same frame.
    struct Mover : MonoBehaviour {
        ManualClock* c = nullptr;
        void Update() override {
            if (c) c->Advance(1.0);
        }
    };
    Frame(0.125);
    host->StartCoroutine(WaitReal(host, 0.9f));
    auto* m = GameObject::Create("m")->AddComponent<Mover>();
    m->c = clock.get();
    // The frame itself adds no time. The wait is due at 0.125 + 0.9 = 1.025 and Mover's Update
    // takes the clock to 1.125, so the wait ends here only if it reads the live clock.
    Frame(0.0);
    EXPECT_EQ(host->log, (std::vector<std::string>{"real@2"}));
    EXPECT_FLOAT_EQ(Time::unscaledTime(), 0.125f) << "frame time is read once, at the frame's start";
    EXPECT_FLOAT_EQ(Time::realtimeSinceStartup(), 1.125f);
}

Routine EndOfFrame(Host* h) {
    co_await WaitForEndOfFrame{};
    h->log.push_back("eof1@" + std::to_string(Time::frameCount()));
    // A second wait begun in the end-of-frame phase must carry over to the next frame, or both
    // lines would land in frame 1.
    co_await WaitForEndOfFrame{};
    h->log.push_back("eof2@" + std::to_string(Time::frameCount()));
}

TEST_F(RoutineTest, EndOfFrameRunsAfterRenderAndAgainNextFrame) {
    bool rendered = false;
    eng->AddRenderHook([&] { rendered = true; });
    host->onStart = [&](Host* h) {
        h->StartCoroutine(EndOfFrame(h));
        EXPECT_FALSE(rendered);
    };
    Frame();
    EXPECT_TRUE(rendered);
    EXPECT_EQ(host->log, (std::vector<std::string>{"eof1@1"}));
    Frame();
    EXPECT_EQ(host->log, (std::vector<std::string>{"eof1@1", "eof2@2"}));
}

Routine Inner(Host* h) {
    h->log.push_back("inner start");
    co_await NextFrame{};
    co_await NextFrame{};
    h->log.push_back("inner end");
}
// The shared pointers are taken by value, so the suspended coroutine keeps them alive. flag is a
// bare pointer, and what it points to must outlive the routine.
Routine Outer(Host* h, bool* flag, std::shared_ptr<AsyncOperation> op, std::shared_ptr<CustomYieldInstruction> cy) {
    co_await Inner(h);
    h->log.push_back("outer after inner");
    co_await WaitUntil([flag] { return *flag; });
    h->log.push_back("predicate");
    co_await op;
    h->log.push_back("operation");
    co_await WaitCustom(cy);
    h->log.push_back("custom");
}

struct Gate : CustomYieldInstruction {
    bool open = false;
    bool keepWaiting() override { return !open; }
};

TEST_F(RoutineTest, NestedRoutinePredicateOperationAndKeepWaiting) {
    bool flag = false;
    // The function keeps answering false, so the test ends the operation itself with Complete().
    auto op = std::make_shared<FunctionOperation>([](FunctionOperation&) { return false; });
    auto gate = std::make_shared<Gate>();
    Frame();
    host->StartCoroutine(Outer(host, &flag, op, gate));
    EXPECT_EQ(host->log, (std::vector<std::string>{"inner start"}));
    // Inner waits twice, so it ends in the second of these frames.
    Frames(2);
    EXPECT_EQ(host->log.back(), "outer after inner") << "the parent goes on in the frame the child ends";
    Frames(3);
    flag = true;
    Frame();
    EXPECT_EQ(host->log.back(), "predicate");
    Frames(2);
    op->Complete();
    Frame();
    EXPECT_EQ(host->log.back(), "operation");
    Frame();
    gate->open = true;
    Frame();
    EXPECT_EQ(host->log.back(), "custom");
}

Routine Throws(Host* h) {
    h->log.push_back("before");
    co_await NextFrame{};
    throw std::runtime_error("routine failed");
}

TEST_F(RoutineTest, ThrowingStepIsLoggedAndEndsOnlyThatRoutine) {
    Frame();
    host->StartCoroutine(Throws(host));
    // Shares the host with the failing routine and must still reach its last step.
    host->StartCoroutine(Steps(host));
    Frames(3);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "routine failed"));
    EXPECT_EQ(host->log.back().substr(0, 5), "third");
}

Routine Forever(Host* h, int* counter) {
    for (;;) {
        ++*counter;
        co_await NextFrame{};
    }
    (void)h;
}

TEST_F(RoutineTest, RoutinesEndWithTheirOwnerAndWhenItsObjectIsDeactivated) {
    int n = 0;
    Frame();
    host->StartCoroutine(Forever(host, &n));
    Frames(3);
    // One step inside StartCoroutine plus one in each of the three frames.
    EXPECT_EQ(n, 4);
    host->gameObject()->SetActive(false);
    Frames(3);
    EXPECT_EQ(n, 4);
    host->gameObject()->SetActive(true);
    host->StartCoroutine(Forever(host, &n));
    Object::DestroyImmediate(host->gameObject());
    Frames(3);
    // Only the second routine's first step was added, run inside StartCoroutine; its owner was
    // gone before the next frame.
    EXPECT_EQ(n, 5);
}

Routine StopsItself(Host* h) {
    h->log.push_back("once");
    // The routine is stopped while its own first step is still running. That step goes on to the
    // co_await, and it is not resumed after that.
    h->StopAllCoroutines();
    co_await NextFrame{};
    h->log.push_back("never");
}

TEST_F(RoutineTest, StoppingFromInsideARoutineIsSafe) {
    Frame();
    host->StartCoroutine(StopsItself(host));
    Frames(2);
    EXPECT_EQ(host->log, (std::vector<std::string>{"once"}));
}

}  // namespace
