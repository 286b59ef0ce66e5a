/*
 * Checks how C++ classes registered with luabind look and behave from Lua: names, inheritance,
 * constructors, overloads, fields, statics, operators and error texts. The fixture registers the
 * shared test classes into a new state before each test, and the tests then run chunks in it.
 * RunLua yields an empty string when a chunk succeeds, so a failed assert shows up as its message,
 * while ErrorOf yields the text of an expected error. Lua state is not shared between tests, but
 * static members of the C++ classes are, so tests that count objects set or record a starting
 * value first.
 */
#include <gtest/gtest.h>

#include "LuaTestSupport.h"

using namespace bindtest;

namespace {

// GoogleTest builds a new fixture object for each test, so what one test adds to a class table is
// gone in the next.
class Registration : public ::testing::Test {
protected:
    void SetUp() override { RegisterAll(s.L()); }
    luabind::State s;
};

TEST_F(Registration, DottedNamesMakeNestedTables) {
    EXPECT_EQ(RunLua(s, R"lua(
        assert(type(Test) == "table" and type(Test.deep) == "table")
        assert(Test.deep.Derived.New():Who() == "derived")
        assert(Test.Color.Red == 1 and Test.Color.Blue == 4)
        assert(luabind.typeof(Test.deep.Derived()) == "Test.deep.Derived")
    )lua"), "");
}

// Derived's nearest registered ancestor is Base, because Middle between them is unknown to Lua.
// Middle's own field therefore reads as nil, while Base's members are still reached.
TEST_F(Registration, BaseChainReachesNearestRegisteredAncestor) {
    EXPECT_EQ(RunLua(s, R"lua(
        local d = Test.deep.Derived.New()
        assert(d.id == 7 and d.extra == 3)         -- Base field through the unregistered Middle
        assert(d:Hello() == "hello from derived")  -- inherited method, virtual dispatch
        assert(Test.deep.Derived.Kind() == "kind") -- statics through the base class table
        assert(Echo.WhoOf(d) == "derived")         -- a Derived where a Base* is taken
        local b = Echo.AsBase(d)                   -- a Base* to a Derived comes back as Derived
        assert(luabind.typeof(b) == "Test.deep.Derived", luabind.typeof(b))
        assert(rawequal(b, d), tostring(b) .. tostring(d))
        assert(d.depth == nil)                     -- Middle is not registered
    )lua"), "");
}

TEST_F(Registration, ConstructorsFollowTheRule) {
    EXPECT_EQ(RunLua(s, "assert(Shape.New == nil)"), "");
    EXPECT_NE(ErrorOf(s, "local x = Shape()").find("'Shape' has no public constructor"), std::string::npos);
    // Derived has its own constructor; a class without one does not inherit its base's.
    EXPECT_EQ(RunLua(s, "assert(Test.Base.New():Who() == 'base'); assert(Echo.New == nil)"), "");
}

TEST_F(Registration, OverloadsByCountAndType) {
    EXPECT_EQ(RunLua(s, R"lua(
        local w = Widget.New()
        assert(w:Pick(1) == "int")
        assert(w:Pick("a") == "string")
        assert(w:Pick(1, 2) == "two")
        assert(w:Pick(Vec.New(1, 2)) == "vec")
    )lua"), "");
    // The receiver is listed among the argument types, which is why Widget comes before boolean.
    EXPECT_EQ(ErrorOf(s, "Widget.New():Pick(true)"), "no overload of 'Pick' takes (Widget, boolean)");
}

// Writing name also changes what label reads: label is set to "x" first and reads "n" after name
// is assigned. total follows count, 8 for a count of 4.
TEST_F(Registration, FieldsPropertiesAndReadOnly) {
    EXPECT_EQ(RunLua(s, R"lua(
        local w = Widget.New()
        w.label = "x"; w.count = 4; w.name = "n"
        assert(w.label == "n" and w.count == 4 and w.total == 8 and w.fixed == 5)
    )lua"), "");
    struct Case {
        const char* code;
        const char* error;
    } cases[] = {
        {"Widget.New().total = 1", "property 'total' of 'Widget' is read-only"},
        {"Widget.New().fixed = 1", "property 'fixed' of 'Widget' is read-only"},
        {"Widget.New().nosuch = 1", "field or property 'nosuch' does not exist in 'Widget'"},
        {"Widget.New().count = 'many'", "bad value for 'count' (number expected, got string)"},
        {"Widget.kLimit = 3", "property 'kLimit' of 'Widget' is read-only"},
        {"Widget.limit = 3", "property 'limit' of 'Widget' is read-only"},
    };
    for (auto& c : cases) EXPECT_EQ(ErrorOf(s, c.code), c.error) << c.code;
}

TEST_F(Registration, Statics) {
    // The counter is a C++ static that outlives the Lua state, so it is cleared before the chunk
    // builds its two widgets.
    Widget::created = 0;
    EXPECT_EQ(RunLua(s, R"lua(
        Widget.New(); Widget()
        assert(Widget.created == 2 and Widget.kLimit == 10 and Widget.limit == 10 and Widget.Limit() == 10)
        Widget.created = 40
        Widget.extra = "lua's own"    -- class tables take Lua's additions
        assert(Widget.extra == "lua's own")
    )lua"), "");
    // The script's assignment must land in the C++ variable and not merely in the Lua class table.
    EXPECT_EQ(Widget::created, 40);
}

// The return value comes first and the out parameters follow it in order. A failed parse still
// returns its out value, here 0.
TEST_F(Registration, OutParametersAreFurtherResults) {
    EXPECT_EQ(RunLua(s, R"lua(
        local w = Widget.New()
        local ok, v = w:TryParse("42")
        assert(ok == true and v == 42)
        ok, v = w:TryParse("x", nil)          -- a placeholder for the out slot is allowed
        assert(ok == false and v == 0)
        local dir, file = w:Split("a/b/c.lua")
        assert(dir == "a/b" and file == "c.lua")
    )lua"), "");
}

TEST_F(Registration, EnumsAreNumbers) {
    EXPECT_EQ(RunLua(s, "assert(Echo.Enum(Test.Color.Green) == 2 and Echo.Enum(4) == Test.Color.Blue)"), "");
}

// Both operand orders of the scalar product are tried, since Lua may find the operator through
// either operand. Dot gives 1 * 3 + 2 * 4 = 11.
TEST_F(Registration, ValueTypesWithOperators) {
    EXPECT_EQ(RunLua(s, R"lua(
        local a, b = Vec.New(1, 2), Vec(3, 4)
        local c = a + b
        assert(c.x == 4 and c.y == 6)
        assert((b - a).x == 2)
        assert((a * 2).y == 4 and (2 * a).y == 4)
        assert(a + b == Vec(4, 6) and a ~= b)
        assert(tostring(a) == "(1, 2)" and a:Dot(b) == 11)
        local copy = Echo.Value(a); copy.x = 9
        assert(a.x == 1)                          -- values are copies
    )lua"), "");
}

TEST_F(Registration, HostExceptionBecomesLuaErrorAndDestroysTemporaries) {
    // The live count is static and may not start at zero, so the test compares against the value
    // found here.
    int before = Tracked::live;
    EXPECT_EQ(RunLua(s, R"lua(
        local w = Widget.New()
        local ok, err = pcall(w.Fail, w)
        assert(not ok and err == "boom from host", err)
        ok, err = pcall(w.Consume, w, Tracked.New(3), "throw")
        assert(not ok and err == "refused 3", err)
        assert(w:Consume(Tracked(5), "ok") == 5)
    )lua"), "");
    // Tracked objects made by the script are owned by Lua and go away on collection. Without a
    // full collection the count could still include them.
    lua_gc(s.L(), LUA_GCCOLLECT, 0);
    EXPECT_EQ(Tracked::live, before);
}

// Positions count the receiver as argument 1. A colon call's first written argument is therefore
// #2, while static functions such as Echo.Ints count from their first written argument.
TEST_F(Registration, WrongArgumentsNameTheMemberAndTheArgument) {
    struct Case {
        const char* code;
        const char* error;
    } cases[] = {
        {"Widget.SetUpdate('k', 5)", "bad argument #2 to 'SetUpdate' (expect valid Delegate, got number)"},
        {"Widget.New():TryParse(5)", "bad argument #2 to 'TryParse' (string expected, got number)"},
        {"Widget.New():Consume(Vec(), 'x')", "bad argument #2 to 'Consume' (Tracked expected, got Vec)"},
        {"Widget.New().Fire(nil, 1)", "bad argument #1 to 'Fire' (Widget expected, got nil)"},
        {"Widget.New():Fire()", "bad argument #2 to 'Fire' (number expected, got no value)"},
        {"Echo.Ints({1, 'x'})", "bad argument #1 to 'Ints' (table of number expected, got table holding string)"},
        {"Vec.New(1, 2):Dot(3)", "bad argument #2 to 'Dot' (Vec expected, got number)"},
    };
    for (auto& c : cases) EXPECT_EQ(ErrorOf(s, c.code), c.error) << c.code;
}

TEST_F(Registration, SameObjectSameUserdataAndExtras) {
    // Widget was already registered in SetUp. Describing it again must add to the existing class:
    // New and Self from the first registration are used below next to the new members.
    luabind::Class<Widget>(s.L(), "Widget")
        .Method("Twice", [](Widget& w, int v) { return w.count + v * 2; })
        .StaticMethod("Make", [] { return std::make_shared<Widget>(); });
    // Twice receives the widget as its first parameter, so a count of 1 and an argument of 3 give
    // 1 + 3 * 2 = 7.
    EXPECT_EQ(RunLua(s, R"lua(
        local w = Widget.New()
        assert(rawequal(w:Self(), w))
        w.count = 1
        assert(w:Twice(3) == 7)
        assert(luabind.typeof(Widget.Make()) == "Widget")
    )lua"), "");
}

}  // namespace
