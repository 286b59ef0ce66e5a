#include "battlefx/CameraShake.h"

#include <cmath>

#include "engine/Debug.h"
#include "engine/GameObject.h"
#include "engine/Mathf.h"
#include "engine/Random.h"
#include "engine/Resources.h"
#include "engine/Templates.h"
#include "engine/Time.h"
#include "engine/Transform.h"

namespace battlefx {

using engine::Matrix4x4;
using engine::Vector3;

namespace {
// Single precision, as the ease has always used.
constexpr float kHalfPi = 1.5707964f;
}  // namespace

// CameraShake

void CameraShake::Awake() {
    m_startTime = engine::Time::time();
    m_seed = Vector3(engine::Random::Range(0.0f, kSeedRange), engine::Random::Range(0.0f, kSeedRange),
                     engine::Random::Range(0.0f, kSeedRange));
    m_loop = Duration == -1.0f;
    // A looping shake's progress clock covers one second.
    if (m_loop) Duration = 1.0f;
}

float CameraShake::ApplyEaseOutSin(float a, float b, float t) { return a + (b - a) * std::sin(t * kHalfPi); }

float CameraShake::GetT() const {
    // A shake without a positive length is over at once, rather than dividing by zero (a NaN
    // matrix on its first frame) or by a negative length (a progress stuck at 0, never done).
    if (!(Duration > 0.0f)) return 1.0f;
    float x = engine::Mathf::Clamp((engine::Time::time() - m_startTime) / Duration, 0.0f, 1.0f);
    return ApplyEaseOutSin(0.0f, 1.0f, x);
}

bool CameraShake::IsDone() const { return !m_loop && GetT() >= 1.0f; }

Vector3 CameraShake::AdjustExtents(const Vector3& extents, ShakeType type) const {
    const float p = GetT();
    switch (type) {
        case ShakeType::EaseIn: return extents * p;
        case ShakeType::EaseOut: return extents * (1.0f - p);
        case ShakeType::EaseInOut: return p < 0.5f ? extents * p : extents * (1.0f - p);
        default: return extents;
    }
}

Vector3 CameraShake::ApplyNoise(const Vector3& n, const Vector3& e) const {
    if (Noise == NoiseType::Sin) return Vector3(e.x * std::sin(n.x), e.y * std::sin(n.y), e.z * std::sin(n.z));
    auto perlin = [](float v) { return 2.0f * (engine::Mathf::PerlinNoise(v, v) - 0.5f); };
    return Vector3(e.x * perlin(n.x), e.y * perlin(n.y), e.z * perlin(n.z));
}

Matrix4x4 CameraShake::ComputeMatrix() const {
    const float t = engine::Time::time();
    // One time, three seeds: position and rotation share the input and so move together.
    const Vector3 n(Speed * (t + m_seed.x), Speed * (t + m_seed.y), Speed * (t + m_seed.z));
    Vector3 offset = Vector3::zero;
    if (MoveExtents != Vector3::zero) offset = ApplyNoise(n, AdjustExtents(MoveExtents, Shake));
    engine::Quaternion rot = engine::Quaternion::identity;
    if (RotateExtents != Vector3::zero)
        rot = engine::Quaternion::Euler(ApplyNoise(n, AdjustExtents(RotateExtents, Shake)));
    return Matrix4x4::TRS(offset, rot, Vector3::one);
}

void CameraShake::Finish(bool immediate) {
    // A non-looping shake of a second or less runs its course.
    if (!m_loop && !(Duration > kTransitionDuration)) return;
    m_loop = false;
    Shake = ShakeType::EaseOut;
    Duration = 1.0f;
    m_startTime = engine::Time::time() - (immediate ? 1.0f : 0.0f);
}

// CameraShakeManager

std::map<std::string, engine::Handle<CameraShakeManager>> CameraShakeManager::m_instanceDict;

CameraShakeManager* CameraShakeManager::GetInstance(const std::string& name) {
    auto it = m_instanceDict.find(name);
    if (it != m_instanceDict.end())
        if (CameraShakeManager* m = it->second.Get()) return m;
    engine::GameObject* go = engine::GameObject::Find(name);
    if (!go) return nullptr;
    // Deliberately a new manager, even where the object already carries one.
    auto* m = go->AddComponent<CameraShakeManager>();
    m_instanceDict[name] = m;
    return m;
}

CameraShake* CameraShakeManager::Play(const std::string& name) {
    engine::GameObject* preset = engine::Resources::LoadTemplate(name);
    if (!preset) {
        engine::Debug::LogWarning("CameraShakeManager: no shake preset at \"" + name + "\"");
        return nullptr;
    }
    engine::GameObject* go = engine::Templates::Instantiate(preset, transform(), false);
    auto* shake = go->GetComponent<CameraShake>();
    if (!shake) {
        engine::Debug::LogWarning("CameraShakeManager: the preset \"" + name + "\" has no CameraShake");
        return nullptr;
    }
    m_activeShakes.push_back(shake);
    return shake;
}

void CameraShakeManager::Stop(CameraShake* shake, bool immediate) {
    if (engine::Object::Alive(shake)) shake->Finish(immediate);
}

void CameraShakeManager::StopAll(bool immediate) {
    for (auto& h : std::vector<engine::Handle<CameraShake>>(m_activeShakes)) Stop(h.Get(), immediate);
}

void CameraShakeManager::LateUpdate() {
    engine::Camera* cam = Camera();
    if (!cam && !reportedNoCamera_) {
        engine::Debug::LogError("CameraShakeManager on \"" + gameObject()->GetName() + "\": the object has no camera");
        reportedNoCamera_ = true;
    }
    Matrix4x4 acc = Matrix4x4::identity;
    // A snapshot, last started first, so that removing an ended shake does not disturb the walk.
    const std::vector<engine::Handle<CameraShake>> snapshot(m_activeShakes.rbegin(), m_activeShakes.rend());
    for (const auto& h : snapshot) {
        CameraShake* shake = h.Get();
        // A shake still contributes on the frame it ends.
        if (shake) acc = acc * shake->ComputeMatrix();
        if (shake && !(!shake->m_loop && shake->GetT() >= 1.0f)) continue;
        // Ended, or its preset object was destroyed from outside.
        std::erase(m_activeShakes, h);
        if (shake) engine::Object::Destroy(shake->gameObject());
        if (cam) cam->ResetWorldToCameraMatrix();
    }
    acc = acc * Matrix4x4::Scale(Vector3(1, 1, -1));
    if (!m_activeShakes.empty() && cam) cam->SetWorldToCameraMatrix(acc * transform()->worldToLocalMatrix());
}

}  // namespace battlefx
