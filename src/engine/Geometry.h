/*
 * Rect keeps a minimum corner and a size, while Bounds keeps a centre and half a size. Edges,
 * corners and full sizes are worked out from those fields at each call, so the setters translate
 * back into the stored form and nothing derived can go stale. Ray pairs an origin with a direction
 * that its two-argument constructor normalizes, and Bounds takes rays for its hit tests. The
 * Describe templates hand constructors, fields, properties and methods to a visitor of type V,
 * with casts picking the overloads.
 */
#pragma once
// Rect, Ray and Bounds.
#include <iosfwd>

#include "engine/Vector.h"

namespace engine {

// ---------------------------------------------------------------------------------------------
// Rect: x, y is the minimum corner.

struct Rect {
    // A negative width or height is kept as given. Rect(10, 0, -4, 5) has xMin 10 and xMax 6, so
    // the plain Contains finds no point in it until the rectangle is normalized.
    float x = 0, y = 0, width = 0, height = 0;

    constexpr Rect() = default;
    constexpr Rect(float x_, float y_, float w, float h) : x(x_), y(y_), width(w), height(h) {}
    constexpr Rect(const Vector2& position, const Vector2& size) : x(position.x), y(position.y), width(size.x), height(size.y) {}
    // The corners are not sorted: (2, 3, 10, 7) gives width 8 and height 4, while swapped x values
    // would give width -8.
    static Rect MinMaxRect(float xmin, float ymin, float xmax, float ymax) { return Rect(xmin, ymin, xmax - xmin, ymax - ymin); }

    static const Rect zero;

    float xMin() const { return x; }
    float yMin() const { return y; }
    float xMax() const { return x + width; }
    float yMax() const { return y + height; }
    // The setters keep the opposite edge where it is.
    void SetXMin(float v) { float m = xMax(); x = v; width = m - x; }
    // The far edge is read before y changes, because yMax() is computed from y. With y 2 and
    // height 8, SetYMin(4) saves 10 and leaves height 6. A value past the far edge makes the
    // height negative.
    void SetYMin(float v) { float m = yMax(); y = v; height = m - y; }
    void SetXMax(float v) { width = v - x; }
    void SetYMax(float v) { height = v - y; }
    Vector2 position() const { return Vector2(x, y); }
    // Moves the rectangle without resizing it, unlike SetXMin and SetYMin, which trade position
    // against size.
    void SetPosition(const Vector2& p) { x = p.x, y = p.y; }
    Vector2 size() const { return Vector2(width, height); }
    // The minimum corner stays put, so a new size moves the centre and the max edges.
    void SetSize(const Vector2& s) { width = s.x, height = s.y; }
    Vector2 center() const { return Vector2(x + width / 2.0f, y + height / 2.0f); }
    void SetCenter(const Vector2& c) { x = c.x - width / 2.0f, y = c.y - height / 2.0f; }
    Vector2 min() const { return Vector2(xMin(), yMin()); }
    Vector2 max() const { return Vector2(xMax(), yMax()); }

    // Min edges inclusive, max edges exclusive. allowInverse accepts a negative width or height.
    bool Contains(const Vector2& p) const { return p.x >= xMin() && p.x < xMax() && p.y >= yMin() && p.y < yMax(); }
    bool Contains(const Vector3& p) const { return Contains(Vector2(p)); }
    bool Contains(const Vector3& p, bool allowInverse) const {
        // Normalized() works on a copy, so this rectangle keeps its sign. Edges are then judged on
        // the normalized form: Rect(10, 0, -4, 5) becomes x 6 to 10, which includes 6 and excludes
        // 10.
        return allowInverse ? Normalized().Contains(Vector2(p)) : Contains(Vector2(p));
    }
    // Strict: rectangles that only share an edge do not overlap.
    bool Overlaps(const Rect& o) const {
        // The intervals must cross on both axes. A rectangle of zero width at x 5 still overlaps
        // one spanning 0 to 10 in x, since 5 > 0 and 5 < 10, provided y crosses too.
        return o.xMax() > xMin() && o.xMin() < xMax() && o.yMax() > yMin() && o.yMin() < yMax();
    }
    bool Overlaps(const Rect& o, bool allowInverse) const {
        return allowInverse ? Normalized().Overlaps(o.Normalized()) : Overlaps(o);
    }

    template <class V> static void Describe(V& v);

private:
    Rect Normalized() const {
        Rect r = *this;
        // The corner has to move while width is still negative: x 10 with width -4 becomes x 6,
        // then width 4. Flipping the sign first would move the corner the wrong way.
        if (r.width < 0) r.x += r.width, r.width = -r.width;
        if (r.height < 0) r.y += r.height, r.height = -r.height;
        return r;
    }
};

// Defined after the struct because Rect is still incomplete inside its own body. Being inline, it
// can sit in a header that many source files include.
inline constexpr Rect Rect::zero{0, 0, 0, 0};

constexpr bool operator==(const Rect& a, const Rect& b) {
    // Compares the stored fields exactly, with no tolerance. A rectangle with negative width
    // therefore differs from its normalized equal, and a NaN field makes it unequal even to
    // itself.
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}
constexpr bool operator!=(const Rect& a, const Rect& b) { return !(a == b); }

// ---------------------------------------------------------------------------------------------
// Ray, Bounds

struct Ray {
    Vector3 origin;
    Vector3 direction;  // normalized by the constructor

    constexpr Ray() = default;
    Ray(const Vector3& o, const Vector3& d) : origin(o), direction(d.normalized()) {}

    // With a unit direction, distance is a true length, and a negative one gives a point behind
    // the origin. A default Ray has a zero direction, so the result is its origin for any finite
    // distance.
    Vector3 GetPoint(float distance) const { return origin + direction * distance; }

    template <class V> static void Describe(V& v);
};

// An axis-aligned box.
struct Bounds {
    Vector3 center;
    Vector3 extents;  // half the size

    constexpr Bounds() = default;
    // Note: the second argument is the full size, as Unity's.
    constexpr Bounds(const Vector3& c, const Vector3& size) : center(c), extents(size * 0.5f) {}

    Vector3 size() const { return extents * 2.0f; }
    // The centre stays fixed, so both faces move: going from size 2 to 6 pushes each one out by 2.
    void SetSize(const Vector3& s) { extents = s * 0.5f; }
    Vector3 min() const { return center - extents; }
    Vector3 max() const { return center + extents; }
    // max() yields a separate value before SetMinMax writes anything, so the opposite corner
    // holds. On one axis, moving the min of a 0 to 10 box to 4 gives extents 3 and centre 7.
    void SetMin(const Vector3& v) { SetMinMax(v, max()); }
    void SetMax(const Vector3& v) { SetMinMax(min(), v); }
    void SetMinMax(const Vector3& mn, const Vector3& mx) {
        extents = (mx - mn) * 0.5f;
        // Uses the extents just assigned, so the two lines cannot be swapped.
        center = mn + extents;
    }

    // Grows to include the point (or box).
    void Encapsulate(const Vector3& p) { SetMinMax(Vector3::Min(min(), p), Vector3::Max(max(), p)); }
    // Two opposite corners are enough for an axis-aligned box. Growth starts from the current box,
    // so a default Bounds, a point at the origin, keeps the origin inside whatever is added.
    void Encapsulate(const Bounds& b) {
        Encapsulate(b.center - b.extents);
        Encapsulate(b.center + b.extents);
    }
    // Grows the size by amount along every axis.
    void Expand(float amount) { extents += Vector3(amount, amount, amount) * 0.5f; }
    void Expand(const Vector3& amount) { extents += amount * 0.5f; }

    // Inclusive of the faces.
    bool Contains(const Vector3& p) const;
    // Inclusive: boxes that touch intersect.
    bool Intersects(const Bounds& b) const;
    bool IntersectRay(const Ray& ray) const {
        // Left unset on a miss, and not read here in either case.
        float d;
        return IntersectRay(ray, d);
    }
    // distance is the ray parameter where it enters the box, 0 when the origin is inside, and is
    // left untouched on a miss. Only the forward half of the ray counts.
    bool IntersectRay(const Ray& ray, float& distance) const;
    float SqrDistance(const Vector3& p) const;
    Vector3 ClosestPoint(const Vector3& p) const;

    template <class V> static void Describe(V& v);
};

inline bool operator==(const Bounds& a, const Bounds& b) { return a.center == b.center && a.extents == b.extents; }
inline bool operator!=(const Bounds& a, const Bounds& b) { return !(a == b); }

// Printing, for test failure output.
std::ostream& operator<<(std::ostream& os, const Rect& r);
std::ostream& operator<<(std::ostream& os, const Bounds& b);
std::ostream& operator<<(std::ostream& os, const Ray& r);

// Reflection description, as Lua sees it.

template <class V> void Rect::Describe(V& v) {
    // V is a template parameter, so the template keyword is needed for the angle bracket to be
    // parsed as a template argument list.
    v.template Constructor<>();
    v.template Constructor<float, float, float, float>();
    v.template Constructor<Vector2, Vector2>();
    v.Field("x", &Rect::x);
    v.Field("y", &Rect::y);
    v.Field("width", &Rect::width);
    v.Field("height", &Rect::height);
    // The unary plus turns the captureless lambda into a plain function pointer, and nullptr
    // stands in the setter's place.
    v.StaticProperty("zero", +[] { return Rect::zero; }, nullptr);
    v.Property("xMin", &Rect::xMin, &Rect::SetXMin);
    v.Property("yMin", &Rect::yMin, &Rect::SetYMin);
    v.Property("xMax", &Rect::xMax, &Rect::SetXMax);
    v.Property("yMax", &Rect::yMax, &Rect::SetYMax);
    v.Property("position", &Rect::position, &Rect::SetPosition);
    v.Property("size", &Rect::size, &Rect::SetSize);
    v.Property("center", &Rect::center, &Rect::SetCenter);
    v.Property("min", &Rect::min, nullptr);
    v.Property("max", &Rect::max, nullptr);
    // Contains is overloaded, so the cast names the signature to take the address of. The Vector3
    // form is registered with its allowInverse argument.
    v.Method("Contains", static_cast<bool (Rect::*)(const Vector2&) const>(&Rect::Contains));
    v.Method("Contains", static_cast<bool (Rect::*)(const Vector3&, bool) const>(&Rect::Contains));
    v.Method("Overlaps", static_cast<bool (Rect::*)(const Rect&) const>(&Rect::Overlaps));
    v.Method("Overlaps", static_cast<bool (Rect::*)(const Rect&, bool) const>(&Rect::Overlaps));
    v.StaticMethod("MinMaxRect", &Rect::MinMaxRect);
}

template <class V> void Ray::Describe(V& v) {
    v.template Constructor<>();
    v.template Constructor<Vector3, Vector3>();
    v.Field("origin", &Ray::origin);
    // Registered as a plain field, so a value written through it does not pass through the
    // constructor's normalization.
    v.Field("direction", &Ray::direction);
    v.Method("GetPoint", &Ray::GetPoint);
}

template <class V> void Bounds::Describe(V& v) {
    v.template Constructor<>();
    v.template Constructor<Vector3, Vector3>();
    v.Field("center", &Bounds::center);
    v.Field("extents", &Bounds::extents);
    v.Property("size", &Bounds::size, &Bounds::SetSize);
    v.Property("min", &Bounds::min, &Bounds::SetMin);
    v.Property("max", &Bounds::max, &Bounds::SetMax);
    v.Method("SetMinMax", &Bounds::SetMinMax);
    v.Method("Encapsulate", static_cast<void (Bounds::*)(const Vector3&)>(&Bounds::Encapsulate));
    v.Method("Encapsulate", static_cast<void (Bounds::*)(const Bounds&)>(&Bounds::Encapsulate));
    v.Method("Expand", static_cast<void (Bounds::*)(float)>(&Bounds::Expand));
    v.Method("Expand", static_cast<void (Bounds::*)(const Vector3&)>(&Bounds::Expand));
    v.Method("Contains", &Bounds::Contains);
    v.Method("Intersects", &Bounds::Intersects);
    // This picks the form without the distance output parameter.
    v.Method("IntersectRay", static_cast<bool (Bounds::*)(const Ray&) const>(&Bounds::IntersectRay));
    v.Method("SqrDistance", &Bounds::SqrDistance);
    v.Method("ClosestPoint", &Bounds::ClosestPoint);
}

}  // namespace engine
