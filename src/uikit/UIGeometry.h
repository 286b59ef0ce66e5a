#pragma once
// A widget's filled geometry: vertices, uvs and colours in the widget's own space, four per
// quad; each quad is drawn as the triangles (1, 2, 3) and (3, 4, 1).
#include <vector>

#include "engine/Math.h"

namespace uikit {

struct UIGeometry {
    std::vector<engine::Vector3> verts;
    std::vector<engine::Vector2> uvs;
    std::vector<engine::Color> cols;

    // Keeps the capacity: a refill of the same size allocates nothing.
    void Clear() {
        verts.clear();
        uvs.clear();
        cols.clear();
    }
    bool hasVertices() const { return !verts.empty(); }
};

}  // namespace uikit
