/*
 * Two colour types, one with float channels and one with bytes, with interpolation and conversion
 * for both and arithmetic for the float one. Arithmetic does not clamp float channels, so they may
 * leave 0..1 until converted to bytes. Both conversions are explicit. Each type refers to the
 * other, so Color32 is declared first and Color's constructor from it is defined after both. The
 * Describe templates hand fields, constants and functions to a visitor for scripts.
 */
#pragma once
// Color (floats) and Color32 (bytes).
#include <cstdint>
#include <iosfwd>
#include <stdexcept>
#include <string>

#include "engine/Vector.h"

namespace engine {

struct Color32;

struct Color {
    float r = 0, g = 0, b = 0, a = 0;

    constexpr Color() = default;
    constexpr Color(float r_, float g_, float b_, float a_) : r(r_), g(g_), b(b_), a(a_) {}
    // Opaque, unlike the default constructor, which leaves alpha at 0 with the rest.
    constexpr Color(float r_, float g_, float b_) : r(r_), g(g_), b(b_), a(1) {}
    // Each byte / 255.
    constexpr explicit Color(const Color32& c);

    // Only declared here, as Color is still incomplete inside its own body; the values follow
    // below Color32.
    static const Color white, black, red, green, blue, clear, yellow, cyan, magenta, gray, grey;

    float& operator[](int i) {
        switch (i) {
            case 0: return r;
            case 1: return g;
            case 2: return b;
            case 3: return a;
        }
        throw std::out_of_range("Invalid Color index");
    }
    // Casts const away only to share the switch above; the reference is read at once and never
    // written through, so constant colours can be indexed too.
    float operator[](int i) const { return const_cast<Color&>(*this)[i]; }

    // The weights sum to 1, so white gives 1 and pure green 0.587. Alpha plays no part.
    float grayscale() const { return 0.299f * r + 0.587f * g + 0.114f * b; }
    float maxColorComponent() const { return Mathf::Max(Mathf::Max(r, g), b); }
    static Color LerpUnclamped(const Color& x, const Color& y, float t) {
        return Color(x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t, x.a + (y.a - x.a) * t);
    }
    static Color Lerp(const Color& x, const Color& y, float t) { return LerpUnclamped(x, y, Mathf::Clamp01(t)); }

    template <class V> static void Describe(V& v);
};

// The operators work on alpha too and clamp nothing: white + white has 2 in every channel.
constexpr Color operator+(const Color& x, const Color& y) { return Color(x.r + y.r, x.g + y.g, x.b + y.b, x.a + y.a); }
constexpr Color operator-(const Color& x, const Color& y) { return Color(x.r - y.r, x.g - y.g, x.b - y.b, x.a - y.a); }
constexpr Color operator*(const Color& x, const Color& y) { return Color(x.r * y.r, x.g * y.g, x.b * y.b, x.a * y.a); }
constexpr Color operator*(const Color& x, float d) { return Color(x.r * d, x.g * d, x.b * d, x.a * d); }
constexpr Color operator*(float d, const Color& x) { return Color(x.r * d, x.g * d, x.b * d, x.a * d); }
constexpr Color operator/(const Color& x, float d) { return Color(x.r / d, x.g / d, x.b / d, x.a / d); }
inline Color& operator+=(Color& x, const Color& y) { return x = x + y; }
inline Color& operator-=(Color& x, const Color& y) { return x = x - y; }
inline Color& operator*=(Color& x, const Color& y) { return x = x * y; }
inline Color& operator*=(Color& x, float d) { return x = x * d; }
// Approximate, as the vectors are.
inline bool operator==(const Color& x, const Color& y) {
    // Borrows the tolerance of Vector4, so two colours can each equal a third without equalling
    // each other.
    return Vector4(x.r, x.g, x.b, x.a) == Vector4(y.r, y.g, y.b, y.a);
}
inline bool operator!=(const Color& x, const Color& y) { return !(x == y); }

struct Color32 {
    uint8_t r = 0, g = 0, b = 0, a = 0;

    constexpr Color32() = default;
    constexpr Color32(uint8_t r_, uint8_t g_, uint8_t b_, uint8_t a_) : r(r_), g(g_), b(b_), a(a_) {}
    // Each channel clamped to [0, 1], times 255, rounded halves to even.
    explicit Color32(const Color& c)
        : r(Byte(c.r)), g(Byte(c.g)), b(Byte(c.b)), a(Byte(c.a)) {}

    static Color32 Lerp(const Color32& x, const Color32& y, float t) { return LerpUnclamped(x, y, Mathf::Clamp01(t)); }
    static Color32 LerpUnclamped(const Color32& x, const Color32& y, float t) {
        // The bytes promote to int, so q - p may be negative. The clamp comes before the cast
        // because casting an out-of-range float to uint8_t is undefined. The cast drops the
        // fraction: halfway from 0 to 255 is 127.5 and gives 127, where Byte would give 128.
        auto l = [t](uint8_t p, uint8_t q) { return static_cast<uint8_t>(Mathf::Clamp(p + (q - p) * t, 0.0f, 255.0f)); };
        return Color32(l(x.r, y.r), l(x.g, y.g), l(x.b, y.b), l(x.a, y.a));
    }

    template <class V> static void Describe(V& v);

private:
    // Clamping first keeps the product within 0..255, so the result fits a byte. 0.5 becomes 127.5
    // and rounds to 128.
    static uint8_t Byte(float f) { return static_cast<uint8_t>(Mathf::RoundToInt(Mathf::Clamp01(f) * 255.0f)); }
};

constexpr bool operator==(const Color32& x, const Color32& y) {
    return x.r == y.r && x.g == y.g && x.b == y.b && x.a == y.a;
}
constexpr bool operator!=(const Color32& x, const Color32& y) { return !(x == y); }

// Placed here because it reads Color32's members. The float divisor avoids integer division, which
// would turn every byte below 255 into 0.
constexpr Color::Color(const Color32& c) : r(c.r / 255.0f), g(c.g / 255.0f), b(c.b / 255.0f), a(c.a / 255.0f) {}

inline constexpr Color Color::white{1, 1, 1, 1};
inline constexpr Color Color::black{0, 0, 0, 1};
inline constexpr Color Color::red{1, 0, 0, 1};
inline constexpr Color Color::green{0, 1, 0, 1};
inline constexpr Color Color::blue{0, 0, 1, 1};
inline constexpr Color Color::clear{0, 0, 0, 0};
// Not 1, 1, 0: green and blue are 235 / 255 and 4 / 255, so as bytes it is 255, 235, 4.
inline constexpr Color Color::yellow{1, 0.921568632f, 0.0156862754f, 1};
inline constexpr Color Color::cyan{0, 1, 1, 1};
inline constexpr Color Color::magenta{1, 0, 1, 1};
inline constexpr Color Color::gray{0.5f, 0.5f, 0.5f, 1};
inline constexpr Color Color::grey{0.5f, 0.5f, 0.5f, 1};

// Printing, for test failure output.
std::ostream& operator<<(std::ostream& os, const Color& c);
std::ostream& operator<<(std::ostream& os, const Color32& c);
// Text form for scripts, through the stream operator.
std::string ToText(const Color& c);

// Reflection description, as Lua sees it.

template <class V> void Color::Describe(V& v) {
    v.template Constructor<>();
    v.template Constructor<float, float, float>();
    v.template Constructor<float, float, float, float>();
    v.Field("r", &Color::r);
    v.Field("g", &Color::g);
    v.Field("b", &Color::b);
    v.Field("a", &Color::a);
    // The leading + turns the lambda into a plain function pointer. The getter returns a copy and
    // there is no setter, so scripts cannot change the shared constant.
    v.StaticProperty("white", +[] { return Color::white; }, nullptr);
    v.StaticProperty("black", +[] { return Color::black; }, nullptr);
    v.StaticProperty("red", +[] { return Color::red; }, nullptr);
    v.StaticProperty("green", +[] { return Color::green; }, nullptr);
    v.StaticProperty("blue", +[] { return Color::blue; }, nullptr);
    v.StaticProperty("clear", +[] { return Color::clear; }, nullptr);
    v.StaticProperty("yellow", +[] { return Color::yellow; }, nullptr);
    v.StaticProperty("cyan", +[] { return Color::cyan; }, nullptr);
    v.StaticProperty("magenta", +[] { return Color::magenta; }, nullptr);
    v.StaticProperty("gray", +[] { return Color::gray; }, nullptr);
    v.StaticProperty("grey", +[] { return Color::grey; }, nullptr);
    v.Property("grayscale", &Color::grayscale, nullptr);
    v.Property("maxColorComponent", &Color::maxColorComponent, nullptr);
    v.StaticMethod("Lerp", &Color::Lerp);
    v.StaticMethod("LerpUnclamped", &Color::LerpUnclamped);
    v.StaticMethod("op_Addition", +[](const Color& a, const Color& b) { return a + b; });
    v.StaticMethod("op_Subtraction", +[](const Color& a, const Color& b) { return a - b; });
    // One name is registered three times with different parameter types, so that a scale factor
    // may stand on either side.
    v.StaticMethod("op_Multiply", +[](const Color& a, const Color& b) { return a * b; });
    v.StaticMethod("op_Multiply", +[](const Color& a, float d) { return a * d; });
    v.StaticMethod("op_Multiply", +[](float d, const Color& a) { return a * d; });
    v.StaticMethod("op_Equality", +[](const Color& a, const Color& b) { return a == b; });
    v.StaticMethod("ToString", +[](const Color& a) { return ToText(a); });
}

template <class V> void Color32::Describe(V& v) {
    v.template Constructor<>();
    v.template Constructor<uint8_t, uint8_t, uint8_t, uint8_t>();
    v.Field("r", &Color32::r);
    v.Field("g", &Color32::g);
    v.Field("b", &Color32::b);
    v.Field("a", &Color32::a);
    // Results are cut to whole bytes, so repeated small steps can stall: from 10 towards 11 at t
    // 0.5 gives 10.5, stored as 10 again.
    v.StaticMethod("Lerp", &Color32::Lerp);
    v.StaticMethod("LerpUnclamped", &Color32::LerpUnclamped);
}

}  // namespace engine
