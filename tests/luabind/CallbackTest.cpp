/*
 * Turns Lua functions into std::function callbacks and calls them from the host. A function
 * crosses over either by assignment to a Widget member from a Lua chunk or by checkDelegate on a
 * stack slot, and the tests then look at its identity, combination, arguments and failures. Tests
 * on the fixture share one Lua state between their chunks and host calls, so a global set by
 * RunLua can be read back later in the same test. The last test makes its own state, because its
 * callback has to outlive it.
 */
#include <gtest/gtest.h>

#include <thread>

#include "LuaTestSupport.h"
#include "engine/Debug.h"

using namespace bindtest;

namespace {

// GoogleTest builds a new fixture for each test, so s starts without globals from an earlier one.
// Static members such as Widget::onStatic belong to the process and are not reset here.
class Callbacks : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterAll(s.L());
        engine::Debug::SetEcho(false);
    }
    void TearDown() override { engine::Debug::SetEcho(true); }
    // Pushes the result of a Lua expression.
    void PushExpr(const std::string& expr) {
        std::string code = "return " + expr;
        // Leaves exactly one value for the caller to pop, since lua_pcall is asked for one result.
        // A failed ASSERT returns from this helper alone; the calling test goes on.
        ASSERT_EQ(luaL_loadstring(s.L(), code.c_str()), 0);
        ASSERT_EQ(lua_pcall(s.L(), 0, 1, 0), 0) << lua_tostring(s.L(), -1);
    }
    luabind::State s;
};

TEST_F(Callbacks, SameFunctionSameCallback) {
    ASSERT_EQ(RunLua(s, R"lua(
        w = Widget.New()
        f = function() end
        w:Take(f); w:Take(f); w:Take(function() end)
    )lua"), "");
    auto* w = s.GetGlobal("w").As<Widget*>().value();
    ASSERT_EQ(w->taken.size(), 3u);
    // Entries 0 and 1 both come from f, entry 2 from a new closure with the same empty body, so
    // sameness follows the function's identity and not its text.
    EXPECT_TRUE(luabind::SameCallback(w->taken[0], w->taken[1]));
    EXPECT_FALSE(luabind::SameCallback(w->taken[0], w->taken[2]));
    // Back in Lua a bridged callback is the very function.
    EXPECT_EQ(RunLua(s, "g = function(n) end; w.onChange = g; assert(rawequal(w.onChange, g) and rawequal(w.handler, g))"), "");
}

TEST_F(Callbacks, PlusEqualsAddsAndAnythingElseRemoves) {
    // Fire(1) reaches f and g, giving f1 g1. With f removed, Fire(2) gives g2. The handler lines
    // add f and drop g, so Fire(3) gives f3, and adding then removing g leaves f4. After nil,
    // Fire(5) finds onChange empty and logs nothing.
    ASSERT_EQ(RunLua(s, R"lua(
        w = Widget.New(); log = {}
        f = function(v) log[#log + 1] = "f" .. v end
        g = function(v) log[#log + 1] = "g" .. v end
        w.onChange = {"+=", f}
        w.onChange = {"+=", g}
        w:Fire(1)
        w.onChange = {"-=", f}
        w:Fire(2)
        w.handler = {"+=", f}      -- a property with a setter combines through its getter
        w.handler = {0, g}         -- any first element but "+=" removes
        w:Fire(3)
        w.onChange = {"+=", g}; w.onChange = {"x", g}   -- add then remove leaves it as it was
        w:Fire(4)
        w.onChange = nil
        w:Fire(5)
        assert(table.concat(log, " ") == "f1 g1 g2 f3 f4", table.concat(log, " "))
        Widget.onStatic = {"+=", function() staticRan = true end}
    )lua"), "");
    // Stops the test here if the field is empty, because calling an empty std::function throws
    // std::bad_function_call.
    ASSERT_TRUE(Widget::onStatic);
    Widget::onStatic();
    EXPECT_EQ(s.GetGlobal("staticRan").As<bool>(), true);
}

TEST_F(Callbacks, CheckDelegateCodes) {
    using F = std::function<void(int)>;
    struct Case {
        const char* expr;
        // The expected return of checkDelegate: 0 for nil or a plain function, 1 for a table led
        // by "+=", 2 for a table led by something else, be it a string or a number.
        int code;
        bool empty;
    } cases[] = {
        {"nil", 0, true},
        {"function() end", 0, false},
        {"{'+=', function() end}", 1, false},
        {"{'-=', function() end}", 2, false},
        {"{5, function() end}", 2, false},
    };
    for (auto& c : cases) {
        PushExpr(c.expr);
        // Starts with a target, so the nil case passes only if checkDelegate really clears it.
        F out = [](int) {};
        EXPECT_EQ(luabind::checkDelegate(s.L(), -1, out), c.code) << c.expr;
        EXPECT_EQ(!out, c.empty) << c.expr;
        lua_pop(s.L(), 1);
    }
    for (const char* bad : {"3", "'f'", "true", "{'+=', 3}"}) {
        PushExpr(bad);
        F out;
        try {
            luabind::checkDelegate(s.L(), -1, out);
            ADD_FAILURE() << bad;
        } catch (const luabind::Error& e) {
            EXPECT_STREQ(e.what(), "expect valid Delegate") << bad;
        }
        // Empties the whole stack instead of popping one value, so the next case starts level
        // whatever the throwing check left behind.
        lua_settop(s.L(), 0);
    }
    // One function serves one callback type.
    PushExpr("function() end");
    F asInt;
    luabind::checkDelegate(s.L(), -1, asInt);
    std::function<void()> asVoid;
    // The same function is still on top, already bridged as void(int), so a request for void() has
    // to throw.
    EXPECT_THROW(luabind::checkDelegate(s.L(), -1, asVoid), luabind::Error);
    lua_pop(s.L(), 1);
    // A host delegate object of the same type is taken as itself; of another type refused.
    F host = [](int) {};
    luabind::Push(s.L(), host);
    F back;
    EXPECT_EQ(luabind::checkDelegate(s.L(), -1, back), 0);
    EXPECT_TRUE(back);
    EXPECT_THROW(luabind::checkDelegate(s.L(), -1, asVoid), luabind::Error);
    lua_pop(s.L(), 1);
}

TEST_F(Callbacks, ArgumentsResultsAndErrors) {
    ASSERT_EQ(RunLua(s, R"lua(
        function resp(done, data, idx) got = {done, data, idx} end
        function twice(n) return n * 2 end
        function bad(n) error("bad callback " .. n) end
    )lua"), "");
    using OnResponse = std::function<void(bool, std::optional<std::vector<uint8_t>>, int)>;
    OnResponse r;
    lua_getglobal(s.L(), "resp");
    luabind::checkDelegate(s.L(), -1, r);
    lua_pop(s.L(), 1);
    r(false, std::nullopt, 7);
    // The empty optional arrives as nil and leaves a hole in got, so each slot is checked by index
    // and not through #got.
    EXPECT_EQ(RunLua(s, "assert(got[1] == false and got[2] == nil and got[3] == 7)"), "");
    r(true, std::vector<uint8_t>{1, 2}, 8);
    // The byte array counts from 0 in Lua: index 1 of {1, 2} is 2.
    EXPECT_EQ(RunLua(s, "assert(got[1] == true and got[2].Length == 2 and got[2][1] == 2)"), "");

    auto twice = s.GetGlobal("twice").AsFunction();
    EXPECT_EQ(twice.Invoke<int>(21), 42);

    engine::LogCapture log;
    std::function<int(int)> bad;
    lua_getglobal(s.L(), "bad");
    luabind::checkDelegate(s.L(), -1, bad);
    lua_pop(s.L(), 1);
    EXPECT_EQ(bad(3), 0);  // the host goes on with a default result
    ASSERT_EQ(log.Count(engine::LogLevel::Error), 1u);
    EXPECT_TRUE(log.Contains("bad callback 3"));
    EXPECT_TRUE(log.Contains("stack traceback"));
    EXPECT_EQ(lua_gettop(s.L()), 0);
}

TEST_F(Callbacks, CallsFromAnotherThreadAreRefused) {
    ASSERT_EQ(RunLua(s, "calls = 0; function bump() calls = calls + 1 end"), "");
    std::function<void()> bump;
    lua_getglobal(s.L(), "bump");
    luabind::checkDelegate(s.L(), -1, bump);
    lua_pop(s.L(), 1);
    auto fn = s.GetGlobal("bump").AsFunction();
    engine::LogCapture log;
    // Starts as true, so a false afterwards must have come from fn.Call on the other thread.
    bool called = true;
    std::thread([&] {
        bump();
        called = fn.Call();
    }).join();
    EXPECT_FALSE(called);
    // One error for the std::function and one for fn.Call. The join above ensures that the thread
    // is done before the log is read.
    EXPECT_EQ(log.Count(engine::LogLevel::Error), 2u);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "Can't call lua function in bg thread"));
    bump();
    // A count of 1 shows that neither refused call ran, and that the callback still works on the
    // state's own thread.
    EXPECT_EQ(s.GetGlobal("calls").As<int>(), 1);
}

TEST(CallbacksAfterClose, RaiseInvalidFunction) {
    // Declared outside the inner block so that it outlives the state.
    std::function<void()> f;
    {
        luabind::State s;
        ASSERT_EQ(RunLua(s, "function f() end"), "");
        lua_getglobal(s.L(), "f");
        luabind::checkDelegate(s.L(), -1, f);
    }
    try {
        // A closed state throws to the host, unlike an error inside a live callback, which is
        // logged and yields a default result.
        f();
        ADD_FAILURE();
    } catch (const luabind::Error& e) {
        // The Part's text, then the culprit: where the function came from and why it is gone.
        EXPECT_STREQ(e.what(), "Call invalid function. (the Lua function of test:1; its Lua state is closed)");
    }
}

}  // namespace
