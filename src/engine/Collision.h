#pragma once
// Records of a contact, as collision callbacks would receive them. Nothing here simulates
// contacts; the records exist so that code and scripts that take them can be given one.
#include "engine/Collider.h"

namespace engine {

struct Collision {
    Handle<Collider> colliderHandle;
    Vector3 relativeVelocity;
    Vector3 impulse;

    Collider* collider() const { return colliderHandle.Get(); }
    Transform* transform() const {
        Collider* c = collider();
        return c ? c->transform() : nullptr;
    }
    GameObject* gameObject() const {
        Collider* c = collider();
        return c ? c->gameObject() : nullptr;
    }

    template <class V> static void Describe(V& v) {
        v.template Constructor<>();
        v.Field("relativeVelocity", &Collision::relativeVelocity);
        v.Field("impulse", &Collision::impulse);
        v.Property("collider", &Collision::collider, nullptr);
        v.Property("transform", &Collision::transform, nullptr);
        v.Property("gameObject", &Collision::gameObject, nullptr);
    }
};

// The effects package's record of where one of its effects met a collider.
struct EffectCollisionInfo {
    Vector3 point;
    Vector3 normal;
    Handle<GameObject> hitObject;

    GameObject* gameObject() const { return hitObject.Get(); }

    template <class V> static void Describe(V& v) {
        v.template Constructor<>();
        v.Field("point", &EffectCollisionInfo::point);
        v.Field("normal", &EffectCollisionInfo::normal);
        v.Property("gameObject", &EffectCollisionInfo::gameObject, nullptr);
    }
};

}  // namespace engine
