/*
 * Tests how chunks are found by name and run, and how a runtime server sets up a state. The
 * fixture installs a host loader backed by a map; require, dofile, loadfile and State::Start all
 * ask it for source text. The Runtime test instead fills the global bind lists, lets a server run
 * them in Init, and drives completion through Update. Loader and bind lists are process-wide, so
 * each test has to clear what it set.
 */
#include <gtest/gtest.h>

#include "LuaTestSupport.h"
#include "engine/Debug.h"

using namespace bindtest;

namespace {

// Serves chunks from a table and records the names asked for.
class Loader : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Debug::SetEcho(false);
        // The lambda captures this, so TearDown must remove it before the fixture is destroyed. An
        // empty optional tells the caller that there is no such chunk.
        luabind::SetChunkLoader([this](const std::string& name) -> std::optional<std::string> {
            asked.push_back(name);
            auto it = chunks.find(name);
            if (it == chunks.end()) return std::nullopt;
            return it->second;
        });
    }
    void TearDown() override {
        luabind::SetChunkLoader(nullptr);
        engine::Debug::SetEcho(true);
    }
    std::map<std::string, std::string> chunks;
    std::vector<std::string> asked;
};

TEST_F(Loader, RequireAsksTheHostFirstAndNamesChunks) {
    // The chunk reports its own source name. The leading @ makes Lua print the name as it stands
    // in messages, which is why the error below reads "broken:1:".
    chunks["game.util"] = "return {source = debug.getinfo(1, 'S').source}";
    chunks["broken"] = "error('broken at load')";
    luabind::State s;
    // Lua 5.1 starts with four package loaders, so a length of five means that one was added.
    EXPECT_EQ(RunLua(s, R"lua(
        assert(package.loaders[1] ~= nil and #package.loaders == 5)
        local u = require("game.util")
        assert(u.source == "@game.util", u.source)
        assert(require("game.util") == u)         -- cached by require as usual
        local ok, err = pcall(require, "nosuch.mod")
        assert(not ok and err:find("no host chunk 'nosuch.mod'", 1, true), err)
        ok, err = pcall(require, "broken")
        assert(not ok and err:find("broken:1: broken at load", 1, true), err)
    )lua"), "");
    // The dotted name reaches the loader unchanged, with no path made of it.
    EXPECT_EQ(asked.front(), "game.util");
}

TEST_F(Loader, DofileAndLoadfileGoThroughTheLoader) {
    chunks["plug://game/cfg"] = "local a = ... ; return 1, 2";
    chunks["bad.syntax"] = "return +";
    luabind::State s;
    // loadfile reports a missing chunk or a syntax error as nil plus a message, whereas dofile
    // raises, hence the pcall around it.
    EXPECT_EQ(RunLua(s, R"lua(
        local a, b = dofile("plug://game/cfg")
        assert(a == 1 and b == 2)
        local f = loadfile("plug://game/cfg")
        assert(type(f) == "function" and select("#", f()) == 2)
        local none, msg = loadfile("missing")
        assert(none == nil and msg == "Can't find missing", msg)
        local ok, err = pcall(dofile, "missing")
        assert(not ok and err:find("Can't find missing", 1, true), err)
        none, msg = loadfile("bad.syntax")
        assert(none == nil and msg:find("bad.syntax:1:", 1, true), msg)
    )lua"), "");
}

TEST_F(Loader, StartRunsTheChunkThenItsMain) {
    chunks["first"] = "function main() ran = 'first'; return 'result' end";
    chunks["nomain"] = "touched = true";
    chunks["fails"] = "function main() error('main failed') end";
    chunks["syntax"] = "function (";
    luabind::State s;
    engine::LogCapture log;
    EXPECT_EQ(s.Start("first").As<std::string>(), "result");
    EXPECT_EQ(s.GetGlobal("ran").As<std::string>(), "first");

    // The global main from "first" is still defined in this state. Clearing ran makes a second
    // call to it visible.
    ASSERT_EQ(RunLua(s, "ran = nil"), "");
    EXPECT_TRUE(s.Start("nomain").IsNil());  // an earlier chunk's main is not called again
    EXPECT_EQ(s.GetGlobal("ran").IsNil(), true);
    EXPECT_EQ(s.GetGlobal("touched").As<bool>(), true);

    // A missing chunk and a failing main are logged and give nil. A syntax error, tried last,
    // throws luabind::Error instead.
    EXPECT_TRUE(s.Start("missing.chunk").IsNil());
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "Can't find missing.chunk"));

    EXPECT_TRUE(s.Start("fails").IsNil());
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "fails:1: main failed"));
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "stack traceback"));

    try {
        s.Start("syntax");
        ADD_FAILURE();
    } catch (const luabind::Error& e) {
        EXPECT_NE(std::string(e.what()).find("syntax:1:"), std::string::npos) << e.what();
    }
    // After successes and failures alike the stack must be back at its starting level.
    EXPECT_EQ(lua_gettop(s.L()), 0);
}

TEST(Runtime, ListsRunInOrderAndCompleteOnALaterUpdate) {
    std::vector<std::string> order;
    // BindCustom is set before BindUnity, yet "unity" has to run first: the server decides the
    // order, not these calls. The second registrar throws a C++ exception and the third raises a
    // Lua error; "after" shows that neither stops the list.
    luabind::SetBindList("BindCustom", {[&](lua_State* L) {
                                            order.push_back("custom");
                                            luabind::Class<Derived>(L, "Derived");
                                        },
                                        [&](lua_State*) { throw std::runtime_error("registrar broke"); },
                                        [&](lua_State* L) { luaL_error(L, "lua error in registrar"); },
                                        [&](lua_State*) { order.push_back("after"); }});
    luabind::SetBindList("BindUnity", {[&](lua_State* L) {
        order.push_back("unity");
        luabind::Class<Base>(L, "Base");
    }});
    engine::Debug::SetEcho(false);
    engine::LogCapture log;
    std::vector<int> progress;
    int completed = 0;
    luabind::RuntimeServer server;
    server.Init([&](int p) { progress.push_back(p); }, [&] { ++completed; }, luabind::kNativeModules);
    EXPECT_EQ(order, (std::vector<std::string>{"unity", "custom", "after"}));
    EXPECT_EQ(progress.front(), 0);
    EXPECT_EQ(progress.back(), 100);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "registrar broke"));
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "lua error in registrar"));
    // Init has already run the lists, but completion is held back until Update.
    EXPECT_EQ(completed, 0);
    EXPECT_FALSE(server.IsInited());
    server.Update();
    // The second update shows that the completion callback does not fire again.
    server.Update();
    EXPECT_EQ(completed, 1);
    EXPECT_TRUE(server.IsInited());

    // Base registered by the engine list first, so Derived chains to it.
    EXPECT_EQ(RunLua(*server.GetState(), R"lua(
        assert(Derived.New().id == 7)
        for _, m in ipairs({"libluabpack", "libluabitwise", "liblualongnumber"}) do
            assert(type(package.preload[m]) == "function", m)
        end
    )lua"), "");

    lua_State* first = server.L();
    // Even with other arguments a second Init keeps the existing state and logs a warning.
    server.Init(nullptr, nullptr, 0);  // set-up runs once
    EXPECT_EQ(server.L(), first);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "already set up"));

    luabind::RuntimeServer plain;
    // The flags are 0 here, so the native modules must be absent. The bind lists are still set and
    // may append to order, which was checked earlier.
    plain.Init(nullptr, nullptr, 0);
    EXPECT_EQ(RunLua(*plain.GetState(), "assert(package.preload.libluabpack == nil)"), "");
    // The registrars hold references to the local order, so both lists must be emptied before this
    // test returns.
    luabind::SetBindList("BindCustom", {});
    luabind::SetBindList("BindUnity", {});
    EXPECT_TRUE(luabind::GetBindList("BindUnityUI").empty());
    engine::Debug::SetEcho(true);
}

}  // namespace
