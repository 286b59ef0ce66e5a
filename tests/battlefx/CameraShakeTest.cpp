// Preset shakes composed into the camera's world-to-camera matrix.
#include <cmath>

#include "ShakeFixture.h"

namespace battlefxtest {
namespace {

using battlefx::CameraShake;
using battlefx::CameraShakeManager;
using Type = CameraShake::ShakeType;

// Moves the camera every Update, to show the composition reads the transform after updates.
class CameraMover : public engine::MonoBehaviour {
public:
    // Must be set before the first frame runs, because Update uses it without a null check.
    engine::Transform* target = nullptr;
    // One unit along z per Update whatever the frame's length, so after i frames z is exactly -10
    // + i.
    void Update() override { target->SetPosition(target->position() + Vector3(0, 0, 1)); }
};

// An open JSON object ending in a comma: whoever appends to it must add at least one more field
// and the closing brace. Sin noise at speed 1 makes the offset extent * sin(time), which the tests
// can compute for themselves.
constexpr const char* kSinConstant = R"({"Shake": "Constant", "Noise": "Sin", "Speed": 1, )";

// The expected matrix is built from the transform after the frame, when the mover has already run.
// A composition made before that Update would be one unit off in z.
TEST_F(ShakeTest, ComposesAfterUpdatesAndLeavesTheTransformAlone) {
    WritePreset("CameraShakes/Ground1", std::string(kSinConstant) + R"("MoveExtents": [2, 0, 0], "Duration": 10})");
    CameraShakeManager* m = Manager();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->Camera(), camera);
    // Created after the manager, so its Update comes after any Update the manager could have.
    auto* mover = engine::GameObject::Create("Mover")->AddComponent<CameraMover>();
    mover->target = cameraObject->transform();
    CameraShake* s = m->Play("CameraShakes/Ground1");
    ASSERT_NE(s, nullptr);
    // The played shake hangs below the camera object, which is why other tests count that object's
    // children to see what is left.
    EXPECT_EQ(s->transform()->parent(), cameraObject->transform());
    for (int i = 1; i <= 3; ++i) {
        Frame(0.25);
        // Sin noise follows the global clock, not the time since the shake began, so the time is
        // read after the frame that composed the matrix.
        const float t = engine::Time::time();
        // Only the mover changes the position. The shake's offset of up to 2 units in x must show
        // in the camera's matrix alone.
        EXPECT_EQ(cameraObject->transform()->position(), Vector3(1, 2, -10 + i));
        ExpectNear(camera->worldToCameraMatrix(), Shaken(Matrix4x4::Translate(Vector3(2 * std::sin(t), 0, 0))));
    }
}

TEST_F(ShakeTest, ProgressEasesOutBySineAndEachEnvelopeFollowsIt) {
    WritePreset("CameraShakes/Ground2", R"({"MoveExtents": [1, 2, 3], "Duration": 2})");
    CameraShake* s = Manager()->Play("CameraShakes/Ground2");
    ASSERT_NE(s, nullptr);
    // The preset names neither Shake nor Noise, so these two checks pin the defaults.
    EXPECT_EQ(s->Shake, Type::EaseOut);
    EXPECT_EQ(s->Noise, CameraShake::NoiseType::Perlin);
    // Each row gives the factor put on the extents. EaseIn uses the progress, EaseOut one minus
    // the progress, EaseInOut the smaller of the two: at 0.5 s, x is 0.25, the progress sin(22.5
    // degrees) = 0.383, and min(0.383, 0.617) = 0.383.
    struct Case {
        float elapsed, progress, easeOut, easeInOut;
    };
    // sin(x * pi/2) for x = elapsed / 2.
    const Case cases[] = {
        {0.0f, 0.0f, 1.0f, 0.0f},
        {0.5f, 0.38268343f, 0.61731657f, 0.38268343f},
        {1.0f, 0.70710678f, 0.29289322f, 0.29289322f},
        {1.5f, 0.92387953f, 0.07612047f, 0.07612047f},
        {2.0f, 1.0f, 0.0f, 0.0f},
        {3.0f, 1.0f, 0.0f, 0.0f},
    };
    const Vector3 e(1, 2, 3);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.elapsed);
        // Moves the start back instead of running frames. The clock stands still, and no
        // composition can remove the shake in the rows where it is already done.
        s->m_startTime = engine::Time::time() - c.elapsed;
        EXPECT_NEAR(s->GetT(), c.progress, 1e-6f);
        // The end is inclusive: at exactly 2 s the shake counts as done.
        EXPECT_EQ(s->IsDone(), c.elapsed >= 2.0f);
        EXPECT_NEAR(s->AdjustExtents(e, Type::Constant).z, 3.0f, 1e-6f);
        EXPECT_NEAR(s->AdjustExtents(e, Type::EaseIn).y, 2 * c.progress, 1e-6f);
        EXPECT_NEAR(s->AdjustExtents(e, Type::EaseOut).y, 2 * c.easeOut, 1e-6f);
        EXPECT_NEAR(s->AdjustExtents(e, Type::EaseInOut).y, 2 * c.easeInOut, 1e-6f);
    }
    // EaseInOut peaks at half the extents where the progress crosses one half (x = 1/3).
    s->m_startTime = engine::Time::time() - 2.0f / 3.0f + 1e-4f;
    // The start lies 1e-4 s later than 2/3 s ago, so the progress is just short of sin(30 degrees)
    // = 0.5 and still on the rising side.
    const float below = s->AdjustExtents(e, Type::EaseInOut).x;
    s->m_startTime = engine::Time::time() - 2.0f / 3.0f - 1e-4f;
    const float above = s->AdjustExtents(e, Type::EaseInOut).x;
    // Both sides come out near 0.5, so the envelope has no jump where it changes from rising to
    // falling.
    EXPECT_NEAR(below, 0.5f, 1e-3f);
    EXPECT_NEAR(above, 0.5f, 1e-3f);
    // Eases from 2 to 4: 2 + (4 - 2) * sin(30 degrees) = 3.
    EXPECT_FLOAT_EQ(CameraShake::ApplyEaseOutSin(2, 4, 1.0f / 3), 3.0f);
}

TEST_F(ShakeTest, EaseOutShakeFadesAndIsRemovedWithItsObjectWhenDone) {
    WritePreset("CameraShakes/Ground4",
                R"({"Shake": "EaseOut", "Noise": "Sin", "Speed": 1, "MoveExtents": [1, 0, 0], "Duration": 2})");
    CameraShakeManager* m = Manager();
    CameraShake* s = m->Play("CameraShakes/Ground4");
    ASSERT_NE(s, nullptr);
    // The handle turns false once the object is destroyed. The raw pointer s can't be asked that,
    // and must not be used after the last frame.
    engine::Handle<engine::GameObject> preset(s->gameObject());
    const float start = s->m_startTime;
    // Seven frames of 0.25 s reach 1.75 s, the last step before the 2 s are up.
    for (int i = 1; i < 8; ++i) {
        Frame(0.25);
        const float t = engine::Time::time();
        // The fade counts from the shake's start while the noise counts from the global clock. One
        // second in, the amplitude is 1 - sin(45 degrees) = 0.293.
        const float amplitude = 1 - std::sin((t - start) / 2 * kHalfPi);
        ExpectNear(camera->worldToCameraMatrix(), Shaken(Matrix4x4::Translate(Vector3(amplitude * std::sin(t), 0, 0))));
        ASSERT_EQ(m->ActiveShakes().size(), 1u);
    }
    Frame(0.25);  // 2 s in
    EXPECT_TRUE(m->ActiveShakes().empty());
    // An exact comparison works because the amplitude has reached 0 on the frame that ends the
    // shake.
    EXPECT_EQ(camera->worldToCameraMatrix(), Unshaken());
    EXPECT_FALSE(preset);
}

TEST_F(ShakeTest, LoopingShakeRunsUntilFinishedThenFades) {
    WritePreset("CameraShakes/Loop", std::string(kSinConstant) + R"("MoveExtents": [1, 0, 0], "Duration": -1})");
    CameraShakeManager* m = Manager();
    CameraShake* s = m->Play("CameraShakes/Loop");
    ASSERT_NE(s, nullptr);
    // A Duration of -1 asks for a loop. The stored length then becomes 1, which later serves as
    // the length of the fade.
    EXPECT_TRUE(s->m_loop);
    EXPECT_EQ(s->Duration, 1.0f);
    // Five seconds, five times the stored length, so a shake that did not loop would be long gone.
    Frames(20, 0.25);
    EXPECT_FALSE(s->IsDone());
    ASSERT_EQ(m->ActiveShakes().size(), 1u);
    ExpectNear(camera->worldToCameraMatrix(),
               Shaken(Matrix4x4::Translate(Vector3(std::sin(engine::Time::time()), 0, 0))));

    // A stop that is not immediate ends the loop and starts an ease-out from this moment, over the
    // stored length of 1 s.
    m->Stop(s, false);
    EXPECT_FALSE(s->m_loop);
    EXPECT_EQ(s->Shake, Type::EaseOut);
    // Half of the fade: the amplitude is down to 1 - sin(45 degrees) = 0.293.
    Frames(2, 0.25);
    const float t = engine::Time::time();
    ExpectNear(camera->worldToCameraMatrix(),
               Shaken(Matrix4x4::Translate(Vector3((1 - std::sin(0.5f * kHalfPi)) * std::sin(t), 0, 0))));
    // The other half completes the 1 s, and the shake leaves the list.
    Frames(2, 0.25);
    EXPECT_TRUE(m->ActiveShakes().empty());
    EXPECT_EQ(camera->worldToCameraMatrix(), Unshaken());
}

TEST_F(ShakeTest, ImmediateStopEndsLoopsOnTheNextComposition) {
    WritePreset("CameraShakes/Loop", std::string(kSinConstant) + R"("MoveExtents": [1, 0, 0], "Duration": -1})");
    CameraShakeManager* m = Manager();
    CameraShake* a = m->Play("CameraShakes/Loop");
    // A second shake from the same preset is an instance of its own, so stopping the first must
    // leave this one running.
    m->Play("CameraShakes/Loop");
    Frames(3, 0.25);
    // The stop takes effect when the next frame composes the matrix, hence the frame before the
    // count.
    m->Stop(a, true);
    Frame(0.25);
    EXPECT_EQ(m->ActiveShakes().size(), 1u);
    m->StopAll(true);
    Frame(0.25);
    EXPECT_TRUE(m->ActiveShakes().empty());
    EXPECT_EQ(camera->worldToCameraMatrix(), Unshaken());
    // The shakes' objects are gone as well, not just their entries in the list.
    EXPECT_EQ(cameraObject->transform()->childCount(), 0);
}

// Finish cuts a shake down to a fade of 1 s. Shakes of 0.5 s and 1 s are no longer than that and
// keep their length, start and type, while the one of 3 s is rewritten.
TEST_F(ShakeTest, FinishLeavesShortShakesAloneAndFadesLongOnes) {
    WritePreset("CameraShakes/Short", R"({"Shake": "Constant", "MoveExtents": [1, 0, 0], "Duration": 0.5})");
    WritePreset("CameraShakes/Second", R"({"Shake": "EaseIn", "MoveExtents": [1, 0, 0], "Duration": 1})");
    WritePreset("CameraShakes/Long", R"({"Shake": "Constant", "MoveExtents": [1, 0, 0], "Duration": 3})");
    CameraShakeManager* m = Manager();
    for (const char* path : {"CameraShakes/Short", "CameraShakes/Second"}) {
        SCOPED_TRACE(path);
        CameraShake* s = m->Play(path);
        // Copies taken before the call, to be compared exactly afterwards: a restart at the
        // current time would show in m_startTime, since a frame has passed.
        const float duration = s->Duration, start = s->m_startTime;
        const Type type = s->Shake;
        Frame(0.25);
        s->Finish(true);
        EXPECT_EQ(s->Duration, duration);
        EXPECT_EQ(s->m_startTime, start);
        EXPECT_EQ(s->Shake, type);
    }
    Frame(0.25);  // the short one's 0.5 s are over
    // The second shake is left, 0.5 s into its 1 s.
    EXPECT_EQ(m->ActiveShakes().size(), 1u);

    CameraShake* longer = m->Play("CameraShakes/Long");
    Frame(0.25);
    // The 3 s shake becomes an ease-out of 1 s that starts now, at 0.25 s into its run.
    longer->Finish(false);
    EXPECT_EQ(longer->Duration, 1.0f);
    EXPECT_EQ(longer->Shake, Type::EaseOut);
    EXPECT_EQ(longer->m_startTime, engine::Time::time());
    // One second covers the whole fade, and the rest of the second shake too.
    Frames(4, 0.25);
    EXPECT_TRUE(m->ActiveShakes().empty());
}

TEST_F(ShakeTest, LaterShakesApplyOutermostAndAnEndingShakeStillCounts) {
    // Ends on the second frame of 0.25 s, while the turn below loops on.
    WritePreset("CameraShakes/Move", std::string(kSinConstant) + R"("MoveExtents": [1, 0, 0], "Duration": 0.5})");
    WritePreset("CameraShakes/Turn", std::string(kSinConstant) + R"("RotateExtents": [0, 0, 30], "Duration": -1})");
    CameraShakeManager* m = Manager();
    m->Play("CameraShakes/Move");
    m->Play("CameraShakes/Turn");
    // Reads the clock when called, so it has to be called after the frame it describes.
    auto expected = [](bool withMove) {
        const float n = std::sin(engine::Time::time());
        Matrix4x4 turn = Matrix4x4::Rotate(Quaternion::Euler(0, 0, 30 * n));
        // The later shake stands on the left, so the move is applied first and the turn then acts
        // on the moved result. Swapping the factors would give another matrix.
        return withMove ? turn * Matrix4x4::Translate(Vector3(n, 0, 0)) : turn;
    };
    Frame(0.25);
    ExpectNear(camera->worldToCameraMatrix(), Shaken(expected(true)));
    Frame(0.25);  // the move ends on this frame and still contributes
    // The move has already left the list, yet the matrix below still holds it: a shake is composed
    // first and dropped afterwards.
    EXPECT_EQ(m->ActiveShakes().size(), 1u);
    ExpectNear(camera->worldToCameraMatrix(), Shaken(expected(true)));
    Frame(0.25);
    ExpectNear(camera->worldToCameraMatrix(), Shaken(expected(false)));
}

TEST_F(ShakeTest, RotationOnlyShakeTurnsTheCameraInPlace) {
    WritePreset("CameraShakes/Turn",
                R"({"Shake": "Constant", "Speed": 3, "RotateExtents": [5, 10, 20], "Duration": 5})");
    SetRandom(0.5f);
    CameraShake* s = Manager()->Play("CameraShakes/Turn");
    // A draw at half its range gives a seed of about 500. The tolerance is there because 0.5 has
    // no exact raw value in the pinned source.
    EXPECT_NEAR(s->m_seed.x, 500.0f, 1e-3f);
    bool turned = false;
    for (int i = 0; i < 8; ++i) {
        Frame(0.25);
        Matrix4x4 toWorld = camera->cameraToWorldMatrix();
        // The last column of the camera-to-world matrix is the eye's position.
        Vector3 eye(toWorld.m03, toWorld.m13, toWorld.m23);
        // The turn is applied in camera space, so the eye stays where the transform is. A rotation
        // about the world's origin would carry it away.
        EXPECT_LT(Vector3::Distance(eye, cameraObject->transform()->position()), 1e-3f);
        Matrix4x4 unshaken = Unshaken();
        // The noise may be close to zero on a given frame, so one changed element on one of the
        // eight frames is enough.
        for (int k = 0; k < 12; ++k) turned |= std::fabs(camera->worldToCameraMatrix()[k] - unshaken[k]) > 1e-3f;
    }
    EXPECT_TRUE(turned);
}

TEST_F(ShakeTest, PerlinNoiseStaysWithinTheExtents) {
    WritePreset("CameraShakes/Noise",
                R"({"Shake": "Constant", "Speed": 7, "MoveExtents": [0.5, 1, 2], "Duration": 5})");
    SetRandom(0.25f);
    CameraShake* s = Manager()->Play("CameraShakes/Noise");
    float widest = 0;
    for (int i = 0; i < 200; ++i) {
        // Feeds the noise its coordinates directly, without the clock. Steps of 0.37 land on whole
        // numbers only at i = 0 and 100, where the noise would be zero.
        Vector3 o = s->ApplyNoise(Vector3(i * 0.37f, i * 0.37f + 1, i * 0.37f + 2), Vector3(0.5f, 1, 2));
        EXPECT_LE(std::fabs(o.x), 0.5f);
        EXPECT_LE(std::fabs(o.z), 2.0f);
        widest = std::max(widest, std::fabs(o.z));
    }
    // Noise that is zero throughout would pass the bounds above, so at least a tenth of the z
    // extent must be reached.
    EXPECT_GT(widest, 0.2f);
    // Whole noise coordinates sit on the lattice: no offset.
    EXPECT_FLOAT_EQ(s->ApplyNoise(Vector3(3, 4, 5), Vector3(1, 1, 1)).y, 0.0f);
}

TEST_F(ShakeTest, PlayAndLookUpFailuresLeaveNothingBehind) {
    CameraShakeManager* m = Manager();
    EXPECT_EQ(m->Play("CameraShakes/Missing"), nullptr);
    // A path without a prefab creates no object.
    EXPECT_EQ(cameraObject->transform()->childCount(), 0);
    dir.Write("app/Resources/CameraShakes/Plain.prefab", R"({"name": "Plain"})");
    EXPECT_EQ(m->Play("CameraShakes/Plain"), nullptr);
    // A prefab without a CameraShake also gives null, but its instance has been created by then
    // and stays below the camera object. The list of active shakes remains empty.
    EXPECT_EQ(cameraObject->transform()->childCount(), 1);
    EXPECT_TRUE(m->ActiveShakes().empty());
    m->Stop(nullptr, true);

    EXPECT_EQ(CameraShakeManager::GetInstance("Nobody"), nullptr);
    // Asking again for the same name returns the manager that is already there.
    EXPECT_EQ(Manager(), m);
    // Once the object is gone, the name finds its successor and registers a new manager there.
    engine::Object::Destroy(cameraObject);
    // Lets the destruction take effect before a new object takes over the name.
    Frame();
    auto* again = engine::GameObject::Create("SceneCamera");
    CameraShakeManager* m2 = Manager();
    ASSERT_NE(m2, nullptr);
    EXPECT_EQ(m2->gameObject(), again);
    EXPECT_EQ(Manager(), m2);
}

// Mends: a preset without a positive length used to divide by it.
TEST_F(ShakeTest, ShakeWithoutPositiveLengthEndsAtOnce) {
    WritePreset("CameraShakes/Zero", R"({"MoveExtents": [1, 1, 1], "RotateExtents": [1, 1, 1], "Duration": 0})");
    WritePreset("CameraShakes/Negative", R"({"MoveExtents": [1, 1, 1], "Duration": -2})");
    CameraShakeManager* m = Manager();
    // No frame runs between Play and the checks, so the elapsed time is 0 as well as the length.
    CameraShake* zero = m->Play("CameraShakes/Zero");
    // Same instant as its start: 0 / 0 gave a NaN matrix.
    EXPECT_TRUE(zero->IsDone());
    const Matrix4x4 mz = zero->ComputeMatrix();
    for (int i = 0; i < 16; ++i) EXPECT_TRUE(std::isfinite(mz[i]));
    CameraShake* negative = m->Play("CameraShakes/Negative");
    // Unlike -1, a length of -2 does not ask for a loop.
    EXPECT_FALSE(negative->m_loop);
    // A single frame ends both shakes.
    Frame(0.25);
    // A negative length kept the progress at 0: never done.
    EXPECT_TRUE(m->ActiveShakes().empty());
    EXPECT_EQ(camera->worldToCameraMatrix(), Unshaken());
}

// Mend: the composition dereferenced a missing camera.
TEST_F(ShakeTest, ManagerWithoutCameraLogsAndStillEndsItsShakes) {
    WritePreset("CameraShakes/Short", R"({"MoveExtents": [1, 0, 0], "Duration": 0.5})");
    // This object gets no camera component, yet it still receives a manager.
    engine::GameObject::Create("Rig");
    CameraShakeManager* m = CameraShakeManager::GetInstance("Rig");
    ASSERT_NE(m, nullptr);
    m->Play("CameraShakes/Short");
    // Three frames compose without a camera and pass the 0.5 s length.
    Frames(3, 0.25);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "has no camera"));
    // One message for three frames: the missing camera is not logged on each of them.
    EXPECT_EQ(log.Count(engine::LogLevel::Error), 1u);
    EXPECT_TRUE(m->ActiveShakes().empty());
}

TEST_F(ShakeTest, LuaPlaysAndStopsThroughTheRegisteredClasses) {
    WritePreset("CameraShakes/Ground1", std::string(kSinConstant) + R"("MoveExtents": [1, 0, 0], "Duration": -1})");
    StartLua();
    // Run returns the Lua error text, so an empty string means that each assert in the chunk held.
    ASSERT_EQ(Run(R"(
        assert(CameraShake == nil)
        manager = CameraShakeManager.GetInstance("SceneCamera")
        shake = manager:Play("CameraShakes/Ground1")
        assert(shake ~= nil)
        assert(manager:Play("CameraShakes/Missing") == nil)
        assert(CameraShakeManager.GetInstance("Nobody") == nil)
    )"), "");
    // The same manager that the Lua global holds, so both sides see one list of shakes.
    CameraShakeManager* m = Manager();
    Frames(4, 0.25);
    ASSERT_EQ(m->ActiveShakes().size(), 1u);
    EXPECT_NE(camera->worldToCameraMatrix(), Unshaken());
    // The nil shake must be accepted just as a null pointer is from C++.
    ASSERT_EQ(Run("manager:Stop(shake, true); manager:Stop(nil, false)"), "");
    Frame(0.25);
    EXPECT_TRUE(m->ActiveShakes().empty());
    // Play and StopAll share a chunk with no frame between them, so the shake is stopped before it
    // was ever composed.
    ASSERT_EQ(Run(R"(shake = manager:Play("CameraShakes/Ground1"); manager:StopAll(true))"), "");
    Frame(0.25);
    EXPECT_TRUE(m->ActiveShakes().empty());
}

}  // namespace
}  // namespace battlefxtest
