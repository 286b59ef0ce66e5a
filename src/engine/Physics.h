#pragma once
// Ray casts against the colliders of the scene.
#include <vector>

#include "engine/Collider.h"

namespace engine {

class Physics {
public:
    static constexpr int IgnoreRaycastLayer = 1 << 2;
    static constexpr int DefaultRaycastLayers = ~IgnoreRaycastLayer;
    static constexpr int AllLayers = ~0;

    // The nearest hit of an enabled collider on an active object whose layer is in layerMask.
    // A zero, non-finite or negative-length cast finds nothing.
    static bool Raycast(const Ray& ray, RaycastHit& hit, float maxDistance = Mathf::Infinity,
                        int layerMask = DefaultRaycastLayers);
    static bool Raycast(const Ray& ray, float maxDistance = Mathf::Infinity, int layerMask = DefaultRaycastLayers) {
        RaycastHit hit;
        return Raycast(ray, hit, maxDistance, layerMask);
    }
    static bool Raycast(const Vector3& origin, const Vector3& direction, RaycastHit& hit,
                        float maxDistance = Mathf::Infinity, int layerMask = DefaultRaycastLayers) {
        return Raycast(Ray(origin, direction), hit, maxDistance, layerMask);
    }
    // Every hit, nearest first.
    static std::vector<RaycastHit> RaycastAll(const Ray& ray, float maxDistance = Mathf::Infinity,
                                              int layerMask = DefaultRaycastLayers);

    // The hit comes back to Lua as a further result; a call without it gets the same overloads.
    template <class V> static void Describe(V& v) {
        v.StaticProperty("IgnoreRaycastLayer", +[] { return IgnoreRaycastLayer; }, nullptr);
        v.StaticProperty("DefaultRaycastLayers", +[] { return DefaultRaycastLayers; }, nullptr);
        v.StaticProperty("AllLayers", +[] { return AllLayers; }, nullptr);
        v.StaticMethod("Raycast", +[](const Ray& r, RaycastHit& h) { return Raycast(r, h); });
        v.StaticMethod("Raycast", +[](const Ray& r, RaycastHit& h, float d) { return Raycast(r, h, d); });
        v.StaticMethod("Raycast", +[](const Ray& r, RaycastHit& h, float d, int mask) { return Raycast(r, h, d, mask); });
        v.StaticMethod("Raycast", +[](const Vector3& o, const Vector3& dir, RaycastHit& h) { return Raycast(o, dir, h); });
        v.StaticMethod("Raycast", +[](const Vector3& o, const Vector3& dir, RaycastHit& h, float d) {
            return Raycast(o, dir, h, d);
        });
        v.StaticMethod("Raycast", +[](const Vector3& o, const Vector3& dir, RaycastHit& h, float d, int mask) {
            return Raycast(o, dir, h, d, mask);
        });
        v.StaticMethod("RaycastAll", +[](const Ray& r) { return RaycastAll(r); });
        v.StaticMethod("RaycastAll", +[](const Ray& r, float d) { return RaycastAll(r, d); });
        v.StaticMethod("RaycastAll", +[](const Ray& r, float d, int mask) { return RaycastAll(r, d, mask); });
    }
};

}  // namespace engine
