/*
 * Writes the maths types as text, with stream operators doing the formatting and the ToText
 * overloads collecting their output into strings. The operators set no precision of their own, so
 * numbers follow the settings of the stream they are given.
 */
#include <ostream>
#include <sstream>

#include "engine/Math.h"

namespace engine {

// ---------------------------------------------------------------------------------------------
// Printing

std::ostream& operator<<(std::ostream& os, const Vector2& v) { return os << '(' << v.x << ", " << v.y << ')'; }
std::ostream& operator<<(std::ostream& os, const Vector3& v) {
    return os << '(' << v.x << ", " << v.y << ", " << v.z << ')';
}
std::ostream& operator<<(std::ostream& os, const Vector4& v) {
    return os << '(' << v.x << ", " << v.y << ", " << v.z << ", " << v.w << ')';
}
std::ostream& operator<<(std::ostream& os, const Quaternion& q) {
    return os << '(' << q.x << ", " << q.y << ", " << q.z << ", " << q.w << ')';
}
std::ostream& operator<<(std::ostream& os, const Matrix4x4& m) {
    for (int r = 0; r < 4; ++r) {
        // The newline comes before every row but the first, so the text has four tab-separated
        // rows and no trailing line break.
        os << (r ? "\n" : "") << m(r, 0) << '\t' << m(r, 1) << '\t' << m(r, 2) << '\t' << m(r, 3);
    }
    return os;
}
std::ostream& operator<<(std::ostream& os, const Color& c) {
    return os << "RGBA(" << c.r << ", " << c.g << ", " << c.b << ", " << c.a << ')';
}
std::ostream& operator<<(std::ostream& os, const Color32& c) {
    // The casts make the components print as numbers; a byte-sized value of 65 would otherwise
    // come out as the character A.
    return os << "RGBA(" << int(c.r) << ", " << int(c.g) << ", " << int(c.b) << ", " << int(c.a) << ')';
}
std::ostream& operator<<(std::ostream& os, const Rect& r) {
    return os << "(x:" << r.x << ", y:" << r.y << ", width:" << r.width << ", height:" << r.height << ')';
}
std::ostream& operator<<(std::ostream& os, const Bounds& b) {
    // Centre and extents use the Vector3 operator above, so a change to its format shows here and
    // in Ray as well.
    return os << "Center: " << b.center << ", Extents: " << b.extents;
}
std::ostream& operator<<(std::ostream& os, const Ray& r) {
    return os << "Origin: " << r.origin << ", Dir: " << r.direction;
}

}  // namespace engine

namespace engine {
namespace {
template <class T> std::string Text(const T& v) {
    // A fresh stream has the default six significant digits, so a component of 1234567 reads
    // 1.23457e+06 and text is not an exact round trip.
    std::ostringstream os;
    os << v;
    return os.str();
}
}  // namespace
std::string ToText(const Vector2& v) { return Text(v); }
std::string ToText(const Vector3& v) { return Text(v); }
std::string ToText(const Vector4& v) { return Text(v); }
std::string ToText(const Quaternion& q) { return Text(q); }
std::string ToText(const Color& c) { return Text(c); }
}  // namespace engine
