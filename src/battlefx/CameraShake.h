#pragma once
// Preset camera shakes: a CameraShake on the root of a preset template describes one shake; the
// CameraShakeManager on a camera's object composes the running ones into the camera's
// world-to-camera matrix after every per-frame update, leaving the camera's transform alone.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/Camera.h"
#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/Object.h"

namespace battlefx {

class CameraShake : public engine::MonoBehaviour {
public:
    enum class ShakeType : int32_t { Constant = 0, EaseIn = 1, EaseOut = 2, EaseInOut = 3 };
    enum class NoiseType : int32_t { Perlin = 0, Sin = 1 };

    static constexpr float kSeedRange = 1000.0f;
    static constexpr float kTransitionDuration = 1.0f;

    ShakeType Shake = ShakeType::EaseOut;
    NoiseType Noise = NoiseType::Perlin;
    engine::Vector3 MoveExtents = engine::Vector3(0, 0, 0);
    engine::Vector3 RotateExtents = engine::Vector3(0, 0, 0);  // degrees
    float Speed = 0.0f;     // noise input per second
    float Duration = 0.0f;  // seconds; -1 loops until finished

    // Set when the component first runs.
    engine::Vector3 m_seed = engine::Vector3(0, 0, 0);
    float m_startTime = 0.0f;
    bool m_loop = false;

    // Turns a looping or long shake into a one-second fade from now; `immediate` makes that
    // fade already over, so the shake ends on the next composition.
    void Finish(bool immediate);
    engine::Matrix4x4 ComputeMatrix() const;
    bool IsDone() const;

    float GetT() const;
    engine::Vector3 AdjustExtents(const engine::Vector3& extents, ShakeType type) const;
    engine::Vector3 ApplyNoise(const engine::Vector3& n, const engine::Vector3& extents) const;
    static float ApplyEaseOutSin(float a, float b, float t);

    template <class V> static void Describe(V& v) {
        v.template Base<engine::MonoBehaviour>();
        v.Field("Shake", &CameraShake::Shake);
        v.Field("Noise", &CameraShake::Noise);
        v.Field("MoveExtents", &CameraShake::MoveExtents);
        v.Field("RotateExtents", &CameraShake::RotateExtents);
        v.Field("Speed", &CameraShake::Speed);
        v.Field("Duration", &CameraShake::Duration);
    }

protected:
    void Awake() override;
};

class CameraShakeManager : public engine::MonoBehaviour {
public:
    // The manager registered under `name` while it lives; else a new one added to the active
    // object of that name. None when no active object bears the name.
    static CameraShakeManager* GetInstance(const std::string& name);
    // Starts the preset whose template is at resource path `name`.
    CameraShake* Play(const std::string& name);
    void Stop(CameraShake* shake, bool immediate);
    void StopAll(bool immediate);

    engine::Camera* Camera() const { return GetComponent<engine::Camera>(); }
    const std::vector<engine::Handle<CameraShake>>& ActiveShakes() const { return m_activeShakes; }

    template <class V> static void Describe(V& v) {
        v.template Base<engine::MonoBehaviour>();
        v.StaticMethod("GetInstance", &CameraShakeManager::GetInstance);
        v.Method("Play", &CameraShakeManager::Play);
        v.Method("Stop", &CameraShakeManager::Stop);
        v.Method("StopAll", &CameraShakeManager::StopAll);
    }

protected:
    void LateUpdate() override;

private:
    // Never pruned: a name whose manager is gone is registered again on its next look-up.
    static std::map<std::string, engine::Handle<CameraShakeManager>> m_instanceDict;
    std::vector<engine::Handle<CameraShake>> m_activeShakes;  // in start order
    bool reportedNoCamera_ = false;
};

}  // namespace battlefx
