// Direct jitter of a transform's local position and rotation.
#include <cmath>
#include <limits>

#include "ShakeFixture.h"

namespace battlefxtest {
namespace {

using battlefx::CameraShakeEffect;
using battlefx::CameraShakeRotEffect;

// Adds a box resting at (5, 0, 0) to the shake fixture. An x away from zero tells a return to the
// recorded rest from a return to the origin.
class JitterTest : public ShakeTest {
protected:
    JitterTest() {
        target = engine::GameObject::Create("Box");
        target->transform()->SetLocalPosition(Vector3(5, 0, 0));
    }
    Vector3 Pos() const { return target->transform()->localPosition(); }
    engine::GameObject* target = nullptr;
};

TEST_F(JitterTest, AmplitudeFallsLinearlyThenEasesBackFivePercentPerFrame) {
    // Every draw at the top of its range: the jitter is +k|dir| and the pull takes back all of
    // the displacement, so each frame lands on rest + k|dir|.
    SetRandom(1.0f);
    // The -2 shows that only the size of a direction counts: y moves by +2k in the checks below.
    CameraShakeEffect* e = CameraShakeEffect::DoShake(target, 1, -2, 3, 1.0f);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->origPos, Vector3(5, 0, 0));
    // k is the share of the time left before the frame is counted off, so the first frame still
    // jitters at full amplitude and the fourth at a quarter.
    for (float k : {1.0f, 0.75f, 0.5f, 0.25f}) {
        SCOPED_TRACE(k);
        Frame(0.25);
        EXPECT_NEAR(Pos().x, 5 + k, 1e-4f);
        EXPECT_NEAR(Pos().y, 2 * k, 1e-4f);
        EXPECT_NEAR(Pos().z, 3 * k, 1e-4f);
    }
    // The time is used up, but the component stays enabled because it still has to bring the box
    // back.
    EXPECT_TRUE(e->GetEnabled());
    // Ease back: 5 % of the way per frame, however long the frame.
    Vector3 before = Pos();
    Frame(0.01);
    // From z = 0.75 to 0.7125. The 0.3 s frame further down takes the same share.
    EXPECT_NEAR(Pos().z, before.z * 0.95f, 1e-4f);
    before = Pos();
    Frame(0.3);
    EXPECT_NEAR(Pos().z, before.z * 0.95f, 1e-4f);
    EXPECT_TRUE(FramesUntil([&] { return !e->GetEnabled(); }, 200));
    // Steps of 5 % only come closer to the rest. The exact match shows that the last one is set
    // onto it.
    EXPECT_EQ(Pos(), Vector3(5, 0, 0));
    EXPECT_EQ(e->currentTime, 0.0f);
    EXPECT_EQ(e->totalTime, 0.0f);
}

TEST_F(JitterTest, DrawsFromTheBottomOfTheRangePushAwayFromRest) {
    // Every draw at the bottom: jitter -k|dir|, no pull; the offsets add up.
    SetRandom(0.0f);
    CameraShakeEffect::DoShake(target, -2, 0, 0, 1.0f);
    Frames(4, 0.25);
    // The four pushes add up to 2 * 2.5 = 5, which brings x from 5 to 0.
    EXPECT_NEAR(Pos().x, 5 - 2 * (1 + 0.75f + 0.5f + 0.25f), 1e-4f);
    EXPECT_EQ(Pos().y, 0.0f);
}

TEST_F(JitterTest, DoShakeReusesTheComponentAndRestartsAtFullAmplitude) {
    SetRandom(1.0f);
    CameraShakeEffect* e = CameraShakeEffect::DoShake(target, 1, 0, 0, 1.0f);
    Frames(3, 0.25);
    // The third frame runs at k = 0.5, so x is 5.5 when the second shake comes in.
    EXPECT_NEAR(Pos().x, 5.5f, 1e-4f);
    EXPECT_EQ(CameraShakeEffect::DoShake(target, 2, 0, 0, 1.0f), e);
    EXPECT_EQ(target->GetComponents<CameraShakeEffect>().size(), 1u);
    // The timer counts down, so a restart puts it back to the full duration.
    EXPECT_EQ(e->currentTime, 1.0f);
    Frame(0.25);
    // 5 + 2 * 1: the recorded rest plus the new direction at full amplitude, with nothing left
    // over from the first shake.
    EXPECT_NEAR(Pos().x, 7.0f, 1e-4f);
}

TEST_F(JitterTest, StopEasesBackAndAFinishedEffectRestartsFromTheRecordedRest) {
    SetRandom(1.0f);
    CameraShakeEffect* e = CameraShakeEffect::DoShake(target, 1, 0, 0, 10.0f);
    Frame(0.25);
    e->Stop();
    Frame(0.25);
    // The first frame put the box at 6, and one step takes back 5 % of that 1 unit.
    EXPECT_NEAR(Pos().x, 6 - 0.05f, 1e-4f);
    EXPECT_TRUE(FramesUntil([&] { return !e->GetEnabled(); }, 200));
    EXPECT_EQ(Pos().x, 5.0f);
    // A later rest is undone by the next shake: the rest is the one recorded at creation.
    target->transform()->SetLocalPosition(Vector3(9, 0, 0));
    // With no direction there is no jitter, so only the pull acts. At the top of its range it
    // takes back the whole 4 units, from 9 to 5.
    e->Shake(0, 0, 0, 0.25f);
    Frame(0.25);
    EXPECT_NEAR(Pos().x, 5.0f, 1e-4f);
    EXPECT_EQ(CameraShakeEffect::DoShake(nullptr, 1, 1, 1, 1), nullptr);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "no target"));
}

TEST_F(JitterTest, RotationRecordsWrappedRestAndReturnsToIt) {
    target->transform()->SetLocalEulerAngles(Vector3(0, 350, 0));
    SetRandom(1.0f);
    CameraShakeRotEffect* e = CameraShakeRotEffect::DoShake(target, 0, 4, 0, 1.0f);
    ASSERT_NE(e, nullptr);
    // 350 degrees is recorded as -10, so a small jitter around it does not cross the jump between
    // 360 and 0.
    EXPECT_NEAR(e->origRot.y, -10.0f, 1e-3f);
    for (float k : {1.0f, 0.75f, 0.5f, 0.25f}) {
        SCOPED_TRACE(k);
        Frame(0.25);
        // The engine hands back 350 for -10, as the last check on the angle shows, so the reading
        // is wrapped before it is compared.
        EXPECT_NEAR(CameraShakeRotEffect::WrapAngle(target->transform()->localEulerAngles().y), -10 + 4 * k, 1e-3f);
    }
    EXPECT_TRUE(FramesUntil([&] { return !e->GetEnabled(); }, 200));
    EXPECT_NEAR(target->transform()->localEulerAngles().y, 350.0f, 1e-3f);
    EXPECT_EQ(e->currentTime, 0.0f);
}

TEST(WrapAngle, BringsAnglesIntoHalfTurnEitherWay) {
    struct Case {
        float in, out;
    };
    // Both ends, 180 and -180, are kept as they are. For 1e6 the remainder is 280, and 280 - 360 =
    // -80.
    const Case cases[] = {{350, -10}, {180, 180}, {-180, -180}, {190, -170}, {-190, 170},
                          {540, 180}, {720, 0},   {-725, -5},   {0, 0},      {1e6f, std::fmod(1e6f, 360.0f) - 360}};
    for (const Case& c : cases) EXPECT_FLOAT_EQ(CameraShakeRotEffect::WrapAngle(c.in), c.out) << c.in;
    EXPECT_EQ(CameraShakeRotEffect::WrapAngles(Vector3(370, -370, 90)), Vector3(10, -10, 90));
}

// Mend: stepping by 360 never ended on an infinite angle or one too large for 360 to change.
TEST(WrapAngle, EndsOnHugeAndInfiniteAngles) {
    const float inf = std::numeric_limits<float>::infinity();
    // An infinite angle comes back unchanged, and NaN stays NaN.
    EXPECT_EQ(CameraShakeRotEffect::WrapAngle(inf), inf);
    EXPECT_TRUE(std::isnan(CameraShakeRotEffect::WrapAngle(std::nanf(""))));
    const float huge = CameraShakeRotEffect::WrapAngle(3e30f);
    // Neighbouring floats near 3e30 lie far more than 360 apart, so just the range is checked and
    // not a particular angle.
    EXPECT_LE(huge, 180.0f);
    EXPECT_GE(huge, -180.0f);
}

TEST_F(JitterTest, LuaDrivesBothJittersThroughTheRegisteredClasses) {
    SetRandom(1.0f);
    StartLua();
    ASSERT_EQ(Run(R"(
        local box = GameObject.Find("Box")
        move = CameraShakeEffect.DoShake(box, 1, 0, 0, 0.5)
        turn = CameraShakeRotEffect.DoShake(box, 0, 0, 6, 0.5)
        assert(move ~= nil and turn ~= nil)
        -- Lua sees the operations, none of the fields.
        local function hidden(obj, key)
            local ok, v = pcall(function() return obj[key] end)
            return not ok or v == nil
        end
        assert(hidden(move, "currentTime") and hidden(move, "origPos") and hidden(turn, "shakeRot"))
        assert(not hidden(move, "UpdateShake"))
        local manager = CameraShakeManager.GetInstance("SceneCamera")
        assert(hidden(manager, "Camera") and hidden(manager, "m_activeShakes"))
    )"), "");
    // Both effects sit on one object. One moves it and the other turns it, and neither disturbs
    // the other's result.
    Frame(0.25);
    EXPECT_NEAR(Pos().x, 6.0f, 1e-4f);
    EXPECT_NEAR(target->transform()->localEulerAngles().z, 6.0f, 1e-3f);
    // The Shake call has no time to run, so the UpdateShake after it goes straight to an ease-back
    // step.
    ASSERT_EQ(Run("move:Stop(); turn:Stop(); move:Shake(0, 0, 0, 0); move:UpdateShake()"), "");
    EXPECT_NEAR(Pos().x, 5.95f, 1e-4f);  // one step back, without a frame
    // Each effect disables itself when it is back at rest, so both are awaited.
    EXPECT_TRUE(FramesUntil([&] {
        return !target->GetComponent<CameraShakeEffect>()->GetEnabled() &&
               !target->GetComponent<CameraShakeRotEffect>()->GetEnabled();
    }, 300));
    EXPECT_EQ(Pos().x, 5.0f);
}

}  // namespace
}  // namespace battlefxtest
