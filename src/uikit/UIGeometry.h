#pragma once
// A widget's filled geometry: vertices, uvs and colours in the widget's own space, four per
// quad, each quad drawn as the triangles (1, 2, 3) and (3, 4, 1); and the vertices in its
// panel's space, which the panel's draw calls are made of.
#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <type_traits>

#include "engine/Math.h"
#include "engine/Matrix4x4.h"

namespace uikit {

// The list a fill writes into. Unlike a std::vector it can be lengthened without constructing
// the new entries (the engine's vectors clear themselves when made, so a vector would write
// every entry twice), and it keeps its storage when cleared: refilling a widget of the same
// size allocates nothing and writes each entry once.
template <class T> class GeometryList {
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);

public:
    GeometryList() = default;
    GeometryList(std::initializer_list<T> items) { append(items.begin(), items.size()); }
    GeometryList(const GeometryList& o) { append(o.data(), o.size()); }
    GeometryList& operator=(const GeometryList& o) {
        if (this != &o) clear(), append(o.data(), o.size());
        return *this;
    }

    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    size_t capacity() const { return cap_; }
    T* data() { return buf_.get(); }
    const T* data() const { return buf_.get(); }
    T& operator[](size_t i) { return buf_[i]; }
    const T& operator[](size_t i) const { return buf_[i]; }
    T* begin() { return data(); }
    T* end() { return data() + size_; }
    const T* begin() const { return data(); }
    const T* end() const { return data() + size_; }
    T& back() { return buf_[size_ - 1]; }

    void clear() { size_ = 0; }
    void reserve(size_t n) {
        if (n > cap_) Grow(n);
    }
    // n more entries at the end, to be written by the caller.
    T* extend(size_t n) {
        if (size_ + n > cap_) Grow(size_ + n);
        T* p = buf_.get() + size_;
        size_ += n;
        return p;
    }
    void push_back(const T& v) { *extend(1) = v; }
    template <class... A> void emplace_back(A&&... a) { *extend(1) = T(std::forward<A>(a)...); }
    void append(const T* first, size_t n) {
        if (n) std::memcpy(extend(n), first, n * sizeof(T));
    }
    // Shorter keeps the first n; longer adds entries of T().
    void resize(size_t n) {
        if (n <= size_) {
            size_ = n;
            return;
        }
        T* p = extend(n - size_);
        std::fill(p, end(), T());
    }

private:
    void Grow(size_t n) {
        size_t cap = std::max(n, cap_ * 2);
        std::unique_ptr<T[]> b(new T[cap]);
        if (size_) std::memcpy(b.get(), buf_.get(), size_ * sizeof(T));
        buf_ = std::move(b);
        cap_ = cap;
    }
    std::unique_ptr<T[]> buf_;
    size_t size_ = 0, cap_ = 0;
};

using VertexList = GeometryList<engine::Vector3>;
using UvList = GeometryList<engine::Vector2>;
using ColorList = GeometryList<engine::Color>;

struct UIGeometry {
    VertexList verts;
    UvList uvs;
    ColorList cols;
    // `verts` in the panel's space, as of the last ApplyTransform.
    VertexList rtpVerts;

    // Keeps the storage: a refill of the same size allocates nothing.
    void Clear() {
        verts.clear();
        uvs.clear();
        cols.clear();
    }
    bool hasVertices() const { return !verts.empty(); }
    // The vertices into the panel's space through the widget-to-panel matrix.
    void ApplyTransform(const engine::Matrix4x4& widgetToPanel);
};

// Writes an upright rectangle as one quad at v, t and k (four entries each): from (x0, y0) up to
// (x1, y1), with the uvs from (u0, v0) to (u1, v1). A quad's entries lie end to end, so they are
// stored as runs of four floats: three for the vertices, two for the uvs, four for the colours,
// where a float at a time would take four times the stores.
inline void WriteRect(engine::Vector3* v, engine::Vector2* t, engine::Color* k, float x0, float y0, float x1, float y1,
                      float u0, float v0, float u1, float v1, const engine::Color& c) {
    using F4 = float __attribute__((vector_size(16)));
    static_assert(sizeof(engine::Vector3) == 12 && sizeof(engine::Vector2) == 8 && sizeof(engine::Color) == 16);
    // One register each, stored as it is: an array of them would be built on the stack first.
    const F4 p0 = {x0, y0, 0.0f, x0}, p1 = {y1, 0.0f, x1, y1}, p2 = {0.0f, x1, y0, 0.0f};
    const F4 q0 = {u0, v0, u0, v1}, q1 = {u1, v1, u1, v0};
    const F4 col = {c.r, c.g, c.b, c.a};
    char* pv = static_cast<char*>(static_cast<void*>(v));
    char* pt = static_cast<char*>(static_cast<void*>(t));
    std::memcpy(pv, &p0, 16);
    std::memcpy(pv + 16, &p1, 16);
    std::memcpy(pv + 32, &p2, 16);
    std::memcpy(pt, &q0, 16);
    std::memcpy(pt + 16, &q1, 16);
    for (int i = 0; i < 4; ++i) std::memcpy(static_cast<void*>(k + i), &col, sizeof col);
}

// Appends one quad to the three lists of a fill.
inline void AddQuad(VertexList& verts, UvList& uvs, ColorList& cols, const engine::Vector2& p0,
                    const engine::Vector2& p1, const engine::Vector2& p2, const engine::Vector2& p3,
                    const engine::Vector2& t0, const engine::Vector2& t1, const engine::Vector2& t2,
                    const engine::Vector2& t3, const engine::Color& c) {
    engine::Vector3* v = verts.extend(4);
    v[0] = engine::Vector3(p0.x, p0.y, 0.0f);
    v[1] = engine::Vector3(p1.x, p1.y, 0.0f);
    v[2] = engine::Vector3(p2.x, p2.y, 0.0f);
    v[3] = engine::Vector3(p3.x, p3.y, 0.0f);
    engine::Vector2* t = uvs.extend(4);
    t[0] = t0, t[1] = t1, t[2] = t2, t[3] = t3;
    // Each from a copy of the argument: a chain of assignments would read back what was just
    // stored in halves, which the processor cannot forward.
    const engine::Color col = c;
    engine::Color* k = cols.extend(4);
    k[0] = col;
    k[1] = col;
    k[2] = col;
    k[3] = col;
}

}  // namespace uikit
