/*
 * Casts rays against a shared list that colliders join on construction and leave on destruction.
 * RaycastAll filters the list by state and layer, asks each remaining collider for its own hit,
 * and sorts the hits by distance; Raycast takes the first. A box does its test in local space,
 * where it is axis-aligned, then converts the normal back to world space. The list has no lock, so
 * creation, destruction and queries must not overlap across threads.
 */
#include "engine/Physics.h"

#include <algorithm>
#include <cmath>

#include "engine/Transform.h"

namespace engine {
namespace {

// A function-local static is built on first use, so a collider constructed during static
// initialization still finds the list ready.
std::vector<Collider*>& Colliders() {
    static std::vector<Collider*> all;
    return all;
}

// A maxDistance of 0 or infinity is accepted.
bool CastIsValid(const Ray& ray, float maxDistance) {
    const Vector3& o = ray.origin;
    const Vector3& d = ray.direction;
    if (!(maxDistance >= 0.0f)) return false;  // NaN too
    if (!std::isfinite(o.x) || !std::isfinite(o.y) || !std::isfinite(o.z)) return false;
    if (!std::isfinite(d.x) || !std::isfinite(d.y) || !std::isfinite(d.z)) return false;
    return d.sqrMagnitude() > 0.0f;
}

// Entry of origin + t * dir into the box [mn, mx], for t in [0, maxT]; axis is the face
// entered (0..2) and sign its outward side. An origin inside the box is no entry.
bool EnterBox(const Vector3& origin, const Vector3& dir, const Vector3& mn, const Vector3& mx, float maxT,
              float& tEnter, int& axis, float& sign) {
    // t0 is the latest entry and t1 the earliest exit over the three pairs of faces; the ray meets
    // the box only while t0 <= t1. From x = -5 along +x into [-1, 1], a is 4 and b is 6, so entry
    // is at 4 with axis 0 and sign -1.
    float t0 = -Mathf::Infinity, t1 = Mathf::Infinity;
    axis = -1;
    for (int i = 0; i < 3; ++i) {
        // A ray parallel to these faces never crosses them, and dividing by 0 could give NaN. It
        // can only hit if its origin lies between them, borders included.
        if (dir[i] == 0.0f) {
            if (origin[i] < mn[i] || origin[i] > mx[i]) return false;
            continue;
        }
        float a = (mn[i] - origin[i]) / dir[i];
        float b = (mx[i] - origin[i]) / dir[i];
        float s = -1.0f;
        // Travelling in the negative direction, the ray meets the maximum face first, whose
        // outward side is positive.
        if (a > b) std::swap(a, b), s = 1.0f;
        if (a > t0) t0 = a, axis = i, sign = s;
        t1 = std::min(t1, b);
        if (t0 > t1) return false;
    }
    // A negative t0 means the box is behind the origin or contains it.
    if (axis < 0 || t0 < 0.0f || t0 > maxT) return false;
    tEnter = t0;
    return true;
}

}  // namespace

Transform* RaycastHit::transform() const {
    Collider* c = collider();
    return c ? c->transform() : nullptr;
}

GameObject* RaycastHit::gameObject() const {
    Collider* c = collider();
    return c ? c->gameObject() : nullptr;
}

Collider::Collider() { Colliders().push_back(this); }

Collider::~Collider() {
    auto& all = Colliders();
    // std::remove keeps the order of the rest, so the list stays in construction order.
    all.erase(std::remove(all.begin(), all.end(), this), all.end());
}

const std::vector<Collider*>& Collider::All() { return Colliders(); }

Bounds Collider::bounds() const {
    const Transform* t = transform();
    return Bounds(t ? t->position() : Vector3::zero, Vector3::zero);
}

bool Collider::Raycast(const Ray&, RaycastHit&, float) const { return false; }

bool Collider::IsQueryable() const {
    return IsAlive() && enabled && gameObject() && gameObject()->IsAlive() && !gameObject()->IsTemplate() &&
           gameObject()->activeInHierarchy();
}

Bounds BoxCollider::bounds() const {
    const Transform* t = transform();
    if (!t) return Bounds(center, size);
    const Matrix4x4 m = t->localToWorldMatrix();
    const Vector3 e = size * 0.5f;
    Bounds world(m.MultiplyPoint3x4(center), Vector3::zero);
    // The bits of i pick the corner: 5 is binary 101, giving +x, -y, +z. All eight are needed
    // because rotation can make any of them the extreme.
    for (int i = 0; i < 8; ++i)
        world.Encapsulate(m.MultiplyPoint3x4(
            center + Vector3(i & 1 ? e.x : -e.x, i & 2 ? e.y : -e.y, i & 4 ? e.z : -e.z)));
    return world;
}

bool BoxCollider::Raycast(const Ray& cast, RaycastHit& hit, float maxDistance) const {
    const Transform* t = transform();
    const Ray ray(cast.origin, cast.direction);  // scripts may set an unnormalized direction
    if (!t || !CastIsValid(ray, maxDistance)) return false;
    const Matrix4x4 toWorld = t->localToWorldMatrix();
    if (toWorld.determinant() == 0.0f) return false;  // a box scaled flat has no inside to enter
    const Matrix4x4 toLocal = toWorld.inverse();
    // The map is affine, so a step of t along the local direction is t world units along the ray.
    const Vector3 o = toLocal.MultiplyPoint3x4(ray.origin);
    // Left unnormalized on purpose. For a unit box scaled by 2 and a ray starting 5 units from its
    // centre, the local origin is 2.5 away and d has length 0.5, so tEnter is (2.5 - 0.5) / 0.5 =
    // 4, the world distance.
    const Vector3 d = toLocal.MultiplyVector(ray.direction);
    // A negative size would otherwise swap the minimum and maximum corners.
    const Vector3 half = Vector3(std::fabs(size.x), std::fabs(size.y), std::fabs(size.z)) * 0.5f;
    float tEnter = 0, sign = 1;
    int axis = 0;
    if (!EnterBox(o, d, center - half, center + half, maxDistance, tEnter, axis, sign)) return false;
    Vector3 localNormal;
    localNormal[axis] = sign;
    // Normals go through the inverse transpose, so they stay perpendicular under scaling.
    const Matrix4x4 normalMatrix = toLocal.transpose();
    hit.point = ray.GetPoint(tEnter);
    // Scaling changes the length of the normal, so it is normalized again.
    hit.normal = normalMatrix.MultiplyVector(localNormal).normalized();
    hit.distance = tEnter;
    hit.colliderHandle = Handle<Collider>(const_cast<BoxCollider*>(this));
    return true;
}

// On a miss, hit is left unchanged.
bool Physics::Raycast(const Ray& ray, RaycastHit& hit, float maxDistance, int layerMask) {
    auto all = RaycastAll(ray, maxDistance, layerMask);
    if (all.empty()) return false;
    hit = all.front();
    return true;
}

std::vector<RaycastHit> Physics::RaycastAll(const Ray& ray, float maxDistance, int layerMask) {
    std::vector<RaycastHit> hits;
    if (!CastIsValid(Ray(ray.origin, ray.direction), maxDistance)) return hits;
    for (Collider* c : Colliders()) {
        if (!c->IsQueryable()) continue;
        const int layer = c->gameObject()->layer;
        // The range check comes before the shift, which is undefined for a negative or too large
        // count. Layer 2 tests bit value 4, the one DefaultRaycastLayers clears.
        if (layer < 0 || layer > 31 || !(layerMask & (1 << layer))) continue;
        RaycastHit h;
        if (c->Raycast(ray, h, maxDistance)) hits.push_back(h);
    }
    // A stable sort keeps hits at equal distance in construction order, so Raycast picks the same
    // one each time.
    std::stable_sort(hits.begin(), hits.end(), [](const auto& a, const auto& b) { return a.distance < b.distance; });
    return hits;
}

}  // namespace engine
