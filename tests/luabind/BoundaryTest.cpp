// What scripts can do at the boundary and must not be able to break: nesting, numbers, forged
// objects, libraries, callback lifetimes, threads and the texts of refusals.
#include <gtest/gtest.h>

#include <pthread.h>

#include <functional>
#include <thread>

#include "LuaTestSupport.h"
#include "engine/Debug.h"

using namespace bindtest;

namespace {

// Runs a chunk by name from host code, as the Lua host's DoFile does.
struct Runner {
    // Run is bound as a static function and gets only the name from Lua, so it finds the state
    // through this pointer. A test must set it before any script calls Run and clear it before the
    // state goes away.
    static inline luabind::State* state = nullptr;
    static void Run(const std::string& name) { state->Start(name); }
    template <class V> static void Describe(V& v) { v.StaticMethod("Run", &Runner::Run); }
};

// Hands out shared references to itself, so it must be shared however it is made.
struct SelfSharing : std::enable_shared_from_this<SelfSharing> {
    int id = 3;
    // shared_from_this throws std::bad_weak_ptr if no shared_ptr owns the object, so the call
    // succeeds only when the binding created it under shared ownership.
    int Twin() { return shared_from_this()->id; }
    template <class V> static void Describe(V& v) {
        v.template Constructor<>();
        v.Method("Twin", &SelfSharing::Twin);
    }
};

// Registry slots in use: what the state keeps alive on the host's behalf.
int RegistrySize(lua_State* L) {
    int n = 0;
    // The nil key starts the walk. Each lua_next leaves a key and a value; popping the value keeps
    // the key for the next step, and the last lua_next removes the key itself, so the stack ends
    // as it began.
    lua_pushnil(L);
    while (lua_next(L, LUA_REGISTRYINDEX)) {
        ++n;
        lua_pop(L, 1);
    }
    return n;
}

// Runs fn on a thread with a small C stack, as some devices give the game's main thread.
void OnSmallStack(size_t bytes, std::function<void()> fn) {
    // std::thread cannot set a stack size, hence the pthread calls. The address of fn may be
    // passed to the thread because pthread_join keeps this function from returning before the body
    // has ended.
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, bytes);
    pthread_t t;
    auto body = [](void* p) -> void* {
        (*static_cast<std::function<void()>*>(p))();
        return nullptr;
    };
    ASSERT_EQ(pthread_create(&t, &attr, body, &fn), 0);
    pthread_join(t, nullptr);
    pthread_attr_destroy(&attr);
}

// Gives each test a fresh state with the test classes registered. The echo setting, the chunk
// loader and Widget::updates belong to the process, so TearDown resets them. It runs before the
// member s is destroyed, so the callbacks in updates are released while their state still exists.
class Boundary : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterAll(s.L());
        luabind::Class<Runner>(s.L(), "Runner");
        luabind::Class<SelfSharing>(s.L(), "SelfSharing");
        engine::Debug::SetEcho(false);
    }
    void TearDown() override {
        engine::Debug::SetEcho(true);
        luabind::SetChunkLoader(nullptr);
        Widget::updates.clear();
    }
    luabind::State s;
};

TEST(BoundaryNesting, HostToLuaNestingEndsInALuaErrorNotACrash) {
    // 4 MB of C stack: without a limit each case below overflows it.
    OnSmallStack(4 << 20, [] {
        luabind::State s;
        RegisterAll(s.L());
        luabind::Class<Runner>(s.L(), "Runner");
        Runner::state = &s;
        luabind::SetChunkLoader([](const std::string& name) -> std::optional<std::string> {
            // Each name leads back to itself by a different way: "self" through a bound host
            // function that starts the chunk again, "selffile" through dofile and this loader.
            if (name == "self") return "Runner.Run('self')";
            if (name == "selffile") return "dofile('selffile')";
            return std::nullopt;
        });
        engine::Debug::SetEcho(false);
        {
            // A chunk that runs itself through the host.
            engine::LogCapture log;
            s.Start("self");
            // Exactly one entry means that the refusal is reported once, and not again by every
            // level as the nested calls unwind.
            EXPECT_EQ(log.Count(engine::LogLevel::Error), 1u);
            EXPECT_TRUE(log.Contains("calls between the host and Lua nest too deep"));
        }
        {
            // A callback that calls itself through the host.
            engine::LogCapture log;
            // The error ends in the log and the chunk itself finishes normally, hence the empty
            // result. The dofile case below differs: there the refusal reaches the script as an
            // ordinary Lua error.
            EXPECT_EQ(RunLua(s, "w = Widget.New() w.onChange = function(v) w:Fire(v + 1) end w:Fire(1)"), "");
            EXPECT_EQ(log.Count(engine::LogLevel::Error), 1u);
            EXPECT_TRUE(log.Contains("calls between the host and Lua nest too deep"));
        }
        // dofile, the host's own loader, nests too.
        EXPECT_NE(RunLua(s, "dofile('selffile')").find("nest too deep"), std::string::npos);
        // Below the limit nesting works, and the count unwinds with the calls.
        EXPECT_EQ(RunLua(s, R"lua(
            local w2 = Widget.New()
            depth = 0
            w2.onChange = function(v) depth = v if v < 20 then w2:Fire(v + 1) end end
            w2:Fire(1)
            assert(depth == 20)
            w2:Fire(1)
            assert(depth == 20)
        )lua"), "");
        // This test does not use the Boundary fixture, so it has to put the process-wide settings
        // back itself, and Runner::state must be cleared before s goes out of scope.
        engine::Debug::SetEcho(true);
        luabind::SetChunkLoader(nullptr);
        Runner::state = nullptr;
    });
}

TEST_F(Boundary, NumbersSaturateToTheTargetType) {
    // 2^31 is 2147483648, one more than an int holds, so it stops at 2147483647 instead of
    // wrapping to the negative end. NaN becomes 0. The largest 64-bit value, 2^63 - 1, has no
    // exact double and therefore reads as 2^63 in Lua.
    const char* cases[] = {
        "assert(Echo.Int(2^31) == 2147483647 and Echo.Int(-2^31 - 1) == -2147483648)",
        "assert(Echo.Int(1/0) == 2147483647 and Echo.Int(-1/0) == -2147483648 and Echo.Int(0/0) == 0)",
        "assert(Echo.U8(256) == 255 and Echo.U8(-1) == 0 and Echo.U8(0/0) == 0)",
        "assert(Echo.I64(1/0) == 2^63 and Echo.I64(-1/0) == -2^63)",
        "assert(Echo.Enum(2^40) == 2147483647)",
    };
    for (const char* c : cases) EXPECT_EQ(RunLua(s, c), "") << c;
}

TEST_F(Boundary, ArrayIndexErrorsSayTheIndexAndTheLength) {
    // Indices count from 0, so 3 is already outside a length of 3. 2^40 has to be checked before
    // it is narrowed: cut to 32 bits it would be 0, a valid index, and the message could not show
    // the number the script used.
    struct Case {
        const char* code;
        const char* error;
    } cases[] = {
        {"return Echo.Bytes('abc')[0/0]", "array index nan out of range (length 3)"},
        {"return Echo.Bytes('abc')[-1]", "array index -1 out of range (length 3)"},
        {"return Echo.Bytes('abc')[2^40]", "array index 1099511627776 out of range (length 3)"},
        {"Echo.Bytes('abc')[3] = 1", "array index 3 out of range (length 3)"},
        {"Echo.Bytes('abc')[0/0] = 1", "array index nan out of range (length 3)"},
    };
    for (auto& c : cases) EXPECT_EQ(ErrorOf(s, c.code), c.error) << c.code;
}

TEST_F(Boundary, ForgedObjectsAreRefusedNotFollowed) {
    // newproxy gives a userdata with no host object behind it, so a copied metatable must not be
    // enough to have it treated as one. The two collections at the end run whatever finalizer the
    // copies carry, which must not take the proxies for real objects either.
    EXPECT_EQ(RunLua(s, R"lua(
        local w = Widget.New()
        assert(type(getmetatable(w)) ~= 'table', 'the class metatable is readable')
        assert(not pcall(setmetatable, {}, getmetatable(Vec)))
        -- debug can still copy the metatable: the copy is not taken for a host object.
        local p = newproxy(true)
        debug.setmetatable(p, debug.getmetatable(w))
        local ok, err = pcall(function() return p.label end)
        assert(not ok and err:find('Widget expected, got userdata'), err)
        ok, err = pcall(function() p.count = 1 end)
        assert(not ok and err:find('Widget expected, got userdata'), err)
        ok = pcall(w.Pick, p, 1)
        assert(not ok)
        assert(tostring(p) == 'userdata' and p ~= w)
        local a = newproxy(true)
        debug.setmetatable(a, debug.getmetatable(Echo.Bytes('x')))
        assert(not pcall(function() return a[0] end) and not pcall(function() return #a end))
        assert(luabind.typeof(a) == 'userdata' and not luabind.isnull(a))
        p, a = nil, nil
        collectgarbage() collectgarbage()
    )lua"), "");
}

TEST_F(Boundary, OnlyTheLibrariesTheFlagsGiveAreOpen) {
    EXPECT_EQ(RunLua(s, R"lua(
        assert(ffi == nil and jit == nil)
        assert(package.preload.ffi == nil and package.loaded.ffi == nil and package.loaded.jit == nil)
        for _, name in ipairs({'ffi', 'jit', 'jit.util', 'jit.profile'}) do
            assert(not pcall(require, name), name)
        end
        assert(string and table and math and io and os and debug and bit and coroutine and package)
    )lua"), "");
    luabind::RuntimeServer extra;
    extra.Init(nullptr, nullptr, luabind::kExtraLibraries);
    luabind::State& e = *extra.GetState();
    // jit.status() returns true first when the compiler is on, so this checks that the JIT is
    // running and not just that its library can be loaded.
    EXPECT_EQ(RunLua(e, "assert(require('ffi').typeof and jit.version and jit.status())"), "");
    luabind::RuntimeServer plain;
    // The flags are independent: allowing native modules must not bring in ffi or jit.
    plain.Init(nullptr, nullptr, luabind::kNativeModules);
    EXPECT_EQ(RunLua(*plain.GetState(), "assert(jit == nil and not pcall(require, 'ffi'))"), "");
}

TEST_F(Boundary, ObjectsThatShareThemselvesAreSharedWhenLuaMakesThem) {
    EXPECT_EQ(RunLua(s, "local o = SelfSharing.New() assert(o:Twin() == 3) assert(SelfSharing():Twin() == 3)"), "");
}

TEST_F(Boundary, ABridgeIsReleasedOnceNoHostCallbackHoldsIt) {
    lua_State* L = s.L();
    ASSERT_EQ(RunLua(s, "for i = 1, 100 do Widget.SetUpdate('k', function() end) end"), "");
    // The first hundred rounds let the registry reach its normal size before it is measured. Each
    // later round replaces the callback under 'k', so one kept slot per round would add 20000, far
    // beyond the allowance of 8.
    int before = RegistrySize(L);
    ASSERT_EQ(RunLua(s, "for i = 1, 20000 do Widget.SetUpdate('k', function() n = i end) end"), "");
    EXPECT_LE(RegistrySize(L), before + 8);
    Widget::updates["k"]();
    EXPECT_EQ(s.GetGlobal("n").As<int>(), 20000);

    // While a host callback holds it, the same function gives the same callback; afterwards it
    // is bridged afresh and still works.
    ASSERT_EQ(RunLua(s, "w = Widget.New() f = function() hits = (hits or 0) + 1 end w:Take(f) w:Take(f)"), "");
    auto* w = s.GetGlobal("w").As<Widget*>().value();
    EXPECT_TRUE(luabind::SameCallback(w->taken[0], w->taken[1]));
    w->taken.clear();
    ASSERT_EQ(RunLua(s, "w:Take(f)"), "");
    w->taken[0]();
    // The two earlier callbacks were dropped without being called, so the single hit comes from
    // the new bridge.
    EXPECT_EQ(s.GetGlobal("hits").As<int>(), 1);

    // The last holder may go on another thread: the release waits for the main thread.
    std::function<void()> moved = std::move(w->taken[0]);
    w->taken.clear();
    int held = RegistrySize(L);
    // The closure is mutable so that the thread can empty its own copy, which makes the last
    // release happen there and not on the main thread. The Take calls that follow give the main
    // thread the chance to carry out the waiting release.
    std::thread([f = std::move(moved)]() mutable { f = nullptr; }).join();
    ASSERT_EQ(RunLua(s, "w:Take(function() end)"), "");
    w->taken.clear();
    ASSERT_EQ(RunLua(s, "w:Take(function() end)"), "");
    EXPECT_LE(RegistrySize(L), held);
}

TEST_F(Boundary, TableHandlesOffTheMainThreadRefuseAndSaySo) {
    ASSERT_EQ(RunLua(s, "t = {a = 1}"), "");
    luabind::LuaTable t = s.GetGlobal("t").AsTable();
    engine::LogCapture log;
    std::thread([&] {
        EXPECT_EQ(t.Get<int>("a"), std::nullopt);
        EXPECT_FALSE(t.Set("b", 2));
        EXPECT_TRUE(t.Pairs().empty());
        EXPECT_EQ(t.Length(), 0u);
    }).join();
    // One error for each of the four refused calls. Each returned an empty result instead of
    // throwing, and the checks below show that the table was left unchanged and still works on the
    // main thread.
    EXPECT_EQ(log.Count(engine::LogLevel::Error), 4u);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "Can't call lua function in bg thread"));
    EXPECT_EQ(t.Get<int>("a"), 1);
    EXPECT_EQ(t.Get<int>("b"), std::nullopt);
}

TEST_F(Boundary, RefusalsNameTheMemberThePositionAndTheLuaType) {
    // Take bridges f as function() and w keeps hold of it. That is what makes the later assignment
    // to onChange fail, since it needs function(number). With the colon call, w is argument 1, so
    // the callback is reported as argument 2.
    ASSERT_EQ(RunLua(s, "w = Widget.New() f = function() end w:Take(f)"), "");
    struct Case {
        const char* code;
        const char* error;
    } cases[] = {
        {"w:Take(Vec(1, 2))", "bad argument #2 to 'Take' (function expected, got Vec)"},
        {"w:Take({'+=', 5})", "bad argument #2 to 'Take' (expect valid Delegate, got table holding number)"},
        {"w.onChange = 5", "bad value for 'onChange' (expect valid Delegate, got number)"},
        {"w.onChange = Vec()", "bad value for 'onChange' (function expected, got Vec)"},
        {"w.onChange = f",
         "bad value for 'onChange' (function already bridged as function(), not function(number), got function)"},
        {"Echo.WhoOf(Vec())", "bad argument #1 to 'WhoOf' (Test.Base expected, got Vec)"},
    };
    for (auto& c : cases) EXPECT_EQ(ErrorOf(s, c.code), c.error) << c.code;
    // A class Lua was never given is named as Lua would name it, never by its C++ spelling.
    luabind::Class<Widget>(s.L(), "Widget").StaticMethod("Depth", [](const Middle& m) { return m.depth; });
    EXPECT_EQ(ErrorOf(s, "Widget.Depth(1)"), "bad argument #1 to 'Depth' (Middle expected, got number)");
}

TEST(BoundaryClosedState, InvalidFunctionNamesTheCulprit) {
    // Both are declared outside the block so that they outlive the state, which is closed at the
    // end of it. One is a bridged callback and the other a function handle, and the same error is
    // expected from each.
    std::function<void()> bridged;
    luabind::LuaFunction handle;
    {
        luabind::State s;
        ASSERT_EQ(RunLua(s, "function f()\nend"), "");
        lua_getglobal(s.L(), "f");
        luabind::checkDelegate(s.L(), -1, bridged);
        lua_pop(s.L(), 1);
        handle = s.GetGlobal("f").AsFunction();
    }
    for (auto call : {std::function<void()>(bridged), std::function<void()>([&] { handle.Call(); })}) {
        try {
            call();
            ADD_FAILURE();
        } catch (const luabind::Error& e) {
            std::string text = e.what();
            // rfind with position 0 can match only at the beginning, so the message must start
            // with this text; the reason, "closed", may stand anywhere after it.
            EXPECT_EQ(text.rfind("Call invalid function.", 0), 0u) << text;
            EXPECT_NE(text.find("closed"), std::string::npos) << text;
        }
    }
}

}  // namespace
