#pragma once
// A widget's filled geometry: vertices, uvs and colours in the widget's own space, four per
// quad, each quad drawn as the triangles (1, 2, 3) and (3, 4, 1); and the vertices in its
// panel's space, which the panel's draw calls are made of.
#include <vector>

#include "engine/Math.h"
#include "engine/Matrix4x4.h"

namespace uikit {

struct UIGeometry {
    std::vector<engine::Vector3> verts;
    std::vector<engine::Vector2> uvs;
    std::vector<engine::Color> cols;
    // `verts` in the panel's space, as of the last ApplyTransform.
    std::vector<engine::Vector3> rtpVerts;

    // Keeps the capacity: a refill of the same size allocates nothing.
    void Clear() {
        verts.clear();
        uvs.clear();
        cols.clear();
    }
    bool hasVertices() const { return !verts.empty(); }
    // The vertices into the panel's space through the widget-to-panel matrix.
    void ApplyTransform(const engine::Matrix4x4& widgetToPanel);
};

// Appends quads to the three lists of a fill. Quads are gathered in a small buffer of its own
// and appended a batch at a time: within the lists' capacity (kept from the last fill) that is
// one copy per list, where pushing each entry would check and move the end of its list twelve
// times per quad, and growing the lists first would clear every entry before it is written.
class QuadWriter {
public:
    QuadWriter(std::vector<engine::Vector3>& verts, std::vector<engine::Vector2>& uvs, std::vector<engine::Color>& cols)
        : verts_(verts), uvs_(uvs), cols_(cols) {}
    ~QuadWriter() { Flush(); }
    QuadWriter(const QuadWriter&) = delete;
    QuadWriter& operator=(const QuadWriter&) = delete;

    void Add(const engine::Vector2& p0, const engine::Vector2& p1, const engine::Vector2& p2, const engine::Vector2& p3,
             const engine::Vector2& t0, const engine::Vector2& t1, const engine::Vector2& t2, const engine::Vector2& t3,
             const engine::Color& c) {
        if (n_ == kQuads * 4) Flush();
        engine::Vector3* v = b_.v + n_;
        v[0] = engine::Vector3(p0.x, p0.y, 0.0f);
        v[1] = engine::Vector3(p1.x, p1.y, 0.0f);
        v[2] = engine::Vector3(p2.x, p2.y, 0.0f);
        v[3] = engine::Vector3(p3.x, p3.y, 0.0f);
        engine::Vector2* t = b_.u + n_;
        t[0] = t0, t[1] = t1, t[2] = t2, t[3] = t3;
        // Each from the argument: a chain of assignments would read back what was just stored
        // in halves, which the processor cannot forward.
        const engine::Color col = c;
        engine::Color* k = b_.c + n_;
        k[0] = col;
        k[1] = col;
        k[2] = col;
        k[3] = col;
        n_ += 4;
    }
    void Flush() {
        verts_.insert(verts_.end(), b_.v, b_.v + n_);
        uvs_.insert(uvs_.end(), b_.u, b_.u + n_);
        cols_.insert(cols_.end(), b_.c, b_.c + n_);
        n_ = 0;
    }

private:
    static constexpr size_t kQuads = 16;  // a nine-sliced sprite or a short label in one batch
    std::vector<engine::Vector3>& verts_;
    std::vector<engine::Vector2>& uvs_;
    std::vector<engine::Color>& cols_;
    size_t n_ = 0;
    struct Batch {
        engine::Vector3 v[kQuads * 4];
        engine::Vector2 u[kQuads * 4];
        engine::Color c[kQuads * 4];
    };
    // In a union so that it is not cleared when a writer is made: an entry is always written
    // before it is copied out.
    union {
        Batch b_;
    };
};

}  // namespace uikit
