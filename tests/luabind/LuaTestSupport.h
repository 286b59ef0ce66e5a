/*
 * Supplies the C++ types that the binding tests expose to Lua and the helpers to register them.
 * Each class has a static Describe template that hands its members to a visitor, while the enum
 * uses a Reflect specialization for the same purpose. RegisterAll passes the types to
 * luabind::Class, after which chunks can use them by their registered names. Several types carry
 * counters or return telltale values, so a test can see which overload ran or whether a copy was
 * destroyed.
 */
#pragma once
// Test types with descriptions, and helpers that run real chunks on a real state.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "luabind/Luabind.h"
#include "support/LuaChunk.h"

namespace bindtest {

// Blue is the third name but has the value 4, so an index mistaken for a value shows up.
enum class Color { Red = 1, Green = 2, Blue = 4 };
}  // namespace bindtest

// An enum cannot hold a Describe member, so its description lives in this specialization. It
// belongs to namespace engine, which is why bindtest is closed before it and reopened after.
template <> struct engine::Reflect<bindtest::Color> {
    template <class V> static void Describe(V& v) {
        v.Value("Red", bindtest::Color::Red);
        v.Value("Green", bindtest::Color::Green);
        v.Value("Blue", bindtest::Color::Blue);
    }
};

namespace bindtest {

struct Vec {
    float x = 0, y = 0;
    Vec() = default;
    Vec(float x, float y) : x(x), y(y) {}
    Vec operator+(const Vec& o) const { return {x + o.x, y + o.y}; }
    Vec operator-(const Vec& o) const { return {x - o.x, y - o.y}; }
    Vec operator*(float s) const { return {x * s, y * s}; }
    bool operator==(const Vec& o) const { return x == o.x && y == o.y; }
    float Dot(const Vec& o) const { return x * o.x + y * o.y; }
    // The int casts drop the fraction towards zero: (1.9, -0.5) gives "(1, 0)".
    std::string Text() const { return "(" + std::to_string(int(x)) + ", " + std::to_string(int(y)) + ")"; }
    static Vec Scale(float s, const Vec& v) { return v * s; }

    template <class V> static void Describe(V& v) {
        v.template Constructor<>();
        v.template Constructor<float, float>();
        v.Field("x", &Vec::x);
        v.Field("y", &Vec::y);
        v.Method("Dot", &Vec::Dot);
        v.Method("__add", &Vec::operator+);
        v.Method("__sub", &Vec::operator-);
        v.Method("__mul", &Vec::operator*);
        // Takes the number as first operand, as in 2 * v, which the member operator* behind __mul
        // cannot.
        v.StaticMethod("op_Multiply", &Vec::Scale);
        v.Method("__eq", &Vec::operator==);
        v.Method("ToString", &Vec::Text);
    }
};

// Counts live copies, to see that no destructor is skipped by a Lua error.
struct Tracked {
    // Shared by the whole process, so a test should compare it with an earlier reading or be sure
    // that no other Tracked exists.
    static inline int live = 0;
    int v = 0;
    Tracked() { ++live; }
    explicit Tracked(int v) : v(v) { ++live; }
    // Declaring the copy constructor suppresses the implicit move constructor, so a std::move of a
    // Tracked also lands here and is counted.
    Tracked(const Tracked& o) : v(o.v) { ++live; }
    // Assignment neither creates nor ends an object, so live stays as it is.
    Tracked& operator=(const Tracked&) = default;
    ~Tracked() { --live; }
    template <class V> static void Describe(V& v) {
        v.template Constructor<int>();
        v.Field("v", &Tracked::v);
    }
};

struct Base {
    virtual ~Base() = default;
    int id = 7;
    virtual std::string Who() const { return "base"; }
    // Calls Who virtually: on a Derived it gives "hello from derived", even though the method is
    // described on Base.
    std::string Hello() const { return "hello from " + Who(); }
    static std::string Kind() { return "kind"; }
    template <class V> static void Describe(V& v) {
        v.template Constructor<>();
        v.Field("id", &Base::id);
        v.Method("Who", &Base::Who);
        v.Method("Hello", &Base::Hello);
        v.StaticMethod("Kind", &Base::Kind);
    }
};

// Described but never registered: Derived attaches to Base through it.
struct Middle : Base {
    int depth = 1;
    template <class V> static void Describe(V& v) {
        // The first Base is the visitor's member template, the second is the parent struct.
        v.template Base<Base>();
        v.Field("depth", &Middle::depth);
    }
};

struct Derived : Middle {
    // The defaults 7, 1 and 3 differ from level to level, so a field read from the wrong class is
    // noticed.
    int extra = 3;
    std::string Who() const override { return "derived"; }
    template <class V> static void Describe(V& v) {
        v.template Base<Middle>();
        v.template Constructor<>();
        v.Field("extra", &Derived::extra);
    }
};

// Abstract: described constructors are left out.
struct Shape {
    virtual ~Shape() = default;
    virtual int Sides() const = 0;
    template <class V> static void Describe(V& v) {
        v.template Constructor<>();
        v.Method("Sides", &Shape::Sides);
    }
};

class Widget {
public:
    Widget() { ++created; }
    // Not copyable, so a Widget can be handed around only by pointer or reference.
    Widget(const Widget&) = delete;
    Widget& operator=(const Widget&) = delete;

    std::string label = "w";
    int count = 0;
    // Being const, it can be read through the binding but never assigned.
    const int fixed = 5;
    std::function<void(int)> onChange;
    std::vector<std::function<void()>> taken;
    // Counts constructions and is not lowered on destruction, unlike Tracked::live.
    static inline int created = 0;
    static inline const int kLimit = 10;
    static inline std::function<void()> onStatic;
    static inline std::map<std::string, std::function<void()>> updates;

    std::string GetName() const { return label; }
    void SetName(const std::string& n) { label = n; }
    int Total() const { return count * 2; }
    // Returns a copy, so combining a callback with this result changes nothing until SetHandler
    // stores it. That is the path of w.handler = {"+=", f}.
    std::function<void(int)> GetHandler() const { return onChange; }
    void SetHandler(std::function<void(int)> f) { onChange = std::move(f); }

    // Each overload returns a text that names it, so a test sees which one was chosen. One is told
    // apart by argument count, the rest by argument type.
    std::string Pick(int) const { return "int"; }
    std::string Pick(const std::string&) const { return "string"; }
    std::string Pick(int, int) const { return "two"; }
    std::string Pick(const Vec&) const { return "vec"; }

    bool TryParse(const std::string& s, int& out) const {
        try {
            // std::stoi throws before the assignment on text without a leading number or out of
            // range, so out then keeps its value. It stops at the first character that does not
            // fit: "12ab" gives 12 and true.
            out = std::stoi(s);
            return true;
        } catch (...) {
            return false;
        }
    }
    void Split(const std::string& path, std::string& dir, std::string& file) const {
        // Cuts at the last slash: "a/b/c.txt" gives "a/b" and "c.txt". Without a slash dir is
        // empty and file is the whole path; with a trailing slash file is empty.
        auto slash = path.rfind('/');
        dir = slash == std::string::npos ? "" : path.substr(0, slash);
        file = slash == std::string::npos ? path : path.substr(slash + 1);
    }
    void Fail() { throw std::runtime_error("boom from host"); }
    // t is taken by value, so a Tracked copy is alive when the exception leaves, and Tracked::live
    // shows whether it was destroyed. With v = 5 and "throw" the text is "refused 5".
    int Consume(Tracked t, const std::string& why) {
        if (why == "throw") throw std::invalid_argument("refused " + std::to_string(t.v));
        return t.v;
    }
    void Take(std::function<void()> f) { taken.push_back(std::move(f)); }
    void Fire(int v) {
        // An empty std::function would throw when called, so a widget without a handler ignores
        // Fire.
        if (onChange) onChange(v);
    }
    Widget* Self() { return this; }
    // A second call with the same key replaces the first callback. The map is static, so entries
    // outlive any one widget.
    static void SetUpdate(const std::string& key, std::function<void()> f) { updates[key] = std::move(f); }
    static int Limit() { return kLimit; }

    template <class V> static void Describe(V& v) {
        v.template Constructor<>();
        v.Field("label", &Widget::label);
        v.Field("count", &Widget::count);
        v.Field("fixed", &Widget::fixed);
        v.Field("onChange", &Widget::onChange);
        v.Property("name", &Widget::GetName, &Widget::SetName);
        // A null setter makes the property read-only.
        v.Property("total", &Widget::Total, nullptr);
        v.Property("handler", &Widget::GetHandler, &Widget::SetHandler);
        // &Widget::Pick alone is ambiguous, so each cast selects one overload. All four share one
        // name, which leaves the choice to the binding at call time.
        v.Method("Pick", static_cast<std::string (Widget::*)(int) const>(&Widget::Pick));
        v.Method("Pick", static_cast<std::string (Widget::*)(const std::string&) const>(&Widget::Pick));
        v.Method("Pick", static_cast<std::string (Widget::*)(int, int) const>(&Widget::Pick));
        v.Method("Pick", static_cast<std::string (Widget::*)(const Vec&) const>(&Widget::Pick));
        v.Method("TryParse", &Widget::TryParse);
        v.Method("Split", &Widget::Split);
        v.Method("Fail", &Widget::Fail);
        v.Method("Consume", &Widget::Consume);
        v.Method("Take", &Widget::Take);
        v.Method("Fire", &Widget::Fire);
        v.Method("Self", &Widget::Self);
        v.StaticMethod("SetUpdate", &Widget::SetUpdate);
        v.StaticMethod("Limit", &Widget::Limit);
        v.StaticField("created", &Widget::created);
        v.StaticField("kLimit", &Widget::kLimit);
        v.StaticField("onStatic", &Widget::onStatic);
        v.StaticProperty("limit", &Widget::Limit, nullptr);
    }
};

// Every value kind, there and back.
struct Echo {
    static bool Bool(bool v) { return v; }
    static int Int(int v) { return v; }
    static int64_t I64(int64_t v) { return v; }
    static uint8_t U8(uint8_t v) { return v; }
    static float Float(float v) { return v; }
    static double Double(double v) { return v; }
    static std::string String(std::string v) { return v; }
    // Returns the very pointer it was given, so the result is valid only while the argument's text
    // is. View copies its text instead.
    static const char* CStr(const char* v) { return v; }
    static std::string View(std::string_view v) { return std::string(v); }
    static std::vector<uint8_t> Bytes(std::vector<uint8_t> v) { return v; }
    static std::vector<int> Ints(std::vector<int> v) { return v; }
    static Color Enum(Color c) { return c; }
    static std::optional<int> Opt(std::optional<int> v) { return v; }
    static Vec Value(Vec v) { return v; }
    static std::shared_ptr<Tracked> Shared(int v) { return std::make_shared<Tracked>(v); }
    // A null pointer gives -1, which separates it from a Tracked with the default v of 0.
    static int SharedValue(std::shared_ptr<Tracked> t) { return t ? t->v : -1; }
    // The static type becomes Base while the object stays a Derived, so WhoOf on the result gives
    // "derived".
    static Base* AsBase(Derived* d) { return d; }
    static std::string WhoOf(const Base* b) { return b ? b->Who() : "nil"; }
    // 2^53 + 1 is 9007199254740993, the first positive integer a double cannot hold. Passed as a
    // plain Lua number it would round to 9007199254740992.
    static int64_t Big() { return (int64_t(1) << 53) + 1; }
    template <class V> static void Describe(V& v) {
        v.StaticMethod("Bool", &Echo::Bool);
        v.StaticMethod("Int", &Echo::Int);
        v.StaticMethod("I64", &Echo::I64);
        v.StaticMethod("U8", &Echo::U8);
        v.StaticMethod("Float", &Echo::Float);
        v.StaticMethod("Double", &Echo::Double);
        v.StaticMethod("String", &Echo::String);
        v.StaticMethod("CStr", &Echo::CStr);
        v.StaticMethod("View", &Echo::View);
        v.StaticMethod("Bytes", &Echo::Bytes);
        v.StaticMethod("Ints", &Echo::Ints);
        v.StaticMethod("Enum", &Echo::Enum);
        v.StaticMethod("Opt", &Echo::Opt);
        v.StaticMethod("Value", &Echo::Value);
        v.StaticMethod("Shared", &Echo::Shared);
        v.StaticMethod("SharedValue", &Echo::SharedValue);
        v.StaticMethod("AsBase", &Echo::AsBase);
        v.StaticMethod("WhoOf", &Echo::WhoOf);
        v.StaticMethod("Big", &Echo::Big);
    }
};

// Base goes before Derived so that the child finds its parent already registered.
inline void RegisterAll(lua_State* L) {
    luabind::Class<Color>(L, "Test.Color");
    luabind::Class<Vec>(L, "Vec");
    luabind::Class<Tracked>(L, "Tracked");
    luabind::Class<Base>(L, "Test.Base");
    luabind::Class<Derived>(L, "Test.deep.Derived");
    luabind::Class<Shape>(L, "Shape");
    luabind::Class<Widget>(L, "Widget");
    luabind::Class<Echo>(L, "Echo");
}

using testsupport::RunLua;

// The error a chunk raises, with the position prefix that luaL_error adds removed.
inline std::string ErrorOf(luabind::State& s, const std::string& code) {
    std::string e = RunLua(s, code);
    // "test:1: boom" becomes "boom": the text up to the first space is cut. Other messages pass
    // unchanged, as does the empty string of a chunk that ran without error.
    if (e.rfind("test:", 0) == 0) e = e.substr(e.find(' ') + 1);
    return e;
}

}  // namespace bindtest

