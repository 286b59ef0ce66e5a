#pragma once
// Colliders: the shapes that ray casts find. There is no simulation; nothing moves or collides.
#include <vector>

#include "engine/Component.h"
#include "engine/Math.h"

namespace engine {

class Collider;

// What a ray cast found. Holds the collider by checked handle, so a hit kept past the
// collider's destruction reads as none.
struct RaycastHit {
    Vector3 point;
    Vector3 normal;
    float distance = 0;
    Handle<Collider> colliderHandle;

    Collider* collider() const { return colliderHandle.Get(); }
    Transform* transform() const;
    GameObject* gameObject() const;

    template <class V> static void Describe(V& v) {
        v.template Constructor<>();
        v.Field("point", &RaycastHit::point);
        v.Field("normal", &RaycastHit::normal);
        v.Field("distance", &RaycastHit::distance);
        v.Property("collider", &RaycastHit::collider, nullptr);
        v.Property("transform", &RaycastHit::transform, nullptr);
        v.Property("gameObject", &RaycastHit::gameObject, nullptr);
    }
};

class Collider : public Component {
public:
    Collider();
    ~Collider() override;

    // The world-space box around the shape.
    virtual Bounds bounds() const;
    // The nearest entry of the ray into the shape within maxDistance. A ray that starts inside
    // the shape does not hit it.
    virtual bool Raycast(const Ray& ray, RaycastHit& hit, float maxDistance) const;
    // Enabled on an active, live object: what ray casts consider.
    bool IsQueryable() const;

    bool enabled = true;
    bool isTrigger = false;

    // Every collider that exists, in creation order.
    static const std::vector<Collider*>& All();

    template <class V> static void Describe(V& v) {
        v.template Base<Component>();
        v.Field("enabled", &Collider::enabled);
        v.Field("isTrigger", &Collider::isTrigger);
        v.Property("bounds", &Collider::bounds, nullptr);
        v.Method("Raycast", &Collider::Raycast);
    }
};

// A box in the object's own space, carried by its transform (rotation and scale included).
class BoxCollider : public Collider {
public:
    Bounds bounds() const override;
    bool Raycast(const Ray& ray, RaycastHit& hit, float maxDistance) const override;

    Vector3 center = Vector3::zero;
    Vector3 size = Vector3::one;

    template <class V> static void Describe(V& v) {
        v.template Base<Collider>();
        v.Field("center", &BoxCollider::center);
        v.Field("size", &BoxCollider::size);
    }
};

}  // namespace engine
