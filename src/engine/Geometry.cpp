/*
 * Answers containment, overlap, ray and distance queries on axis-aligned boxes, working from their
 * min and max corners. Touching faces count as inside or overlapping.
 */
#include "engine/Geometry.h"

#include <algorithm>

namespace engine {

bool Bounds::Contains(const Vector3& p) const {
    const Vector3 mn = min(), mx = max();
    return p.x >= mn.x && p.x <= mx.x && p.y >= mn.y && p.y <= mx.y && p.z >= mn.z && p.z <= mx.z;
}

bool Bounds::Intersects(const Bounds& b) const {
    const Vector3 mn = min(), mx = max(), bmn = b.min(), bmx = b.max();
    return mn.x <= bmx.x && mx.x >= bmn.x && mn.y <= bmx.y && mx.y >= bmn.y && mn.z <= bmx.z && mx.z >= bmn.z;
}

// Narrows the ray's interval [tmin, tmax] axis by axis; an empty one is a miss, leaving distance
// unset. For x from -1 to 1, origin -3 and direction 1 give 2 to 4, so distance is 2; direction 2
// would give 1.
bool Bounds::IntersectRay(const Ray& ray, float& distance) const {
    const Vector3 mn = min(), mx = max();
    float tmin = -Mathf::Infinity, tmax = Mathf::Infinity;
    for (int i = 0; i < 3; ++i) {
        const float o = ray.origin[i], d = ray.direction[i];
        // A parallel ray on a face would otherwise compute 0/0.
        if (d == 0.0f) {
            if (o < mn[i] || o > mx[i]) return false;
            continue;
        }
        float t1 = (mn[i] - o) / d, t2 = (mx[i] - o) / d;
        if (t1 > t2) std::swap(t1, t2);
        tmin = std::max(tmin, t1);
        tmax = std::min(tmax, t2);
        if (tmin > tmax) return false;
    }
    if (tmax < 0.0f) return false;
    // An origin inside the box yields zero.
    distance = std::max(tmin, 0.0f);
    return true;
}

Vector3 Bounds::ClosestPoint(const Vector3& p) const {
    const Vector3 mn = min(), mx = max();
    return Vector3(Mathf::Clamp(p.x, mn.x, mx.x), Mathf::Clamp(p.y, mn.y, mx.y), Mathf::Clamp(p.z, mn.z, mx.z));
}

float Bounds::SqrDistance(const Vector3& p) const { return (ClosestPoint(p) - p).sqrMagnitude(); }

}  // namespace engine
