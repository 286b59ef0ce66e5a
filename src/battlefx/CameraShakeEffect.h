/*
 * Two components share one scheme, one for local position and one for local Euler angles. DoShake
 * finds or adds the component, Shake loads the amplitude and countdown and enables it, and
 * LateUpdate then steps it each frame until it is back at rest and disables itself.
 */
#pragma once
// Direct jitter of a transform: a random offset whose amplitude falls linearly to zero over the
// given time, then an ease back (5 % per frame) to where the transform rested when the
// component was created.
#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Math.h"
#include "engine/Reflection.h"

namespace battlefx {

class CameraShakeEffect : public engine::MonoBehaviour {
public:
    // Taken once in Awake and kept by later Shake calls, so an object moved since then is still
    // drawn back here.
    engine::Vector3 origPos = engine::Vector3(0, 0, 0);
    engine::Vector3 shakeDir = engine::Vector3(0, 0, 0);
    // Counts down from totalTime, and their ratio scales the jitter: with 0.5 of 2 seconds left, a
    // shakeDir.x of 4 gives at most 1 either way.
    float currentTime = 0.0f;
    float totalTime = 0.0f;

    // The object's effect (added when missing), shaking.
    static CameraShakeEffect* DoShake(engine::GameObject* target, float x, float y, float z, float t);
    void Shake(float x, float y, float z, float t);
    // Zeroes the timers but leaves the component enabled, since the ease back still has to run.
    void Stop();
    // One unit away from rest, the ease takes about 90 frames to come within 0.01, where it snaps
    // to origPos.
    void UpdateShake();

    template <class V> static void Describe(V& v) {
        v.template Base<engine::MonoBehaviour>();
        engine::EditorField(v, "origPos", &CameraShakeEffect::origPos);
        engine::EditorField(v, "shakeDir", &CameraShakeEffect::shakeDir);
        engine::EditorField(v, "currentTime", &CameraShakeEffect::currentTime);
        engine::EditorField(v, "totalTime", &CameraShakeEffect::totalTime);
        v.StaticMethod("DoShake", &CameraShakeEffect::DoShake);
        v.Method("Shake", &CameraShakeEffect::Shake);
        v.Method("Stop", &CameraShakeEffect::Stop);
        v.Method("UpdateShake", &CameraShakeEffect::UpdateShake);
    }

protected:
    void Awake() override;
    // Calling UpdateShake by hand as well would take deltaTime off the countdown twice in a frame.
    void LateUpdate() override { UpdateShake(); }
};

class CameraShakeRotEffect : public engine::MonoBehaviour {
public:
    engine::Vector3 origRot = engine::Vector3(0, 0, 0);   // wrapped to -180..180
    engine::Vector3 shakeRot = engine::Vector3(0, 0, 0);  // degrees
    float currentTime = 0.0f;
    float totalTime = 0.0f;

    static CameraShakeRotEffect* DoShake(engine::GameObject* target, float x, float y, float z, float t);
    void Shake(float x, float y, float z, float t);
    void Stop();
    void UpdateShake();

    // 350 becomes -10, so a small turn below zero measures as small against origRot. Both 180 and
    // -180 stay as they are.
    static float WrapAngle(float angle);
    static engine::Vector3 WrapAngles(const engine::Vector3& angles);

    template <class V> static void Describe(V& v) {
        v.template Base<engine::MonoBehaviour>();
        engine::EditorField(v, "origRot", &CameraShakeRotEffect::origRot);
        engine::EditorField(v, "shakeRot", &CameraShakeRotEffect::shakeRot);
        engine::EditorField(v, "currentTime", &CameraShakeRotEffect::currentTime);
        engine::EditorField(v, "totalTime", &CameraShakeRotEffect::totalTime);
        v.StaticMethod("DoShake", &CameraShakeRotEffect::DoShake);
        v.Method("Shake", &CameraShakeRotEffect::Shake);
        v.Method("Stop", &CameraShakeRotEffect::Stop);
        v.Method("UpdateShake", &CameraShakeRotEffect::UpdateShake);
    }

protected:
    void Awake() override;
    void LateUpdate() override { UpdateShake(); }
};

}  // namespace battlefx
