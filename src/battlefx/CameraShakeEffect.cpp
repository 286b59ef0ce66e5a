#include "battlefx/CameraShakeEffect.h"

#include <cmath>

#include "engine/Debug.h"
#include "engine/Mathf.h"
#include "engine/Random.h"
#include "engine/Time.h"
#include "engine/Transform.h"

namespace battlefx {

using engine::Random;
using engine::Vector3;

namespace {

constexpr float kEaseBack = 0.05f;  // share of the way back per frame, not per second

// Uniform within -k|a| .. k|a| on each axis.
Vector3 Jitter(const Vector3& amplitude, float k) {
    auto one = [k](float a) {
        float r = k * std::fabs(a);
        return Random::Range(-r, r);
    };
    return Vector3(one(amplitude.x), one(amplitude.y), one(amplitude.z));
}

// A random share of each axis of the displacement.
Vector3 Pull(const Vector3& displacement) {
    return Vector3(Random::Range(0.0f, displacement.x), Random::Range(0.0f, displacement.y),
                   Random::Range(0.0f, displacement.z));
}

template <class T> T* GetOrAdd(engine::GameObject* target, const char* who) {
    if (!engine::Object::Alive(target)) {
        engine::Debug::LogError(std::string(who) + ".DoShake: no target object");
        return nullptr;
    }
    T* effect = target->GetComponent<T>();
    return effect ? effect : target->AddComponent<T>();
}

}  // namespace

// CameraShakeEffect

void CameraShakeEffect::Awake() { origPos = transform()->localPosition(); }

CameraShakeEffect* CameraShakeEffect::DoShake(engine::GameObject* target, float x, float y, float z, float t) {
    auto* effect = GetOrAdd<CameraShakeEffect>(target, "CameraShakeEffect");
    if (effect) effect->Shake(x, y, z, t);
    return effect;
}

void CameraShakeEffect::Shake(float x, float y, float z, float t) {
    shakeDir = Vector3(x, y, z);
    currentTime = totalTime = t;
    SetEnabled(true);
}

void CameraShakeEffect::Stop() { currentTime = totalTime = 0.0f; }

void CameraShakeEffect::UpdateShake() {
    engine::Transform* tr = transform();
    Vector3 pos = tr->localPosition();
    if (currentTime > 0.0f && totalTime > 0.0f) {
        Vector3 jitter = Jitter(shakeDir, currentTime / totalTime);
        Vector3 pull = Pull(pos - origPos);
        tr->SetLocalPosition(pos + jitter - pull);
        currentTime -= engine::Time::deltaTime();
        return;
    }
    Vector3 p = Vector3::Lerp(pos, origPos, kEaseBack);
    if (Vector3::Distance(p, origPos) <= 0.01f) {
        tr->SetLocalPosition(origPos);
        currentTime = totalTime = 0.0f;
        SetEnabled(false);
    } else {
        tr->SetLocalPosition(p);
    }
}

// CameraShakeRotEffect

float CameraShakeRotEffect::WrapAngle(float angle) {
    // Stepping by 360 never ends on an infinite angle, nor on one so large that 360 is below
    // its precision; those are reduced exactly first (or, when not finite, left as they are).
    if (!std::isfinite(angle)) return angle;
    if (std::fabs(angle) > 720.0f) angle = std::fmod(angle, 360.0f);
    while (angle > 180.0f) angle -= 360.0f;
    while (angle < -180.0f) angle += 360.0f;
    return angle;
}

Vector3 CameraShakeRotEffect::WrapAngles(const Vector3& a) {
    return Vector3(WrapAngle(a.x), WrapAngle(a.y), WrapAngle(a.z));
}

void CameraShakeRotEffect::Awake() { origRot = WrapAngles(transform()->localEulerAngles()); }

CameraShakeRotEffect* CameraShakeRotEffect::DoShake(engine::GameObject* target, float x, float y, float z, float t) {
    auto* effect = GetOrAdd<CameraShakeRotEffect>(target, "CameraShakeRotEffect");
    if (effect) effect->Shake(x, y, z, t);
    return effect;
}

void CameraShakeRotEffect::Shake(float x, float y, float z, float t) {
    shakeRot = Vector3(x, y, z);
    currentTime = totalTime = t;
    SetEnabled(true);
}

void CameraShakeRotEffect::Stop() { currentTime = totalTime = 0.0f; }

void CameraShakeRotEffect::UpdateShake() {
    engine::Transform* tr = transform();
    const Vector3 euler = tr->localEulerAngles();
    const Vector3 wrapped = WrapAngles(euler);
    if (currentTime > 0.0f && totalTime > 0.0f) {
        Vector3 jitter = Jitter(shakeRot, currentTime / totalTime);
        Vector3 pull = Pull(wrapped - origRot);
        // Added to the unwrapped angles; the pull is measured on the wrapped ones.
        tr->SetLocalEulerAngles(euler + jitter - pull);
        currentTime -= engine::Time::deltaTime();
        return;
    }
    // Component by component, not the shortest way round.
    Vector3 p = Vector3::Lerp(wrapped, origRot, kEaseBack);
    if (Vector3::Distance(p, origRot) <= 0.1f) {
        tr->SetLocalEulerAngles(origRot);
        currentTime = totalTime = 0.0f;
        SetEnabled(false);
    } else {
        tr->SetLocalEulerAngles(p);
    }
}

}  // namespace battlefx
