// The Lua-visible network classes, by their script names and members, on a real Lua state,
// and one real round trip driven from Lua: a loopback server, Lua `send` with a Lua function
// that the pump calls on the main thread with (true, payload, index).
#include <gtest/gtest.h>

#include <functional>
#include <thread>

#include "NetTestSupport.h"
#include "engine/Clock.h"
#include "engine/Debug.h"
#include "engine/ComponentRegistry.h"
#include "engine/Engine.h"
#include "luahost/BindLists.h"
#include "luabind/Luabind.h"
#include "netengine/ChannelMainWorker.h"
#include "netengine/NetEngineLua.h"
#include "netengine/NetEngineWrapper.h"
#include "netengine/Types.h"
#include "netengine/UnityThreadRunner.h"
#include "support/LuaChunk.h"

using namespace netengine;

namespace {

std::thread::id mainThreadId;

// Lua global `onMain()`: whether the calling thread is the test's main thread.
int OnMain(lua_State* L) {
    lua_pushboolean(L, std::this_thread::get_id() == mainThreadId);
    return 1;
}

class LuaApiTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Debug::SetEcho(false);
        mainThreadId = std::this_thread::get_id();
        ChannelMainWorker::delayPeriod.store(50);
        clock = std::make_shared<engine::ManualClock>();
        eng = std::make_unique<engine::Engine>(engine::AppInfo{}, clock);
        UnityThreadRunner::InitilizeInstance();
        lua = std::make_unique<luabind::State>();
        for (auto& e : LuaBindings()) e.registrar(lua->L());
        lua_register(lua->L(), "onMain", &OnMain);
    }
    void TearDown() override {
        NetEngineWrapper::shutdown();
        lua.reset();
        eng.reset();
        ChannelMainWorker::delayPeriod.store(3000);
        engine::Debug::SetEcho(true);
    }

    std::string Run(const std::string& code) {
        return testsupport::RunLua(*lua, code);
    }
    std::string Eval(const std::string& expr) {
        EXPECT_EQ(Run("__r = tostring(" + expr + ")"), "") << expr;
        return lua->GetGlobal("__r").As<std::string>().value_or("?");
    }
    bool StepUntil(const std::function<bool()>& cond, int timeoutMs = 5000) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            clock->Advance(1.0 / 30);
            eng->Step();
            if (cond()) return true;
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    bool StepUntil(const std::string& luaCond, int timeoutMs = 5000) {
        return StepUntil([&] { return Eval(luaCond) == "true"; }, timeoutMs);
    }

    // Lua creates engine `e` for the server and starts it; the peer once Lua has heard the logon.
    std::unique_ptr<nettest::Peer> LogOnFromLua(nettest::Server& server, const std::string& setup = "") {
        lua->SetGlobal("port", server.port());
        EXPECT_EQ(Run("e = NetEngine.io.NetEngineWrapper.New('127.0.0.1', port, 3)\n" + setup +
                      "\ne:registOnChannelLogon(function() loggedOn = true end)\ne:start('hello')"),
                  "");
        auto peer = server.Accept();
        if (!peer || !peer->AcceptLogon(42)) return nullptr;
        if (!StepUntil("loggedOn == true")) return nullptr;
        return peer;
    }

    std::shared_ptr<engine::ManualClock> clock;
    std::unique_ptr<engine::Engine> eng;
    std::unique_ptr<luabind::State> lua;
};

TEST_F(LuaApiTest, ClassesAndMembersUnderThePartsNames) {
    EXPECT_EQ(Run(R"lua(
        local function has(t, names)
            for _, n in ipairs(names) do
                assert(t[n] ~= nil, "missing member " .. n)
            end
        end
        local W = NetEngine.io.NetEngineWrapper
        local e = W.New("127.0.0.1", 1, 3)
        has(e, {"getTask", "start", "disconnect", "stop", "sendRoomMsg", "cancel", "isPending", "send",
                "publish", "subscribe", "unsubscribe", "registOnChannelLogon", "registOnChannelOpen",
                "registOnChannelClosed", "registOnChannelRecv", "registOnRcvRoomMsg", "registOnFailed",
                "registOnPong", "isConnected", "setMaxErrCnt", "addErrorCnt", "getErrorCnt", "getLogonData",
                "getLogonResponse", "getHost", "getPort"})
        has(W, {"shutdown", "getSystemTime"})
        assert(e:getHost() == "127.0.0.1" and e:getPort() == 1)
        assert(e:isConnected() == false)
        assert(e:getTask() == nil)
        assert(e:addErrorCnt() == false and e:addErrorCnt() == false and e:addErrorCnt() == true)
        assert(e:getErrorCnt() == 0)
        assert(type(W.getSystemTime()) == "number")
        -- before the first logon nothing is sent
        assert(e:send("op", "x", function() end) == 0)

        local B = NetEngine.BinUtils
        assert(B.New() ~= nil)
        has(B, {"toBytes", "fromBytes", "ntohs", "ntohi", "ntohl", "htons", "htoni", "htonl", "toByteArray",
                "toLongValue", "toIntValue", "getSimpleHex", "getHex", "UnixTimeNow"})
        assert(B.toIntValue(B.toByteArray(258)) == 258)
        assert(B.toIntValue(B.toByteArray(258), 0) == 258)
        assert(B.getSimpleHex("\10\255") == " 0a ff")
        assert(B.fromBytes(B.toBytes("abc")) == "abc")

        local H = NetEngine.utils.AsynHttpRequest
        has(H.New("127.0.0.1", 1), {"request"})

        local L = NetEngine.LogUtils
        assert(L.New() ~= nil)
        has(L, {"setLogger", "setLoggerEmpty", "getLogger"})

        local R = UnityThreadRunner
        has(R, {"Run", "Instance"})
        has(R.Instance, {"registTaskProductor", "unregistTaskProductor", "pauseTask", "resumeTask"})
        local ok, err = pcall(R.Run, function() end)
        assert(not ok and tostring(err):find("This api can not be called in unity thread", 1, true), tostring(err))

        local N = NTCPListener
        has(N.New(), {"Start"})
    )lua"),
              "");
    // Not visible to Lua: the channel's pause, the pump's class constructor.
    EXPECT_EQ(Eval("NetEngine.io.NetEngineWrapper.New('127.0.0.1', 1, 3).pause"), "nil");
    EXPECT_EQ(Eval("UnityThreadRunner.New"), "nil");
}

// What the app calls at start-up puts the six classes into the program's list, in the Part's order.
TEST_F(LuaApiTest, StartUpHandsTheClassesToTheLuaHost) {
    netengine::RegisterComponentTypes();
    EXPECT_NE(engine::ComponentRegistry::Find("UnityThreadRunner"), nullptr);
    std::vector<std::string> names;
    for (auto& e : luahost::BindList("BindCustom"))
        if (e.name.rfind("NetEngine.", 0) == 0 || e.name == "UnityThreadRunner" || e.name == "NTCPListener")
            names.push_back(e.name);
    EXPECT_EQ(names, (std::vector<std::string>{"NTCPListener", "NetEngine.io.NetEngineWrapper", "NetEngine.BinUtils",
                                               "NetEngine.utils.AsynHttpRequest", "UnityThreadRunner",
                                               "NetEngine.LogUtils"}));
}

// Lua pauses the pump, takes its engine off the producers and puts it back, and pauses from
// inside a handler: the handlers run only while the pump runs and the engine is a producer, in
// the order the engine queued them.
TEST_F(LuaApiTest, PumpPauseAndProducersFromLua) {
    nettest::Server server;
    lua->SetGlobal("port", server.port());
    ASSERT_EQ(Run(R"lua(
        seen = {}
        r = UnityThreadRunner.Instance
        e = NetEngine.io.NetEngineWrapper.New("127.0.0.1", port, 3)
        e:registOnChannelOpen(function() seen[#seen + 1] = "open"; r:pauseTask() end)
        e:registOnChannelLogon(function() seen[#seen + 1] = "logon" end)
        e:registOnChannelRecv(function() seen[#seen + 1] = "recv" end)
        r:unregistTaskProductor(e)
        r:registTaskProductor(e)
        r:pauseTask()
        e:start("x")
    )lua"),
              "");
    auto peer = server.Accept();
    ASSERT_TRUE(peer && peer->AcceptLogon(42));
    peer->SendFrame(16, 0, 5, nettest::OpPayload(nettest::B("cmd"), nettest::B("m")));
    // Answered once its handler's task (and those of open and logon before it) is queued.
    auto answer = peer->ReadFrame();
    ASSERT_TRUE(answer && answer->type == 17);

    auto frames = [&](int n) {
        for (int i = 0; i < n; ++i) {
            clock->Advance(1.0 / 30);
            eng->Step();
        }
    };
    const std::string seen = "table.concat(seen, ',')";
    frames(3);
    EXPECT_EQ(Eval(seen), "") << "paused";
    ASSERT_EQ(Run("r:unregistTaskProductor(e); r:resumeTask()"), "");
    frames(3);
    EXPECT_EQ(Eval(seen), "") << "not a producer";
    ASSERT_EQ(Run("r:registTaskProductor(e)"), "");
    frames(1);
    EXPECT_EQ(Eval(seen), "open") << "the open handler paused the pump";
    frames(3);
    EXPECT_EQ(Eval(seen), "open");
    ASSERT_EQ(Run("r:resumeTask()"), "");
    frames(1);
    EXPECT_EQ(Eval(seen), "open,logon,recv");
}

TEST_F(LuaApiTest, RoundTripThroughTheLuaApi) {
    nettest::Server server;
    lua->SetGlobal("port", server.port());
    ASSERT_EQ(Run(R"lua(
        e = NetEngine.io.NetEngineWrapper.New("127.0.0.1", port, 3)
        e:registOnChannelLogon(function(userId, data) logon = {userId, NetEngine.BinUtils.fromBytes(data), onMain()} end)
        e:start("hello")
    )lua"),
              "");
    std::unique_ptr<nettest::Peer> peer;
    std::optional<nettest::Frame> logonFrame;
    std::thread srv([&] {
        peer = server.Accept();
        if (peer) logonFrame = peer->AcceptLogon(42, nettest::B("welcome"));
    });
    ASSERT_TRUE(StepUntil("logon ~= nil"));
    srv.join();
    ASSERT_TRUE(logonFrame);
    EXPECT_EQ(logonFrame->type, 0);
    EXPECT_EQ(nettest::S(logonFrame->payload), "hello");
    EXPECT_EQ(Eval("logon[1]"), "42");
    EXPECT_EQ(Eval("logon[2]"), "welcome");
    EXPECT_EQ(Eval("logon[3]"), "true");
    EXPECT_EQ(Eval("e:getLogonResponse()"), "welcome");
    EXPECT_EQ(Eval("e:isConnected()"), "true");

    ASSERT_EQ(Run(R"lua(
        idx = e:send("op\195\169", "ping", function(done, raw, index)
            answer = {done, NetEngine.BinUtils.fromBytes(raw), index, onMain()}
        end)
    )lua"),
              "");
    EXPECT_EQ(Eval("idx"), "1");
    auto req = peer->ReadFrame();
    ASSERT_TRUE(req);
    EXPECT_EQ(req->type, 16);
    EXPECT_EQ(req->userId, 42);
    EXPECT_EQ(req->msgIdx, 1);
    // Op-code text as ISO-8859-1 (U+00E9, two bytes of UTF-8 in Lua, is one byte), then the message.
    Bytes op = {'o', 'p', 0xE9};
    EXPECT_EQ(req->payload, nettest::OpPayload(op, nettest::B("ping")));
    peer->SendFrame(17, 42, req->msgIdx, nettest::B("pong"));

    ASSERT_TRUE(StepUntil("answer ~= nil"));
    EXPECT_EQ(Eval("answer[1]"), "true");
    EXPECT_EQ(Eval("answer[2]"), "pong");
    EXPECT_EQ(Eval("answer[3]"), "1");
    EXPECT_EQ(Eval("answer[4]"), "true");
    EXPECT_EQ(Eval("e:isPending(1)"), "false");
}

// An op-code or topic the wire cannot carry is a Lua error at the call; nothing is queued and
// the engine goes on sending.
TEST_F(LuaApiTest, OverlongOpCodeOrTopicIsALuaError) {
    nettest::Server server;
    auto peer = LogOnFromLua(server);
    ASSERT_TRUE(peer);
    EXPECT_EQ(Run(R"lua(
        local function refused(f, what)
            local ok, err = pcall(f)
            assert(not ok, what .. " was accepted")
            assert(tostring(err):find("longer than", 1, true), tostring(err))
        end
        refused(function() e:send(string.rep("o", 256), "m", function() end) end, "op-code")
        refused(function() e:publish(string.rep("t", 32768), "m") end, "publish topic")
        refused(function() e:subscribe(string.rep("t", 32768), function() end) end, "subscribe topic")
        -- one character above U+00FF is one byte, so 255 of them fit
        assert(e:send(string.rep("\195\169", 255), "m", function() end) == 1)
    )lua"),
              "");
    auto f = peer->ReadFrame();
    ASSERT_TRUE(f);
    EXPECT_EQ(f->type, 16);
    EXPECT_EQ(f->msgIdx, 1);
    EXPECT_EQ(f->payload, nettest::OpPayload(Bytes(255, 0xE9), nettest::B("m")));
}

// Every handler is wrapped, an absent one too: the subscription still goes to the server, and
// a publication on it fails only its own task on the main thread.
TEST_F(LuaApiTest, SubscribeWithoutAHandlerStillSubscribes) {
    nettest::Server server;
    auto peer = LogOnFromLua(server);
    ASSERT_TRUE(peer);
    ASSERT_EQ(Run("e:subscribe('news', nil)"), "");
    auto f = peer->ReadFrame();
    ASSERT_TRUE(f);
    EXPECT_EQ(f->type, 32);
    EXPECT_EQ(nettest::S(f->payload), "news");

    engine::LogCapture cap;
    Bytes pub;
    nettest::PutBE(pub, 0, 8);
    nettest::PutBE(pub, 4, 2);
    nettest::Append(pub, nettest::B("newsflash"));
    peer->SendFrame(33, 0, 0, pub);
    EXPECT_TRUE(StepUntil([&] { return cap.Contains(engine::LogLevel::Error, "ignore exception while handle task:"); }));
    EXPECT_FALSE(cap.Contains("Sub Callback for news not found!"));
    EXPECT_EQ(Eval("e:isConnected()"), "true");
}

}  // namespace
