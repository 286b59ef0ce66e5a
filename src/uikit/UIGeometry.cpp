#include "uikit/UIGeometry.h"

#include <cstring>

namespace uikit {

static_assert(sizeof(engine::Vector3) == 3 * sizeof(float), "vertices are read as runs of floats");

void UIGeometry::ApplyTransform(const engine::Matrix4x4& widgetToPanel) {
    const size_t n = verts.size();
    rtpVerts.clear();
    engine::Vector3* dst = rtpVerts.extend(n);
    const engine::Vector3* src = verts.data();
    const engine::Matrix4x4 m = widgetToPanel;  // a copy the stores below cannot reach
    if (m.m01 == 0 && m.m02 == 0 && m.m10 == 0 && m.m12 == 0 && m.m20 == 0 && m.m21 == 0) {
        // Widgets are rarely rotated. Without rotation or skew, four vertices are twelve floats
        // that each take one product and one sum: three steps of four floats.
        using F4 = float __attribute__((vector_size(16)));
        const F4 s0 = {m.m00, m.m11, m.m22, m.m00}, s1 = {m.m11, m.m22, m.m00, m.m11}, s2 = {m.m22, m.m00, m.m11, m.m22};
        const F4 t0 = {m.m03, m.m13, m.m23, m.m03}, t1 = {m.m13, m.m23, m.m03, m.m13}, t2 = {m.m23, m.m03, m.m13, m.m23};
        size_t i = 0;
        for (; i + 4 <= n; i += 4) {
            F4 a, b, c;
            std::memcpy(&a, src + i, sizeof a);
            std::memcpy(&b, reinterpret_cast<const char*>(src + i) + 16, sizeof b);
            std::memcpy(&c, reinterpret_cast<const char*>(src + i) + 32, sizeof c);
            a = a * s0 + t0;
            b = b * s1 + t1;
            c = c * s2 + t2;
            std::memcpy(static_cast<void*>(dst + i), &a, sizeof a);
            std::memcpy(reinterpret_cast<char*>(dst + i) + 16, &b, sizeof b);
            std::memcpy(reinterpret_cast<char*>(dst + i) + 32, &c, sizeof c);
        }
        for (; i < n; ++i)
            dst[i] = engine::Vector3(m.m00 * src[i].x + m.m03, m.m11 * src[i].y + m.m13, m.m22 * src[i].z + m.m23);
        return;
    }
    for (size_t i = 0; i < n; ++i) dst[i] = m.MultiplyPoint3x4(src[i]);
}

}  // namespace uikit
