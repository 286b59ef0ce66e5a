// Tween timing on the manual clock: delay, ping-pong, one-shot finished handlers, Begin with no
// duration, the reset helpers, position speed and the volume fade.
#include "UikitFixture.h"
#include "engine/AudioSource.h"
#include "engine/Time.h"
#include "uikit/Tweens.h"

namespace uikittest {
namespace {

class TweenTest : public UiTest {
protected:
    uikit::TweenPosition* MakePos(float duration, float delay = 0) {
        auto* go = engine::GameObject::Create("Mover");
        auto* t = go->AddComponent<uikit::TweenPosition>();
        t->from = Vector3(0, 0, 0);
        t->to = Vector3(100, 0, 0);
        t->duration = duration;
        t->delay = delay;
        return t;
    }
    float X(uikit::TweenPosition* t) { return t->transform()->localPosition().x; }
};

TEST_F(TweenTest, DelayThenExactlyDurationThenFinished) {
    Frame(0.1);  // a first frame so that times are non-zero
    auto* t = MakePos(1.0f, 0.5f);
    int finished = 0;
    t->AddOnFinished([&] { ++finished; });
    Frame(0.1);  // starts: waits from here
    EXPECT_FLOAT_EQ(X(t), 0);
    Frames(5, 0.1);  // 0.5 s of delay
    EXPECT_NEAR(X(t), 0, 1e-3f);
    Frames(5, 0.1);
    EXPECT_NEAR(X(t), 50, 1e-2f);
    Frames(4, 0.1);
    EXPECT_TRUE(t->GetEnabled());
    EXPECT_EQ(finished, 0);
    Frame(0.1);
    EXPECT_NEAR(X(t), 100, 1e-4f);
    EXPECT_FALSE(t->GetEnabled());
    EXPECT_EQ(finished, 1);
}

TEST_F(TweenTest, PingPongTurnsAtTheEndsAndNeverFinishes) {
    auto* t = MakePos(1.0f);
    t->style = uikit::UITweener::Style::PingPong;
    int finished = 0;
    t->AddOnFinished([&] { ++finished; });
    Frame(0.25);
    Frames(6, 0.25);  // 1.5 s: out and half way back
    EXPECT_NEAR(X(t), 50, 1e-3f);
    EXPECT_LT(t->amountPerDelta(), 0);
    Frames(4, 0.25);  // 2.5 s: out again half way
    EXPECT_NEAR(X(t), 50, 1e-3f);
    EXPECT_GT(t->amountPerDelta(), 0);
    EXPECT_EQ(finished, 0);
    EXPECT_TRUE(t->GetEnabled());
}

TEST_F(TweenTest, IgnoresTimeScaleUnlessTold) {
    eng->timeScale = 0.5f;
    auto* real = MakePos(1.0f);
    auto* game = MakePos(1.0f);
    game->ignoreTimeScale = false;
    Frame(0.1);
    Frames(5, 0.1);
    EXPECT_NEAR(X(real), 50, 1e-3f);
    EXPECT_NEAR(X(game), 25, 1e-3f);
}

TEST_F(TweenTest, OneShotHandlersRunInOrderOnceAndMayRestartTheTween) {
    auto* t = MakePos(0.5f);
    std::vector<std::string> calls;
    t->AddOnFinished([&] { calls.push_back("editor1"); });
    t->AddOnFinished([&] { calls.push_back("editor2"); });
    // One-shot entries added directly run in their place and are dropped.
    uikit::EventDelegate::Add(t->onFinished, [&] { calls.push_back("once"); }, true);
    Frame(0.1);
    Frames(6, 0.1);
    EXPECT_EQ(calls, (std::vector<std::string>{"editor1", "editor2", "once"}));
    EXPECT_EQ(t->onFinished.size(), 2u);

    // SetOnFinishedOneShot replaces every handler; a handler that restarts the tween with a new
    // one-shot handler does not have that one run in the same finish.
    calls.clear();
    t->SetOnFinishedOneShot([&] {
        calls.push_back("first");
        t->SetOnFinishedOneShot([&] { calls.push_back("second"); });
        t->ResetFactor();
        t->PlayForward();
    });
    t->ResetFactor();
    t->PlayForward();
    Frames(6, 0.1);
    EXPECT_EQ(calls, (std::vector<std::string>{"first"}));
    Frames(6, 0.1);
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "second"}));
    // A third run calls nothing.
    t->ResetFactor();
    t->PlayForward();
    Frames(6, 0.1);
    EXPECT_EQ(calls.size(), 2u);
    EXPECT_TRUE(t->onFinished.empty());
}

TEST_F(TweenTest, BeginWithNoDurationSamplesTheEndAtOnce) {
    auto* go = engine::GameObject::Create("Mover");
    go->transform()->SetLocalPosition(Vector3(5, 0, 0));
    auto* t = uikit::TweenPosition::Begin(go, 0, Vector3(7, 8, 0));
    EXPECT_EQ(go->transform()->localPosition(), Vector3(7, 8, 0));
    EXPECT_FALSE(t->GetEnabled());
    // Begin again reuses the component and runs a linear forward run from the current value.
    auto* again = uikit::TweenPosition::Begin(go, 1.0f, Vector3(17, 8, 0));
    EXPECT_EQ(again, t);
    EXPECT_EQ(t->from, Vector3(7, 8, 0));
    Frame(0.5);
    Frames(2, 0.5);
    EXPECT_NEAR(go->transform()->localPosition().x, 17, 1e-4f);
}

TEST_F(TweenTest, ResetFactorPutsTheTweenAtItsStartForwardAndReverseAtItsEnd) {
    auto* t = MakePos(0.5f);
    // A curve that does not start at 0 is not applied by the reset.
    t->animationCurve = engine::AnimationCurve({engine::Keyframe(0, 0.3f), engine::Keyframe(1, 1)});
    t->transform()->SetLocalPosition(Vector3(42, 0, 0));
    t->PlayReverse();
    t->ResetFactor();
    EXPECT_FLOAT_EQ(t->amountPerDelta(), 2.0f);
    EXPECT_EQ(t->transform()->localPosition(), Vector3(0, 0, 0));
    EXPECT_FALSE(t->started());
    t->ResetFactorReverse();
    EXPECT_FLOAT_EQ(t->amountPerDelta(), -2.0f);
    EXPECT_EQ(t->transform()->localPosition(), Vector3(100, 0, 0));
    t->duration = 0;
    t->ResetFactor();
    EXPECT_FLOAT_EQ(t->amountPerDelta(), 1000.0f);
}

TEST_F(TweenTest, PositionSpeedIsTheLastStepsVelocityAndZeroForAStepOfNoTime) {
    auto* t = MakePos(1.0f);
    t->ignoreTimeScale = false;
    Frame(0.1);
    Frame(0.1);
    EXPECT_NEAR(t->speed.x, 100, 1e-2f);
    // A frame of no time (the game paused) resets at no speed instead of an infinite one.
    eng->timeScale = 0;
    Frame(0.1);
    t->ResetFactor();
    EXPECT_EQ(t->speed, Vector3::zero);
    EXPECT_TRUE(std::isfinite(t->speed.x));
}

TEST_F(TweenTest, AlphaTweenStartsExactlyAtItsStartAfterReset) {
    auto* w = Child(root, "W")->AddComponent<uikit::UIWidget>();
    auto* t = w->gameObject()->AddComponent<uikit::TweenAlpha>();
    t->from = 0.2f;
    t->to = 1;
    t->method = uikit::UITweener::Method::EaseIn;
    t->ResetFactor();
    EXPECT_FLOAT_EQ(w->alpha(), 0.2f);
}

TEST_F(TweenTest, VolumeFadeDestroysAfterItsDurationAndANewFadeTakesOver) {
    auto* src = engine::GameObject::Create("Sound")->AddComponent<engine::AudioSource>();
    src->volume = 0.8f;
    engine::Handle<engine::GameObject> obj(src->gameObject());
    auto* t = uikit::TweenVolume::Fade(src, 1.0f, 0.0f);
    Frames(5, 0.1);
    EXPECT_NEAR(src->volume, 0.4f, 1e-4f);
    // Half way, a second fade up: it reuses the tween, runs its own second, and the first
    // fade's timer no longer ends the sound.
    auto* t2 = uikit::TweenVolume::Fade(src, 1.0f, 1.0f);
    EXPECT_EQ(t2, t);
    Frames(6, 0.1);  // past the first fade's end
    ASSERT_TRUE(obj);
    EXPECT_NEAR(src->volume, 0.4f + 0.6f * 0.6f, 1e-3f);
    Frames(5, 0.1);
    EXPECT_FALSE(obj);
}

}  // namespace
}  // namespace uikittest
