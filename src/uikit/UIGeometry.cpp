#include "uikit/UIGeometry.h"

#include <cstring>

namespace uikit {

static_assert(sizeof(engine::Vector3) == 3 * sizeof(float), "vertices are read as runs of floats");

void UIGeometry::ApplyTransform(const engine::Matrix4x4& widgetToPanel) {
    const size_t n = verts.size();
    rtpVerts.resize(n);  // the same size as the last time, mostly: nothing to clear then
    const engine::Vector3* src = verts.data();
    engine::Vector3* dst = rtpVerts.data();
    const engine::Matrix4x4 m = widgetToPanel;  // a copy the stores below cannot reach
    if (m.m01 == 0 && m.m02 == 0 && m.m10 == 0 && m.m12 == 0 && m.m20 == 0 && m.m21 == 0) {
        // Widgets are rarely rotated. Without rotation or skew, four vertices are twelve floats
        // that each take one product and one sum, which the compiler makes three vector steps.
        const float s[12] = {m.m00, m.m11, m.m22, m.m00, m.m11, m.m22, m.m00, m.m11, m.m22, m.m00, m.m11, m.m22};
        const float t[12] = {m.m03, m.m13, m.m23, m.m03, m.m13, m.m23, m.m03, m.m13, m.m23, m.m03, m.m13, m.m23};
        size_t i = 0;
        for (; i + 4 <= n; i += 4) {
            float f[12], g[12];
            std::memcpy(f, src + i, sizeof f);
#pragma GCC unroll 12
            for (int k = 0; k < 12; ++k) g[k] = f[k] * s[k] + t[k];
            std::memcpy(dst + i, g, sizeof g);
        }
        for (; i < n; ++i)
            dst[i] = engine::Vector3(m.m00 * src[i].x + m.m03, m.m11 * src[i].y + m.m13, m.m22 * src[i].z + m.m23);
        return;
    }
    for (size_t i = 0; i < n; ++i) dst[i] = m.MultiplyPoint3x4(src[i]);
}

}  // namespace uikit
