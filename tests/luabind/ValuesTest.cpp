/*
 * Follows values across the boundary between Lua and C++ in both directions. The Echo functions
 * send a value into C++ and back so that Lua can check the conversion, byte arrays are tested as
 * indexable host objects, and the last tests use LuaTable handles from C++, directly and as
 * parameters of a bound function. Scripts report through RunLua, which gives an empty string on
 * success.
 */
#include <gtest/gtest.h>

#include "LuaTestSupport.h"
#include "engine/Debug.h"

using namespace bindtest;

namespace {

class Values : public ::testing::Test {
protected:
    void SetUp() override { RegisterAll(s.L()); }
    luabind::State s;
};

// Narrow integers saturate, so 256 becomes 255 as a U8, and fractions are cut, so 2.9 becomes 2.
// nil turns into an empty string for Echo.String but stays nil for Echo.CStr. Returned arrays
// count from 0, so t[2] is the third element.
TEST_F(Values, EveryKindRoundTrips) {
    // Each chunk sends a value through C++ and checks what comes back.
    const char* cases[] = {
        "assert(Echo.Bool(true) == true and Echo.Bool(false) == false)",
        "assert(Echo.Int(-7) == -7 and Echo.Int(2.9) == 2)",
        "assert(Echo.I64(-2^40) == -2^40)",
        "assert(Echo.U8(255) == 255 and Echo.U8(256) == 255)",
        "assert(Echo.Float(0.5) == 0.5 and Echo.Double(1/3) == 1/3)",
        "assert(Echo.String('a\\0b') == 'a\\0b' and Echo.String(nil) == '')",
        "assert(Echo.CStr('x') == 'x' and Echo.CStr(nil) == nil)",
        "assert(Echo.View('view') == 'view')",
        "assert(Echo.Opt(nil) == nil and Echo.Opt(3) == 3)",
        "assert(Echo.Enum(Test.Color.Green) == 2)",
        "local v = Echo.Value(Vec(1, 2)); assert(v.x == 1 and v.y == 2)",
        "local t = Echo.Ints({1, 2, 3}); assert(t.Length == 3 and t[2] == 3)",
        "local t = Echo.Ints(Echo.Ints({4})); assert(t[0] == 4)",
        "assert(Echo.SharedValue(Echo.Shared(9)) == 9 and Echo.SharedValue(nil) == -1)",
        "assert(string.format('%.0f', Echo.Big()) == '9007199254740992')",  // 2^53+1 as a double
        "assert(Echo.I64(1e300) > 9e18 and Echo.Int(0/0) == 0)",            // out of range saturates
    };
    for (const char* c : cases) EXPECT_EQ(RunLua(s, c), "") << c;
}

// Host arrays count from 0, but ToTable makes an ordinary Lua table counting from 1, so the byte
// 97 sits at b[0] and t[1]. Passing an array back yields a new object with equal bytes.
TEST_F(Values, ByteArraysAreHostArrays) {
    EXPECT_EQ(RunLua(s, R"lua(
        local b = Echo.Bytes("abc")
        assert(type(b) == "userdata" and luabind.typeof(b) == "ByteArray")
        assert(b.Length == 3 and #b == 3 and b[0] == 97 and b[2] == 99)
        b[1] = 65
        assert(b:ToString() == "aAc")
        local back = Echo.Bytes(b)                 -- a host array goes back as bytes
        assert(back:ToString() == "aAc" and not rawequal(back, b))
        assert(Echo.Bytes({1, 2}).Length == 2)
        local t = b:ToTable(); assert(#t == 3 and t[1] == 97)
    )lua"), "");
    // With three elements the valid indexes are 0 to 2, so 3 is the first one refused.
    EXPECT_NE(ErrorOf(s, "local b = Echo.Bytes('abc'); return b[3]").find("array index 3 out of range (length 3)"),
              std::string::npos);
    EXPECT_NE(ErrorOf(s, "local b = Echo.Bytes('abc'); b[0] = 'x'").find("bad value for array element"),
              std::string::npos);
}

TEST_F(Values, TableHandles) {
    // The unnamed 10 gets the integer key 1. f leaves its argument in the global seen, where C++
    // can read it after the call.
    ASSERT_EQ(RunLua(s, "t = {a = 1, b = 'x', 10, f = function(n) seen = n end}"), "");
    luabind::LuaTable t = s.GetGlobal("t").AsTable();
    ASSERT_TRUE(t.IsTable());
    EXPECT_EQ(t.Get<int>("a"), 1);
    EXPECT_EQ(t.Get<std::string>("b"), "x");
    EXPECT_EQ(t.Get<int>(1), 10);
    EXPECT_EQ(t.Get<int>("b"), std::nullopt);  // wrong kind
    // Length counts the sequence part, here the single element 10, and not the named keys.
    EXPECT_EQ(t.Length(), 1u);
    t.Set("c", 5);
    t.SetNil("a");
    EXPECT_EQ(RunLua(s, "assert(t.c == 5 and t.a == nil)"), "");
    std::map<std::string, std::string> seen;
    for (auto& [k, v] : t.Pairs()) {
        auto key = k.As<std::string>();
        // The integer key 1 does not convert to a string and is skipped, so the map compared below
        // has no entry for 10. The value's kind is tested before it is dereferenced, since a
        // failed As gives an empty optional.
        if (key) seen[*key] = v.IsFunction() ? "function" : v.Type() == LUA_TNUMBER ? std::to_string(*v.As<int>()) : *v.As<std::string>();
    }
    EXPECT_EQ(seen, (std::map<std::string, std::string>{{"b", "x"}, {"c", "5"}, {"f", "function"}}));
    EXPECT_TRUE(t.CallField("f", 12));
    EXPECT_EQ(s.GetGlobal("seen").As<int>(), 12);

    // Metamethods are honoured; one that fails is logged and reads as none.
    engine::Debug::SetEcho(false);
    // The capture must exist before the failing lookup, or its message would be missed.
    engine::LogCapture log;
    ASSERT_EQ(RunLua(s, "m = setmetatable({}, {__index = function(_, k) if k == 'bad' then error('no ' .. k) end return k .. '!' end})"), "");
    auto m = s.GetGlobal("m").AsTable();
    EXPECT_EQ(m.Get<std::string>("ok"), "ok!");
    EXPECT_EQ(m.Get<std::string>("bad"), std::nullopt);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "no bad"));
    // Echo is turned on again so that later tests are not left with it off.
    engine::Debug::SetEcho(true);
}

TEST_F(Values, HandlesPassThroughBoundMembers) {
    // Adds up the integer keys, 2 + 5 = 7. A nil argument still reaches the function as a handle,
    // whose Pairs yields nothing, so the sum is 0.
    luabind::Class<Widget>(s.L(), "Widget").StaticMethod("Keys", [](luabind::LuaTable t) {
        int n = 0;
        for (auto& kv : t.Pairs()) n += kv.first.As<int>().value_or(0);
        return n;
    });
    EXPECT_EQ(RunLua(s, "assert(Widget.Keys({[2] = true, [5] = true}) == 7 and Widget.Keys(nil) == 0)"), "");
}

}  // namespace
