// The main-thread pump and the engine facade, driven frame by frame.
#include <gtest/gtest.h>

#include "NetTestSupport.h"
#include "engine/Clock.h"
#include "engine/Debug.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "netengine/CallbackTimer.h"
#include "netengine/ChannelMainWorker.h"
#include "netengine/NetEngineWrapper.h"
#include "netengine/TcpChannelImpl.h"
#include "netengine/UnityThreadRunner.h"

using namespace netengine;
using nettest::B;
using nettest::Eventually;
using nettest::S;

namespace {

// Puts a real engine loop on a manual clock, with the network threads running in real time.
// Handlers deliver when a test steps a frame, which lets it inspect the state between a task being
// queued and being run.
class PumpTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Debug::SetEcho(false);
        // Shortened for the tests and put back to 3000 in TearDown, because the value is shared by
        // the whole process.
        ChannelMainWorker::delayPeriod.store(50);
        clock = std::make_shared<engine::ManualClock>();
        eng = std::make_unique<engine::Engine>(engine::AppInfo{}, clock);
        // The pump is a component, so the engine must exist before this call.
        UnityThreadRunner::InitilizeInstance();
        runner = UnityThreadRunner::Instance();
    }
    void TearDown() override {
        // Engines are shut down while the pump and the engine loop still exist; the loop goes
        // last.
        NetEngineWrapper::shutdown();
        engines.clear();
        eng.reset();
        ChannelMainWorker::delayPeriod.store(3000);
        engine::Debug::SetEcho(true);
    }

    // Steps frames until `cond` holds or a few seconds of real time pass.
    bool StepUntil(const std::function<bool()>& cond, int timeoutMs = 5000) {
        // The deadline is in real time because the peers and network threads do not follow the
        // manual clock. The pause in each round gives those threads a chance to run.
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            clock->Advance(1.0 / 30);
            eng->Step();
            if (cond()) return true;
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    // Builds an engine whose channel handlers write "name.event" lines to the shared log, so one
    // log shows the order across several engines. Construction alone registers it with the pump;
    // no test has to do so before its tasks are delivered.
    std::shared_ptr<NetEngineWrapper> Make(int port, const std::string& name) {
        auto e = std::make_shared<NetEngineWrapper>("127.0.0.1", port, 1);
        e->registOnChannelOpen(OnOpen([this, name](bool r) { log.push_back(name + ".open:" + (r ? "1" : "0")); }));
        e->registOnChannelLogon(OnLogon([this, name](int64_t id, const Bytes&) { log.push_back(name + ".logon:" + std::to_string(id)); }));
        e->registOnChannelClosed(OnClosed([this, name] { log.push_back(name + ".closed"); }));
        e->registOnFailed(OnFailed([this, name] { log.push_back(name + ".failed"); }));
        engines.push_back(e);
        return e;
    }

    // Starts the engine, accepts its connection and answers its logon as user 9; the peer, once
    // the logon callback has run on the main thread (null when any step fails).
    std::unique_ptr<nettest::Peer> LogOn(nettest::Server& s, NetEngineWrapper& e, const std::string& name) {
        e.start(B("x"));
        auto p = s.Accept();
        if (!p || !p->AcceptLogon(9)) return nullptr;
        if (!StepUntil([&] { return Count(name + ".logon:9") == 1; })) return nullptr;
        return p;
    }

    OnResponse Recorder(const std::string& name) {
        return OnResponse([this, name](bool done, const OptBytes& raw, int32_t idx) {
            log.push_back(name + ".resp:" + std::to_string(idx) + ":" + (done ? "true:" : "false:") + (raw ? S(*raw) : "<none>"));
        });
    }

    size_t Count(const std::string& s) const { return static_cast<size_t>(std::count(log.begin(), log.end(), s)); }

    std::shared_ptr<engine::ManualClock> clock;
    std::unique_ptr<engine::Engine> eng;
    UnityThreadRunner* runner = nullptr;
    std::vector<std::shared_ptr<NetEngineWrapper>> engines;
    // Left without a lock because the handlers that write to it are expected to run inside Step on
    // the test's thread.
    std::vector<std::string> log;  // main thread only
};

// Records whether the pump had already delivered when this component updated.
class Observer final : public engine::MonoBehaviour {
public:
    std::function<void()> onUpdate;

protected:
    void Update() override {
        if (onUpdate) onUpdate();
    }
};

TEST_F(PumpTest, HandlersRunOnTheMainThreadInQueueOrderAndEnginesInCreationOrder) {
    nettest::Server sa, sb;
    auto a = Make(sa.port(), "A");
    auto b = Make(sb.port(), "B");
    // B is started first on purpose: the expected order below must come from creation, not from
    // which engine connected first.
    b->start(B("b"));
    a->start(B("a"));
    auto pa = sa.Accept();
    auto pb = sb.Accept();
    ASSERT_TRUE(pa && pb);
    ASSERT_TRUE(pb->AcceptLogon(2));
    ASSERT_TRUE(pa->AcceptLogon(1));
    // Nothing reaches the handlers until a frame runs, and then all of A's tasks come before B's.
    ASSERT_TRUE(Eventually([&] { return a->queuedTasks() == 2 && b->queuedTasks() == 2; }));
    // Both engines have their open and logon tasks waiting here, and still no handler has run.
    EXPECT_TRUE(log.empty());
    clock->Advance(0.1);
    eng->Step();
    EXPECT_EQ(log, (std::vector<std::string>{"A.open:1", "A.logon:1", "B.open:1", "B.logon:2"}));
    EXPECT_EQ(a->getLogonResponse().value_or(""), "welcome");
    EXPECT_EQ(a->getLogonData().value_or(""), "a");
}

// What the server starts (its requests, room messages, publications) reaches the handlers only
// through the pump: not before a frame runs, and on the main thread.
TEST_F(PumpTest, ServerInitiatedMessagesReachTheHandlersOnTheMainThread) {
    nettest::Server s;
    auto e = Make(s.port(), "E");
    auto p = LogOn(s, *e, "E");
    ASSERT_TRUE(p);
    const auto mainId = std::this_thread::get_id();
    nettest::Events heard;  // written from whichever thread calls a handler
    // Tags each event with the thread it ran on, so a handler called straight from the network
    // thread shows up as "@network" in the final comparison.
    auto note = [&heard, mainId](const std::string& what) {
        heard.Add(what + (std::this_thread::get_id() == mainId ? "@main" : "@network"));
    };
    e->registOnChannelRecv(OnRecv([note](const OptBytes& op, const Bytes&) { note("recv:" + S(op.value_or(Bytes{}))); }));
    e->registOnRcvRoomMsg(OnRoomMsg([note](int32_t room, int32_t, int32_t, const OptBytes&, const Bytes& m) {
        note("room:" + std::to_string(room) + ":" + S(m));
    }));
    e->subscribe("news", OnSubscribe([note](const Bytes& t, const Bytes& m) { note("sub:" + S(t) + ":" + S(m)); }));
    auto sub = p->ReadFrame();
    ASSERT_TRUE(sub && sub->type == 32);

    // Three four-byte numbers (4, 5, 6), then an op-code of length 1 holding the byte 0, then
    // "hey": 12 + 2 + 3 = 17 bytes. The handler sees 4 as the room.
    Bytes room;
    nettest::PutBE(room, 4, 4);
    nettest::PutBE(room, 5, 4);
    nettest::PutBE(room, 6, 4);
    nettest::Append(room, nettest::OpPayload(Bytes{0}, B("hey")));
    // Eight zero bytes, then the topic length 4 in two bytes, then topic and message run together.
    // The length splits "newsflash" into "news" and "flash".
    Bytes pub;
    nettest::PutBE(pub, 0, 8);
    nettest::PutBE(pub, 4, 2);
    nettest::Append(pub, B("newsflash"));
    p->SendFrame(48, 0, 0, room);
    p->SendFrame(33, 0, 0, pub);
    p->SendFrame(16, 0, 31, nettest::OpPayload(B("cmd"), B("x")));
    // The answer to the request comes after its handler's call, and after the frames before it.
    auto answer = p->ReadFrame();
    ASSERT_TRUE(answer && answer->type == 17 && answer->msgIdx == 31);
    // The answer proves that the network side has handled the three frames, so an empty list here
    // means they are waiting for the pump, not still on their way.
    EXPECT_TRUE(heard.All().empty()) << "a handler ran before any frame";
    ASSERT_TRUE(StepUntil([&] { return heard.All().size() == 3; }));
    EXPECT_EQ(heard.All(), (std::vector<std::string>{"room:4:hey@main", "sub:news:flash@main", "recv:cmd@main"}));
}

TEST_F(PumpTest, PumpRunsBeforeOtherComponentsInTheSameFrame) {
    auto* obs = engine::GameObject::Create("observer")->AddComponent<Observer>();
    nettest::Server s;
    auto e = Make(s.port(), "E");
    bool seenInSameFrame = false;
    // Just one frame is stepped after the tasks are queued, so a filled log at this point means
    // the pump delivered earlier in that same frame.
    obs->onUpdate = [&] {
        if (!log.empty()) seenInSameFrame = true;
    };
    e->start(B("x"));
    auto p = s.Accept();
    ASSERT_TRUE(p && p->AcceptLogon(5));
    ASSERT_TRUE(Eventually([&] { return e->queuedTasks() == 2; }));
    eng->Step();
    EXPECT_EQ(log.size(), 2u);
    EXPECT_TRUE(seenInSameFrame);
    // The observer is created after the pump, so creation order could explain the result above;
    // checking the execution order pins the real reason.
    EXPECT_EQ(runner->ExecutionOrder(), -300);
}

TEST_F(PumpTest, RequestRoundTripAndRoomMessageOpCodes) {
    nettest::Server s;
    auto e = Make(s.port(), "E");
    e->start(B("x"));
    auto p = s.Accept();
    ASSERT_TRUE(p && p->AcceptLogon(9));
    // Waiting for the logon callback as well as the connection matters, since a send before the
    // logon is refused with index 0.
    ASSERT_TRUE(StepUntil([&] { return e->isConnected() && Count("E.logon:9") == 1; }));

    int32_t idx = e->send("op\xC3\xA9", B("payload"), Recorder("E"));
    EXPECT_EQ(idx, 1);
    auto f = p->ReadFrame();
    ASSERT_TRUE(f);
    // The two UTF-8 bytes C3 A9 become the single byte E9, so the op-code has length 3 on the
    // wire.
    EXPECT_EQ(f->payload, nettest::OpPayload(Bytes{'o', 'p', 0xE9}, B("payload"))) << "one byte per character";
    p->SendFrame(17, 9, idx, B("done"));
    ASSERT_TRUE(StepUntil([&] { return Count("E.resp:1:true:done") == 1; }));

    e->sendRoomMsg(1, 2, 3, true, B("m"), Recorder("E"));
    e->sendRoomMsg(1, 2, 3, false, B("m"), Recorder("E"));
    // The two room messages differ just in the boolean, and the frames must arrive in sending
    // order: true gives op byte 1, false gives 0.
    for (uint8_t op : {1, 0}) {
        auto r = p->ReadFrame();
        ASSERT_TRUE(r);
        EXPECT_EQ(r->type, 48);
        // Offset 12 follows the three four-byte numbers and holds the op-code length; the op-code
        // itself is at 13.
        EXPECT_EQ(r->payload.at(12), 1);
        EXPECT_EQ(r->payload.at(13), op);
    }
}

TEST_F(PumpTest, PausedPumpDeliversAfterResume) {
    nettest::Server s;
    auto e = Make(s.port(), "E");
    auto p = LogOn(s, *e, "E");
    ASSERT_TRUE(p);
    runner->pauseTask();
    // A pause holds back delivery to handlers, not network traffic: the request still reaches the
    // server and its answer is still queued.
    int32_t idx = e->send("op", B("q"), Recorder("E"));
    ASSERT_TRUE(p->ReadFrame());
    p->SendFrame(17, 9, idx, B("a"));
    ASSERT_TRUE(Eventually([&] { return e->queuedTasks() == 1; }));
    // Five frames pass without delivery, then a single frame after the resume is enough.
    for (int i = 0; i < 5; ++i) eng->Step();
    EXPECT_EQ(Count("E.resp:1:true:a"), 0u);
    runner->resumeTask();
    eng->Step();
    EXPECT_EQ(Count("E.resp:1:true:a"), 1u);
}

TEST_F(PumpTest, PauseFromATaskLeavesTheRestQueued) {
    nettest::Server s;
    auto e = Make(s.port(), "E");
    // Replaces the handler set by Make, so the log gets "open" instead of "E.open:1".
    e->registOnChannelOpen(OnOpen([this](bool) {
        log.push_back("open");
        runner->pauseTask();
    }));
    engine::LogCapture cap;
    e->start(B("x"));
    auto p = s.Accept();
    ASSERT_TRUE(p && p->AcceptLogon(9));
    ASSERT_TRUE(Eventually([&] { return e->queuedTasks() == 2; }));
    eng->Step();
    // Open and logon were both queued, yet the pause takes effect between two tasks of the same
    // frame. The logon task must survive it and run after the resume.
    EXPECT_EQ(log, std::vector<std::string>{"open"});
    EXPECT_TRUE(cap.Contains("paused, return from getting task"));
    runner->resumeTask();
    eng->Step();
    EXPECT_EQ(Count("E.logon:9"), 1u);
}

TEST_F(PumpTest, CancelRemovesAnAnswerAlreadyQueued) {
    nettest::Server s;
    auto e = Make(s.port(), "E");
    auto p = LogOn(s, *e, "E");
    ASSERT_TRUE(p);

    engine::LogCapture cap;
    // Two requests go out and just the first is answered, which puts one in the task list and
    // leaves the other waiting in the channel. Cancel then meets three cases: queued, pending and
    // unknown.
    int32_t queued = e->send("op", B("1"), Recorder("E"));
    int32_t pending = e->send("op", B("2"), Recorder("E"));
    ASSERT_TRUE(p->ReadFrame() && p->ReadFrame());
    p->SendFrame(17, 9, queued, B("a"));
    ASSERT_TRUE(Eventually([&] { return e->queuedTasks() == 1; }));
    // False does not mean that nothing happened. The queued answer is taken off the list, and the
    // frames stepped at the end show that its callback stays silent.
    EXPECT_FALSE(e->cancel(queued)) << "the answer had already left the channel";
    EXPECT_TRUE(cap.Contains("found " + std::to_string(queued) + " task in UITask list, removed!"));
    // True is the result for a request that is still waiting for its answer.
    EXPECT_TRUE(e->cancel(pending));
    EXPECT_TRUE(cap.Contains(std::to_string(pending) + " task has been removed in Network list"));
    EXPECT_FALSE(e->cancel(99));
    EXPECT_TRUE(cap.Contains(engine::LogLevel::Warning, "99 task not found in UI thread!"));
    for (int i = 0; i < 3; ++i) eng->Step();
    EXPECT_EQ(Count("E.resp:1:true:a"), 0u);
}

TEST_F(PumpTest, RunQueuesFromWorkersAndIsRefusedOnTheMainThread) {
    EXPECT_THROW(
        {
            try {
                // The exception is caught here to check its text, then rethrown so that
                // EXPECT_THROW can check its type.
                UnityThreadRunner::Run([] {});
            } catch (const std::runtime_error& e) {
                EXPECT_STREQ(e.what(), "This api can not be called in unity thread");
                throw;
            }
        },
        std::runtime_error);
    engine::LogCapture cap;
    std::thread t([this] {
        UnityThreadRunner::Run([this] { log.push_back("first"); });
        // The throwing action sits between two good ones to show that the pump logs the error and
        // carries on with the next.
        UnityThreadRunner::Run([] { throw std::runtime_error("handler broke"); });
        UnityThreadRunner::Run([this] { log.push_back("third"); });
    });
    // Joining first means that the three actions are queued before the frame, so the empty log
    // shows that Run does not execute them on the calling thread.
    t.join();
    EXPECT_TRUE(log.empty());
    eng->Step();
    EXPECT_EQ(log, (std::vector<std::string>{"first", "third"}));
    EXPECT_TRUE(cap.Contains(engine::LogLevel::Error, "ignore exception while handle task:handler broke"));
    eng->Step();
    EXPECT_EQ(log.size(), 2u) << "each action runs once";
}

TEST_F(PumpTest, WarnsElevenTimesWithoutProducersAndRejectsDuplicates) {
    engine::LogCapture cap;
    for (int i = 0; i < 20; ++i) eng->Step();
    // No engine exists in this test yet, so the frames find no producer. Twenty frames give eleven
    // warnings, which shows that the warning stops instead of filling the log.
    EXPECT_EQ(cap.Count(engine::LogLevel::Warning), 11u);

    auto e = std::make_shared<NetEngineWrapper>("127.0.0.1", 1, 1);
    cap.Clear();
    // The constructor has already registered this engine, so this explicit call is the duplicate.
    runner->registTaskProductor(e.get());
    EXPECT_TRUE(cap.Contains(engine::LogLevel::Error, "ignore duplicate task productor:"));
}

TEST_F(PumpTest, MissingResponseCallbackFailsOnlyItsTask) {
    nettest::Server s;
    auto e = Make(s.port(), "E");
    auto p = LogOn(s, *e, "E");
    ASSERT_TRUE(p);
    engine::LogCapture cap;
    // An empty callback is accepted at the call. The failure appears later, when the pump runs the
    // answer's task, and is logged there.
    e->sendRoomMsg(1, 2, 3, true, B("m"), OnResponse());
    auto f = p->ReadFrame();
    ASSERT_TRUE(f);
    p->SendFrame(17, 9, f->msgIdx, B("r"));
    ASSERT_TRUE(StepUntil([&] { return cap.Contains("ignore exception while handle task:"); }));
}

TEST_F(PumpTest, ShutdownStopsStartedEnginesAndIsRepeatable) {
    nettest::Server s;
    auto e = Make(s.port(), "E");
    // Shutdown must also cope with an engine that was created but not started.
    auto never = Make(s.port(), "N");
    auto p = LogOn(s, *e, "E");
    ASSERT_TRUE(p);
    int32_t idx = e->send("op", B("q"), Recorder("E"));
    ASSERT_TRUE(p->ReadFrame());
    NetEngineWrapper::shutdown();
    NetEngineWrapper::shutdown();
    EXPECT_TRUE(p->ClosedByClient());
    EXPECT_FALSE(e->isConnected());
    // Unregistered from the pump: the final tasks (closed, failed) stay in the engine's list.
    EXPECT_TRUE(Eventually([&] { return e->queuedTasks() == 2; }));
    for (int i = 0; i < 3; ++i) eng->Step();
    EXPECT_EQ(Count("E.resp:" + std::to_string(idx) + ":false:<none>"), 0u);
    // The count is unchanged after three frames, so the pump no longer takes tasks from this
    // engine. It also shows that the unanswered request added no task of its own.
    EXPECT_EQ(e->queuedTasks(), 2u);
}

// Started engines are kept for the whole run; a stopped one must still let go of its socket.
TEST_F(PumpTest, StoppedEnginesCloseTheirLastSocket) {
    nettest::Server s;
    // Counted after the listener is open, so that its descriptor belongs to the baseline.
    const int fds0 = nettest::OpenFds();
    for (int i = 0; i < 50; ++i) {
        auto e = std::make_shared<NetEngineWrapper>("127.0.0.1", s.port(), 1);
        // With just a logon handler set, one queued task marks the logon; engines from Make queue
        // one for open as well and would reach two.
        e->registOnChannelLogon(OnLogon([](int64_t, const Bytes&) {}));
        e->start(B("x"));
        auto p = s.Accept();
        ASSERT_TRUE(p && p->AcceptLogon(9)) << "engine " << i;
        // The logon task is queued once the writer holds the socket too.
        ASSERT_TRUE(Eventually([&] { return e->queuedTasks() == 1; })) << "engine " << i;
        e->stop();
        ASSERT_TRUE(p->ClosedByClient()) << "engine " << i;
    }
    // Polled because the client may release its descriptor slightly after the peer has seen the
    // connection close.
    EXPECT_TRUE(Eventually([&] { return nettest::OpenFds() <= fds0; }))
        << nettest::OpenFds() - fds0 << " descriptors left open";
}

// A stop that Lua asks for (its own stop, or shutdown) keeps pending callbacks registered and
// never calls them; a send on the stopped engine is refused as on one not yet connected.
TEST_F(PumpTest, StopsAskedForLeavePendingRequestsUnanswered) {
    // Both ways of stopping run through the same checks, each with its own server and engine and a
    // cleared log.
    for (bool viaShutdown : {false, true}) {
        SCOPED_TRACE(viaShutdown ? "shutdown" : "stop");
        log.clear();
        nettest::Server s;
        auto e = Make(s.port(), "E");
        auto p = LogOn(s, *e, "E");
        ASSERT_TRUE(p);
        int32_t idx = e->send("op", B("q"), Recorder("E"));
        ASSERT_TRUE(p->ReadFrame());
        if (viaShutdown) {
            NetEngineWrapper::shutdown();
            // Shutdown takes the engine off the pump, so without this the failed event would never
            // be delivered and a wrongly queued answer would go unnoticed.
            runner->registTaskProductor(e.get());  // to see what the engine queued meanwhile
        } else {
            e->stop();
        }
        ASSERT_TRUE(StepUntil([&] { return Count("E.failed") == 1; }));
        // Index 0 marks a refused send, and the recorder passed here must stay silent too.
        EXPECT_EQ(e->send("op", B("late"), Recorder("E")), 0);
        for (int i = 0; i < 5; ++i) eng->Step();
        EXPECT_EQ(std::count_if(log.begin(), log.end(), [](auto& l) { return l.rfind("E.resp:", 0) == 0; }), 0)
            << "no callback of a stopped engine runs";
        EXPECT_TRUE(e->isPending(idx));
        // A short wait, because the expected result is that no frame comes; the closed connection
        // normally ends it sooner.
        EXPECT_FALSE(p->ReadFrame(100)) << "nothing sent after the stop";
    }
}

TEST_F(PumpTest, DestroyingThePumpShutsTheEnginesDown) {
    nettest::Server s;
    auto e = Make(s.port(), "E");
    e->start(B("x"));
    auto p = s.Accept();
    ASSERT_TRUE(p && p->AcceptLogon(9));
    ASSERT_TRUE(StepUntil([&] { return e->isConnected(); }));
    engine::LogCapture cap;
    // Destroying the game object takes the pump with it. The test never calls shutdown itself
    // before the checks, so the closed connection must come from the pump's own teardown.
    engine::Object::Destroy(runner->gameObject());
    eng->Step();
    EXPECT_TRUE(cap.Contains(engine::LogLevel::Error, "prepare to shutdown all engines."));
    EXPECT_TRUE(p->ClosedByClient());
}

TEST_F(PumpTest, ProducersRemovedByATaskAreSkippedSafely) {
    nettest::Server sa, sb;
    auto a = Make(sa.port(), "A");
    auto b = Make(sb.port(), "B");
    // The handler removes its own engine and the one after it while the pump is still going
    // through the producers.
    a->registOnChannelOpen(OnOpen([&](bool) {
        log.push_back("A.open");
        runner->unregistTaskProductor(a.get());
        runner->unregistTaskProductor(b.get());
    }));
    a->start(B("a"));
    b->start(B("b"));
    auto pa = sa.Accept();
    auto pb = sb.Accept();
    ASSERT_TRUE(pa && pb && pa->AcceptLogon(1) && pb->AcceptLogon(2));
    ASSERT_TRUE(Eventually([&] { return a->queuedTasks() == 2 && b->queuedTasks() == 2; }));
    eng->Step();
    // A's logon task and both of B's tasks are left queued: removal stops the current engine's
    // remaining tasks as well as the later engine.
    EXPECT_EQ(log, std::vector<std::string>{"A.open"});
    // Registered in reverse, B before A, and the next frame delivers in that order. The pump
    // follows registration order, which equals creation order only while nobody registers again.
    runner->registTaskProductor(b.get());
    runner->registTaskProductor(a.get());
    eng->Step();
    EXPECT_EQ(log, (std::vector<std::string>{"A.open", "B.open:1", "B.logon:2", "A.logon:1"}));
}

}  // namespace
