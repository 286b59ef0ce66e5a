// The channel against loopback servers that follow the protocol's byte layout.
#include <gtest/gtest.h>

#include <limits>
#include <map>

#include "NetTestSupport.h"
#include "engine/Debug.h"
#include "netengine/BinUtils.h"
#include "netengine/CallbackTimer.h"
#include "netengine/ChannelMainWorker.h"
#include "netengine/TcpChannelImpl.h"

using namespace netengine;
using nettest::B;
using nettest::Eventually;
using nettest::Frame;
using nettest::OpenFds;
using nettest::S;

namespace {

std::string Text(const OptBytes& b) { return b ? S(*b) : "<none>"; }

// Counts log lines, not matches: a line holding the fragment twice still adds one.
size_t LinesWith(const engine::LogCapture& cap, const std::string& fragment) {
    size_t n = 0;
    for (auto& l : cap.Lines()) n += l.text.find(fragment) != std::string::npos;
    return n;
}

// Channel callbacks turn what they get into short strings in `ev`, and the tests wait for those
// strings instead of sharing variables with the channel's threads. Timing and address lookup are
// process-wide settings, so TearDown puts them back.
class ChannelTest : public ::testing::Test {
protected:
    // A delay period of 50 instead of 3000 keeps reconnects short. The thread and timer counts are
    // taken before a channel exists, as the baseline for the leak check.
    void SetUp() override {
        engine::Debug::SetEcho(false);
        ChannelMainWorker::delayPeriod.store(50);
        CallbackTimer::TICK_MSEC.store(1000);
        threads0 = EngineThread::LiveThreads();
        timers0 = CallbackTimer::LiveTimers();
    }
    // The order matters: stop and drop the channel, wait for its threads, and restore the shared
    // settings last, so that a thread on its way out does not meet changed values.
    void TearDown() override {
        // Some tests build their own channel and leave `ch` null.
        if (ch) ch->stop();
        ch.reset();
        // Every thread of the channel ends once it is stopped and dropped.
        EXPECT_TRUE(Eventually([&] {
            return EngineThread::LiveThreads() <= threads0 && CallbackTimer::LiveTimers() <= timers0;
        }));
        // Two tests install a resolver of their own; an empty one takes its place for the tests
        // that follow.
        ChannelMainWorker::SetResolver({});
        ChannelMainWorker::delayPeriod.store(3000);
        ChannelMainWorker::sendWaitMs.store(2000);
        CallbackTimer::TICK_MSEC.store(1000);
        engine::Debug::SetEcho(true);
    }

    // Builds the channel and registers the handlers but does not start it, so the first event
    // cannot arrive ahead of its handler. The handlers capture the fixture, which is another
    // reason why the channel's threads must end before the fixture goes.
    std::shared_ptr<TcpChannelImpl> Open(const std::string& host, int port, int timeout = 1) {
        ch = std::make_shared<TcpChannelImpl>(host, port, timeout);
        ch->regist(OnOpen([this](bool r) { ev.Add(r ? "open:1" : "open:0"); }));
        ch->regist(OnLogon([this](int64_t id, const Bytes& d) { ev.Add("logon:" + std::to_string(id) + ":" + S(d)); }));
        ch->regist(OnClosed([this] { ev.Add("closed"); }));
        ch->regist(OnFailed([this] { ev.Add("failed"); }));
        ch->regist(OnRecv([this](const OptBytes& op, const Bytes& m) { ev.Add("recv:" + Text(op) + ":" + S(m)); }));
        ch->regist(OnRoomMsg([this](int32_t r, int32_t s, int32_t t, const OptBytes& op, const Bytes& m) {
            ev.Add("room:" + std::to_string(r) + ":" + std::to_string(s) + ":" + std::to_string(t) + ":" +
                   BinUtils::getSimpleHex(op.value_or(Bytes{})) + ":" + S(m));
        }));
        ch->regist(OnPong([this](int64_t seq, int64_t) { ev.Add("pong:" + std::to_string(seq)); }));
        return ch;
    }

    // Stops and drops the channel, waits for its threads to end and forgets its events.
    void Close() {
        ch->stop();
        ch.reset();
        EXPECT_TRUE(Eventually([&] {
            return EngineThread::LiveThreads() <= threads0 && CallbackTimer::LiveTimers() <= timers0;
        }));
        // Cleared after the threads have ended, so a late event cannot slip into the next round's
        // log and satisfy one of its waits.
        ev.Clear();
    }

    OnResponse Recorder() {
        return OnResponse([this](bool done, const OptBytes& raw, int32_t idx) {
            ev.Add("resp:" + std::to_string(idx) + ":" + (done ? "true" : "false") + ":" + Text(raw));
        });
    }

    // Starts the channel and completes its logon with user id 42.
    std::unique_ptr<nettest::Peer> Connect(nettest::Server& server, const Bytes& logonData = B("hi")) {
        ch->start(logonData);
        auto peer = server.Accept();
        // A null result tells the caller that nobody connected; tests check it with
        // ASSERT_TRUE(peer) before going on.
        if (!peer) return nullptr;
        auto logon = peer->AcceptLogon(42);
        // EXPECT, because a fatal ASSERT returns without a value and does not compile in a
        // function that returns one.
        EXPECT_TRUE(logon.has_value());
        EXPECT_TRUE(ev.WaitCount("logon:42:welcome", 1));
        // The logon event alone is not taken as proof that the channel accepts sends, so the
        // connected state is awaited as well; a send made too early returns 0.
        EXPECT_TRUE(Eventually([&] { return ch->isConnect(); }));
        return peer;
    }

    std::shared_ptr<TcpChannelImpl> ch;
    nettest::Events ev;
    int threads0 = 0;
    int timers0 = 0;
};

TEST_F(ChannelTest, LogonSendsTheLogonDataAndTakesTheUserId) {
    nettest::Server server;
    Open("127.0.0.1", server.port());
    // The refusal is index 0 and uses up no number: the first send after the logon gets 1.
    EXPECT_EQ(ch->send(B("op"), B("early"), Recorder()), 0) << "nothing is sent before the logon";
    ch->start(B("credentials"));
    auto peer = server.Accept();
    ASSERT_TRUE(peer);
    auto logon = peer->ReadFrame();
    ASSERT_TRUE(logon);
    // The logon goes out as type 0 with user id 0, because the id is not known until the server's
    // reply.
    EXPECT_EQ(logon->type, 0);
    EXPECT_EQ(logon->userId, 0);
    EXPECT_EQ(logon->msgIdx, 0);
    EXPECT_EQ(S(logon->payload), "credentials");
    // The reply is type 1. Its header carries the user id, 42, and its payload becomes the logon
    // response.
    peer->SendFrame(1, 42, 0, B("welcome"));
    ASSERT_TRUE(ev.WaitCount("logon:42:welcome", 1));
    // The open event has to come before the logon event, whatever follows.
    EXPECT_EQ(ev.All().front(), "open:1");
    EXPECT_EQ(Text(ch->getLogonResponse()), "welcome");
    EXPECT_TRUE(Eventually([&] { return ch->isConnect(); }));

    // Every later message carries the logon user id.
    EXPECT_EQ(ch->send(B("op"), B("m"), Recorder()), 1);
    auto req = peer->ReadFrame();
    ASSERT_TRUE(req);
    EXPECT_EQ(req->userId, 42);
}

// Three requests are in flight together and are answered as 3, 1, 2, so pairing answers by arrival
// order would hand "answer3" to the first request.
TEST_F(ChannelTest, ResponsesOutOfOrderReachTheirRequests) {
    nettest::Server server;
    Open("127.0.0.1", server.port());
    auto peer = Connect(server);
    ASSERT_TRUE(peer);
    std::vector<int32_t> idx;
    for (const char* m : {"one", "two", "three"}) idx.push_back(ch->send(B("op"), B(m), Recorder()));
    EXPECT_EQ(idx, (std::vector<int32_t>{1, 2, 3}));
    for (int i = 0; i < 3; ++i) {
        auto f = peer->ReadFrame();
        ASSERT_TRUE(f);
        // Type 16 is a request and type 17 its response; the index in the header ties the two
        // together.
        EXPECT_EQ(f->type, 16);
        EXPECT_EQ(f->msgIdx, i + 1);
        EXPECT_EQ(f->payload, nettest::OpPayload(B("op"), B(i == 0 ? "one" : i == 1 ? "two" : "three")));
    }
    EXPECT_TRUE(ch->isPending(2));
    for (int i : {3, 1, 2}) peer->SendFrame(17, 42, i, B("answer" + std::to_string(i)));
    // Waits for three responses in whatever order, then the counts below show that each request
    // got its own answer once.
    ASSERT_TRUE(ev.WaitFor([](auto& e) { return std::count_if(e.begin(), e.end(), [](auto& s) { return s.rfind("resp:", 0) == 0; }) == 3; }));
    EXPECT_EQ(ev.Count("resp:1:true:answer1"), 1u);
    EXPECT_EQ(ev.Count("resp:2:true:answer2"), 1u);
    EXPECT_EQ(ev.Count("resp:3:true:answer3"), 1u);
    EXPECT_FALSE(ch->isPending(2));
}

TEST_F(ChannelTest, ServerRequestsAreAnsweredOnlyWithAHandler) {
    nettest::Server server;
    Open("127.0.0.1", server.port());
    auto peer = Connect(server);
    ASSERT_TRUE(peer);
    // OpPayload puts a length byte before the op code, so this payload is 3, "cmd", "body".
    peer->SendFrame(16, 0, 77, nettest::OpPayload(B("cmd"), B("body")));
    auto answer = peer->ReadFrame();
    ASSERT_TRUE(answer);
    // The automatic answer repeats the server's index 77, carries the logon user id and has no
    // payload.
    EXPECT_EQ(answer->type, 17);
    EXPECT_EQ(answer->msgIdx, 77);
    EXPECT_EQ(answer->userId, 42);
    EXPECT_TRUE(answer->payload.empty());
    // The handler sees the whole payload, length byte included.
    EXPECT_EQ(ev.Count("recv:cmd:\x03" "cmdbody"), 1u);

    engine::LogCapture cap;
    // An empty handler takes the registered one away.
    ch->regist(OnRecv());
    peer->SendFrame(16, 0, 78, nettest::OpPayload(B(""), B("x")));
    ASSERT_TRUE(Eventually([&] { return cap.Contains("callback not registed, ignore Type:Request"); }));
    // This send is a marker. The request was already ignored when the log line appeared, and TCP
    // keeps order, so a response to 78 would have to be read before this frame.
    ch->send(B("op"), B("after"), Recorder());
    auto next = peer->ReadFrame();
    ASSERT_TRUE(next);
    EXPECT_EQ(next->type, 16) << "no Response was sent for the unhandled request";
}

TEST_F(ChannelTest, PublishSubscribeAndUnsubscribe) {
    nettest::Server server;
    Open("127.0.0.1", server.port());
    auto peer = Connect(server);
    ASSERT_TRUE(peer);
    ch->subscribe(B("news"), OnSubscribe([this](const Bytes& t, const Bytes& m) { ev.Add("sub:" + S(t) + ":" + S(m)); }));
    auto sub = peer->ReadFrame();
    ASSERT_TRUE(sub);
    // Subscribing sends type 32 with the bare topic as its payload; unsubscribing below uses type
    // 34.
    EXPECT_EQ(sub->type, 32);
    EXPECT_EQ(S(sub->payload), "news");

    // A publish payload is the sender in 8 bytes, the topic length in 2, then topic and message
    // with nothing between them. Length 4 splits "newsflash" into "news" and "flash".
    Bytes pub;
    nettest::PutBE(pub, 9, 8);
    nettest::PutBE(pub, 4, 2);
    for (char c : std::string("newsflash")) pub.push_back(static_cast<uint8_t>(c));
    peer->SendFrame(33, 0, 0, pub);
    ASSERT_TRUE(ev.WaitCount("sub:news:flash", 1));

    ch->publish(B("chat"), B("hey"));
    auto out = peer->ReadFrame();
    ASSERT_TRUE(out);
    EXPECT_EQ(out->type, 33);
    EXPECT_EQ(out->msgIdx, 0);
    EXPECT_EQ(nettest::GetBE(out->payload, 0, 8), 42u) << "the sender is the logon user id";
    EXPECT_EQ(nettest::GetBE(out->payload, 8, 2), 4u);
    // The topic starts at byte 10, after the 8 bytes of sender and the 2 of topic length.
    EXPECT_EQ(S(Bytes(out->payload.begin() + 10, out->payload.end())), "chathey");

    engine::LogCapture cap;
    ch->unSubscribe(B("news"));
    auto unsub = peer->ReadFrame();
    ASSERT_TRUE(unsub);
    EXPECT_EQ(unsub->type, 34);
    // The same bytes that reached the handler before now find none, and end in a warning instead
    // of a callback.
    peer->SendFrame(33, 0, 0, pub);
    EXPECT_TRUE(Eventually([&] { return cap.Contains(engine::LogLevel::Warning, "Sub Callback for news not found!"); }));
}

TEST_F(ChannelTest, RoomMessagesBothWays) {
    nettest::Server server;
    Open("127.0.0.1", server.port());
    auto peer = Connect(server);
    ASSERT_TRUE(peer);
    int32_t idx = ch->sendRoomMsg(5, 6, 7, Bytes{1}, B("hello"), Recorder());
    EXPECT_EQ(idx, 1);
    auto f = peer->ReadFrame();
    ASSERT_TRUE(f);
    EXPECT_EQ(f->type, 48);
    EXPECT_EQ(f->msgIdx, 1);
    // Three big-endian 4-byte numbers come first, in the order of the arguments, followed by the
    // same length, op code and message layout that a request has.
    Bytes expect;
    nettest::PutBE(expect, 5, 4);
    nettest::PutBE(expect, 6, 4);
    nettest::PutBE(expect, 7, 4);
    Bytes rest = nettest::OpPayload(Bytes{1}, B("hello"));
    expect.insert(expect.end(), rest.begin(), rest.end());
    EXPECT_EQ(f->payload, expect);

    Bytes in;
    nettest::PutBE(in, 100, 4);
    nettest::PutBE(in, 200, 4);
    // -1 travels as FF FF FF FF and must reach the callback as a signed -1, not as 4294967295.
    nettest::PutBE(in, static_cast<uint32_t>(-1), 4);
    Bytes r2 = nettest::OpPayload(Bytes{0}, B("yo"));
    in.insert(in.end(), r2.begin(), r2.end());
    peer->SendFrame(48, 0, 3, in);
    // The op code is the single byte 0, which the hex helper prints as " 00" with a leading space.
    EXPECT_TRUE(ev.WaitCount("room:100:200:-1: 00:yo", 1));
}

// Lengths the wire cannot carry are refused to the caller before anything is queued; the
// writer stays up and the next message goes out.
TEST_F(ChannelTest, OverlongOpCodesAndTopicsAreRefusedToTheCaller) {
    nettest::Server server;
    Open("127.0.0.1", server.port());
    auto peer = Connect(server);
    ASSERT_TRUE(peer);
    OnSubscribe handler([](const Bytes&, const Bytes&) {});
    // Both are one past the limit. An op code's length has one byte, so 255 is the most; a topic's
    // length is a signed 2-byte number, so 32767 is.
    const Bytes op256(256, 'o'), topic32768(32768, 't');
    EXPECT_THROW(ch->send(op256, B("m"), Recorder()), std::invalid_argument);
    EXPECT_THROW(ch->sendRoomMsg(1, 2, 3, op256, B("m"), Recorder()), std::invalid_argument);
    EXPECT_THROW(ch->publish(topic32768, B("m")), std::invalid_argument);
    EXPECT_THROW(ch->subscribe(topic32768, handler), std::invalid_argument);
    // The refused sends took no index either, as the valid send further down still gets 1.
    EXPECT_FALSE(ch->isPending(1));
    {
        // The map is shared with the channel, so even a test reads it under its lock.
        std::lock_guard lock(ch->subscribesLock);
        EXPECT_TRUE(ch->subscribes.empty()) << "a refused subscription registers no handler";
    }

    // The longest that fit go out whole, after nothing else.
    EXPECT_EQ(ch->send(Bytes(255, 'o'), B("m"), Recorder()), 1);
    ch->publish(Bytes(32767, 't'), B("m"));
    auto req = peer->ReadFrame();
    ASSERT_TRUE(req);
    EXPECT_EQ(req->type, 16);
    EXPECT_EQ(req->msgIdx, 1);
    EXPECT_EQ(req->payload, nettest::OpPayload(Bytes(255, 'o'), B("m")));
    auto pub = peer->ReadFrame();
    ASSERT_TRUE(pub);
    EXPECT_EQ(pub->type, 33);
    EXPECT_EQ(nettest::GetBE(pub->payload, 8, 2), 32767u);
    // 10 bytes of sender and topic length, the whole topic, and one byte of message.
    EXPECT_EQ(pub->payload.size(), 10u + 32767u + 1u);
}

TEST_F(ChannelTest, PongSetsHalfTheRoundTrip) {
    nettest::Server server;
    Open("127.0.0.1", server.port());
    auto peer = Connect(server);
    ASSERT_TRUE(peer);
    // Half of (the clock at receipt - the pong's timestamp), cut towards zero, whatever the
    // server put there: the clock at receipt lies between the two readings around the exchange.
    const int64_t now = BinUtils::UnixTimeNow();
    // Past, far past, future, and the two ends of the 64-bit range. A stamp 1000001 ahead of the
    // clock gives -1000001 / 2 = -500000, as the division cuts towards zero.
    const int64_t stamps[] = {now - 400, now - 1000000000, now + 1000001, std::numeric_limits<int64_t>::min(),
                              std::numeric_limits<int64_t>::max()};
    int64_t seq = 11;
    for (int64_t stamp : stamps) {
        SCOPED_TRACE("timestamp " + std::to_string(stamp));
        Bytes p;
        nettest::PutBE(p, static_cast<uint64_t>(seq), 8);
        nettest::PutBE(p, static_cast<uint64_t>(stamp), 8);
        const int64_t before = BinUtils::UnixTimeNow();
        peer->SendFrame(65, 0, 0, p);
        // The sequence number differs for each stamp, so the wait cannot be met by an earlier
        // pong.
        ASSERT_TRUE(ev.WaitCount("pong:" + std::to_string(seq), 1));
        const int64_t after = BinUtils::UnixTimeNow();
        // The difference from the smallest 64-bit stamp does not fit in 64 bits, so it is taken in
        // 128. Its half fits again.
        auto half = [&](int64_t clock) { return static_cast<int64_t>((static_cast<__int128>(clock) - stamp) / 2); };
        // A later clock never gives a smaller half, so the halves of the two readings enclose the
        // right answer without knowing the exact moment of receipt.
        EXPECT_GE(ch->getLatency(), half(before));
        EXPECT_LE(ch->getLatency(), half(after));
        ++seq;
    }

    ch->ping();
    auto ping = peer->ReadFrame();
    ASSERT_TRUE(ping);
    EXPECT_EQ(ping->type, 64);
    EXPECT_EQ(nettest::GetBE(ping->payload, 0, 8), 0u);
}

TEST_F(ChannelTest, UnansweredRequestIsResentThenFailsAndStopsTheChannel) {
    CallbackTimer::TICK_MSEC.store(100);
    nettest::Server server;
    Open("127.0.0.1", server.port(), 1);
    auto peer = Connect(server);
    ASSERT_TRUE(peer);
    int32_t idx = ch->send(B("op"), B("lost"), Recorder());
    std::vector<Frame> seen;
    // One original and three resends. After these the request is out of tries and its next expiry
    // is a failure.
    for (int i = 0; i < 4; ++i) {
        auto f = peer->ReadFrame();
        ASSERT_TRUE(f) << "copy " << i;
        seen.push_back(*f);
    }
    for (auto& f : seen) {
        EXPECT_EQ(f.msgIdx, idx);
        EXPECT_EQ(f.payload, nettest::OpPayload(B("op"), B("lost")));
    }
    // A second request still waiting when the first fails learns it too, once.
    int32_t other = ch->send(B("op"), B("second"), Recorder());
    // The first request fails a further wait after its last copy, which is the gap in which the
    // second one was sent.
    ASSERT_TRUE(ev.WaitCount("resp:" + std::to_string(idx) + ":false:<none>", 1));
    ASSERT_TRUE(ev.WaitCount("resp:" + std::to_string(other) + ":false:<none>", 1));
    EXPECT_TRUE(peer->ClosedByClient());
    EXPECT_TRUE(ev.WaitCount("failed", 1));
    EXPECT_FALSE(ch->isConnect());
    // The second request could be reported by the stop and again by its own expiry; it must hear
    // of the failure once.
    EXPECT_EQ(ev.Count("resp:" + std::to_string(other) + ":false:<none>"), 1u);
}

// When each copy of an unanswered request goes out, for the time-out the channel was built with.
// A request added between two ticks expires at the wait-th tick after the next one, and each
// resend is put into the next bucket: the k-th resend leaves no sooner than
// wait + (k - 1) * (wait + 1) ticks after the send. Only lower bounds: load can delay, never hasten.
TEST_F(ChannelTest, ResendsFollowTheChannelsTimeOut) {
    constexpr int tick = 40;
    CallbackTimer::TICK_MSEC.store(tick);
    struct Case {
        int timeout;
        int wait;  // buckets the wheel waits
    };
    // Below one second counts as one second.
    const Case cases[] = {{1, 1}, {2, 2}, {5, 5}, {0, 1}, {-1, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE("timeout " + std::to_string(c.timeout));
        nettest::Server server;
        Open("127.0.0.1", server.port(), c.timeout);
        auto peer = Connect(server);
        ASSERT_TRUE(peer);
        // Taken before the send and compared after the read, so the measured time can be longer
        // than the real gap but not shorter.
        auto t0 = std::chrono::steady_clock::now();
        int32_t idx = ch->send(B("op"), B("lost"), Recorder());
        ASSERT_TRUE(peer->ReadFrame());
        for (int k = 1; k <= 3; ++k) {
            ASSERT_TRUE(peer->ReadFrame()) << "resend " << k;
            auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count();
            // For a time-out of 5 the bounds are 5, 11 and 17 ticks, or 200, 440 and 680 ms. For 1
            // they are 1, 3 and 5 ticks, or 40, 120 and 200 ms.
            EXPECT_GE(ms, (c.wait + (k - 1) * (c.wait + 1)) * tick) << "resend " << k;
        }
        ASSERT_TRUE(ev.WaitCount("resp:" + std::to_string(idx) + ":false:<none>", 1));
        ASSERT_TRUE(ev.WaitCount("failed", 1));
        // Without the clearing in Close, the logon event of this round would satisfy Connect's
        // wait in the next one.
        Close();
    }
}

// The time-out is one value for the process: building a channel with a negative one must not
// break the timer of a channel already running.
TEST_F(ChannelTest, NegativeTimeOutElsewhereLeavesTheTimerRunning) {
    CallbackTimer::TICK_MSEC.store(20);
    engine::LogCapture cap;
    nettest::Server server;
    Open("127.0.0.1", server.port(), 1);
    auto peer = Connect(server);
    ASSERT_TRUE(peer);
    // This channel is not started: constructing it is enough to change the shared time-out. The
    // log line awaited next shows that the running timer has met the new value.
    auto other = std::make_shared<TcpChannelImpl>("127.0.0.1", nettest::RefusedPort(), -1);
    ASSERT_TRUE(Eventually([&] { return cap.Contains(engine::LogLevel::Log, "null task list"); }));
    // The wheel still turns after meeting the bad value.
    int32_t idx = ch->send(B("op"), B("q"), Recorder());
    ASSERT_TRUE(peer->ReadFrame());
    ASSERT_TRUE(peer->ReadFrame()) << "resent by the wheel";
    peer->SendFrame(17, 42, idx, B("ok"));
    ASSERT_TRUE(ev.WaitCount("resp:" + std::to_string(idx) + ":true:ok", 1));
    EXPECT_TRUE(ch->isConnect());
    // Checked after a resend, so the wheel has ticked on past the bad value and had the chance to
    // log again.
    EXPECT_EQ(LinesWith(cap, "null task list"), 1u) << "logged once, not on every tick";
}

// Whole seconds far beyond a day still give the logon a time-out rather than none at all.
TEST_F(ChannelTest, HugeTimeOutsStillLetTheLogonThrough) {
    // 2147484 seconds are 2147484000 ms, just over the 32-bit signed maximum of 2147483647. The
    // other two lie further beyond it.
    for (int timeout : {2147484, 3000000, std::numeric_limits<int32_t>::max()}) {
        SCOPED_TRACE("timeout " + std::to_string(timeout));
        nettest::Server server;
        Open("127.0.0.1", server.port(), timeout);
        auto peer = Connect(server);
        ASSERT_TRUE(peer);
        EXPECT_EQ(ev.Count("failed"), 0u);
        Close();
    }
}

TEST_F(ChannelTest, AnswerAfterAResendCompletesNormally) {
    CallbackTimer::TICK_MSEC.store(100);
    nettest::Server server;
    Open("127.0.0.1", server.port(), 1);
    auto peer = Connect(server);
    ASSERT_TRUE(peer);
    int32_t idx = ch->send(B("op"), B("slow"), Recorder());
    ASSERT_TRUE(peer->ReadFrame());
    ASSERT_TRUE(peer->ReadFrame()) << "the resend";
    // Two copies are out under one index, and a single answer to that index settles the request.
    peer->SendFrame(17, 42, idx, B("late"));
    ASSERT_TRUE(ev.WaitCount("resp:1:true:late", 1));
    // Later ticks find no record: no further copy and no failure.
    EXPECT_FALSE(peer->ReadFrame(600));
    // The 600 ms of silence above are six ticks. With a time-out of 1, copies are about two ticks
    // apart, so another resend would have shown.
    EXPECT_EQ(ev.Count("failed"), 0u);
}

TEST_F(ChannelTest, CancelledRequestIsDroppedWithoutStoppingTheChannel) {
    CallbackTimer::TICK_MSEC.store(50);
    nettest::Server server;
    Open("127.0.0.1", server.port(), 1);
    auto peer = Connect(server);
    ASSERT_TRUE(peer);
    int32_t idx = ch->send(B("op"), B("x"), Recorder());
    EXPECT_TRUE(ch->cancel(idx));
    // The first cancel removed the callback, so a second one finds nothing and says so.
    EXPECT_FALSE(ch->cancel(idx));
    EXPECT_FALSE(ch->isPending(idx));
    // Cancelling takes back the callback, not the message: the copies still go out on schedule.
    // Running out of tries then ends quietly, where an uncancelled request would stop the channel.
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(peer->ReadFrame()) << "sent once and resent three times";
    EXPECT_FALSE(peer->ReadFrame(500));
    engine::LogCapture cap;
    // An answer for the cancelled index is logged and dropped, and the connection stays up.
    peer->SendFrame(17, 42, idx, B("too late"));
    EXPECT_TRUE(Eventually([&] { return cap.Contains("callback not found for: Type:Response"); }));
    EXPECT_TRUE(ch->isConnect());
    EXPECT_EQ(ev.Count("failed"), 0u);
    auto all = ev.All();
    // No response event at all: a cancelled request hears neither success nor failure.
    EXPECT_EQ(all.end(), std::find_if(all.begin(), all.end(), [](auto& s) { return s.rfind("resp:", 0) == 0; }));
}

TEST_F(ChannelTest, RefusedPortCountsErrorsUntilTheLimit) {
    engine::LogCapture cap;
    Open("127.0.0.1", nettest::RefusedPort());
    ch->setMaxErrCnt(3);
    ch->start(B("hi"));
    ASSERT_TRUE(ev.WaitCount("failed", 1));
    // Each refused connection reports open:0 and adds one error. The third reaches the limit and
    // turns into the single failed event.
    EXPECT_EQ(ev.Count("open:0"), 3u);
    EXPECT_TRUE(cap.Contains(engine::LogLevel::Error, "too many errors:3, stopped！"));
    EXPECT_TRUE(cap.Contains("error count increased to 2"));
    EXPECT_TRUE(cap.Contains("ChannelMainWorker will quit:True, errCnt:3"));
    EXPECT_FALSE(ch->isConnect());
}

TEST_F(ChannelTest, RotatesThroughAddressesAndReconnectsAfterTheServerCloses) {
    nettest::Server a("127.0.0.1");
    // The channel has one port for every address, so the second server listens on the first one's
    // port under another loopback address.
    nettest::Server b("127.0.0.2", a.port());
    ChannelMainWorker::SetResolver([](const std::string&) { return std::vector<std::string>{"127.0.0.1", "127.0.0.2"}; });
    Open("game.test", a.port());
    // Counted with both listeners open and the channel not yet started, so only connection sockets
    // can raise it.
    int fds0 = OpenFds();
    ch->start(B("hi"));
    // The first attempt goes to the second address.
    auto first = b.Accept();
    ASSERT_TRUE(first);
    ASSERT_TRUE(first->AcceptLogon(42));
    ASSERT_TRUE(ev.WaitCount("logon:42:welcome", 1));
    for (int round = 0; round < 3; ++round) {
        first->Close();
        ASSERT_TRUE(ev.WaitCount("closed", static_cast<size_t>(round + 1)));
        // The first connection went to b, so the rounds expect a, b, a.
        auto& next = round % 2 == 0 ? a : b;
        first = next.Accept();
        ASSERT_TRUE(first) << "round " << round;
        // A new user id per round, 43 to 45, makes each logon event distinct, so the wait cannot
        // match an older one.
        ASSERT_TRUE(first->AcceptLogon(43 + round));
        ASSERT_TRUE(ev.WaitCount("logon:" + std::to_string(43 + round) + ":welcome", 1));
    }
    EXPECT_EQ(ev.Count("failed"), 0u);
    // The sockets of the dropped connections were closed, not leaked.
    // One client socket and the test's own end of it.
    EXPECT_TRUE(Eventually([&] { return OpenFds() <= fds0 + 2; })) << OpenFds() << " vs " << fds0;
}

TEST_F(ChannelTest, DisconnectReconnectsWithoutCountingAnError) {
    nettest::Server server;
    Open("127.0.0.1", server.port());
    // With a limit of 1, a single counted error would end the channel, so the second logon shows
    // that a requested disconnect counts as none.
    ch->setMaxErrCnt(1);
    auto peer = Connect(server);
    ASSERT_TRUE(peer);
    ch->disconnect();
    ASSERT_TRUE(ev.WaitCount("closed", 1));
    auto again = server.Accept();
    ASSERT_TRUE(again);
    ASSERT_TRUE(again->AcceptLogon(42));
    EXPECT_TRUE(ev.WaitCount("logon:42:welcome", 2));
    EXPECT_EQ(ev.Count("failed"), 0u);
}

// Message indices are never reused within a channel: a reconnect goes on counting, and a
// request pending across it is resent to the new connection under its own index.
TEST_F(ChannelTest, IndicesRunOnAcrossReconnects) {
    CallbackTimer::TICK_MSEC.store(50);
    nettest::Server server;
    Open("127.0.0.1", server.port(), 1);
    auto peer = Connect(server);
    ASSERT_TRUE(peer);
    EXPECT_EQ(ch->send(B("op"), B("one"), Recorder()), 1);
    auto f = peer->ReadFrame();
    ASSERT_TRUE(f);
    peer->SendFrame(17, 42, f->msgIdx, B("a1"));
    ASSERT_TRUE(ev.WaitCount("resp:1:true:a1", 1));
    EXPECT_EQ(ch->send(B("op"), B("two"), Recorder()), 2);
    // Read but not answered, which leaves "two" pending when the connection goes.
    ASSERT_TRUE(peer->ReadFrame());

    peer->Close();
    ASSERT_TRUE(ev.WaitCount("closed", 1));
    peer = server.Accept();
    ASSERT_TRUE(peer && peer->AcceptLogon(42));
    ASSERT_TRUE(ev.WaitCount("logon:42:welcome", 2));
    // A send before this point could return 0 and spoil the expected index.
    ASSERT_TRUE(Eventually([&] { return ch->isConnect(); }));
    EXPECT_EQ(ch->send(B("op"), B("three"), Recorder()), 3);
    // The resend and the new message may come in either order, and "two" may come more than once.
    // Keyed by message, the loop ends once both have been seen.
    std::map<std::string, int32_t> seen;  // message -> index, on the new connection
    while (seen.size() < 2) {
        auto g = peer->ReadFrame();
        ASSERT_TRUE(g);
        // Skips the length byte and the two bytes of "op".
        seen[S(Bytes(g->payload.begin() + 3, g->payload.end()))] = g->msgIdx;
    }
    EXPECT_EQ(seen["three"], 3);
    EXPECT_EQ(seen["two"], 2) << "the resend keeps its index";
    peer->SendFrame(17, 42, 2, B("a2"));
    peer->SendFrame(17, 42, 3, B("a3"));
    EXPECT_TRUE(ev.WaitCount("resp:2:true:a2", 1));
    EXPECT_TRUE(ev.WaitCount("resp:3:true:a3", 1));
}

// Each successful logon clears the error count: with a limit of two, a refused address before
// every connection never adds up to the limit.
TEST_F(ChannelTest, LogonResetsTheErrorCount) {
    nettest::Server server("127.0.0.1");
    // Nothing listens on the second address; each round tries it first.
    ChannelMainWorker::SetResolver([](const std::string&) { return std::vector<std::string>{"127.0.0.1", "127.0.0.2"}; });
    Open("game.test", server.port());
    ch->setMaxErrCnt(2);
    ch->start(B("hi"));
    for (int round = 0; round < 3; ++round) {
        auto peer = server.Accept();
        ASSERT_TRUE(peer) << "round " << round;
        ASSERT_TRUE(peer->AcceptLogon(42));
        ASSERT_TRUE(ev.WaitCount("logon:42:welcome", static_cast<size_t>(round + 1)));
        EXPECT_EQ(ch->worker()->errorCount(), 0);
        peer->Close();
        ASSERT_TRUE(ev.WaitCount("closed", static_cast<size_t>(round + 1)));
    }
    ASSERT_TRUE(server.Accept()) << "still reconnecting";
    // One refusal in each of the three rounds and one before the last accept. Without the reset,
    // the second would have reached the limit.
    EXPECT_EQ(ev.Count("open:0"), 4u);
    EXPECT_EQ(ev.Count("failed"), 0u);
}

TEST_F(ChannelTest, FrameLengthLimitAndSplitLengths) {
    nettest::Server server;
    Open("127.0.0.1", server.port());
    auto peer = Connect(server);
    ASSERT_TRUE(peer);
    int32_t idx = ch->send(B("op"), B("q"), Recorder());
    ASSERT_TRUE(peer->ReadFrame());

    // A length split over two segments is read whole.
    Bytes frame = nettest::WithLength(nettest::Body(17, 42, idx, B("split")));
    // Two of the four length bytes go first. The pause after them lets the reader see an
    // incomplete length instead of both parts in one read.
    peer->SendRaw(Bytes(frame.begin(), frame.begin() + 2));
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    peer->SendRaw(Bytes(frame.begin() + 2, frame.end()));
    ASSERT_TRUE(ev.WaitCount("resp:1:true:split", 1));

    // The largest accepted body.
    ch->subscribe(B("big"), OnSubscribe([this](const Bytes&, const Bytes& m) { ev.Add("big:" + std::to_string(m.size())); }));
    ASSERT_TRUE(peer->ReadFrame());
    Bytes pub;
    nettest::PutBE(pub, 0, 8);
    nettest::PutBE(pub, 3, 2);
    pub.insert(pub.end(), {'b', 'i', 'g'});
    // The limit covers the whole body: 13 bytes of header, 13 of sender, topic length and topic,
    // and the message. That leaves 3145727 - 26 = 3145701 bytes.
    size_t msgSize = 3145727 - 13 - pub.size();
    pub.resize(pub.size() + msgSize, 0x5A);
    peer->SendFrame(33, 0, 0, pub);
    ASSERT_TRUE(ev.WaitCount("big:" + std::to_string(msgSize), 1));

    // One byte more is refused and the channel reconnects.
    engine::LogCapture cap;
    // 00 30 00 00 is 3145728. No body follows, so the refusal must come from the length alone,
    // before waiting for the rest.
    peer->SendRaw(Bytes{0x00, 0x30, 0x00, 0x00});
    ASSERT_TRUE(ev.WaitCount("closed", 1));
    EXPECT_TRUE(cap.Contains(engine::LogLevel::Error, "message too big, length:3145728"));
    EXPECT_TRUE(cap.Contains("[0000]  00 30 00 00"));
    auto again = server.Accept();
    ASSERT_TRUE(again);
    EXPECT_TRUE(again->AcceptLogon(42));
}

TEST_F(ChannelTest, MalformedFramesEndTheConnectionNotTheProcess) {
    nettest::Server server;
    Open("127.0.0.1", server.port());
    auto peer = Connect(server);
    ASSERT_TRUE(peer);
    // Each entry breaks a different stage of reading. FF FF FF F0 is -16 as a signed length, and
    // the topic length 80 00 is -32768.
    const std::vector<Bytes> bad = {
        nettest::WithLength(nettest::Body(34, 0, 0, B("topic"))),        // not decodable
        nettest::WithLength(Bytes{17, 0, 0}),                            // shorter than the header
        Bytes{0xFF, 0xFF, 0xFF, 0xF0},                                   // negative length
        nettest::WithLength(nettest::Body(64, 0, 0, Bytes{1, 2, 3})),    // short ping payload
        nettest::WithLength(nettest::Body(33, 0, 0, Bytes{0, 0, 0, 0, 0, 0, 0, 0, 0x80, 0})),  // negative topic
    };
    for (size_t i = 0; i < bad.size(); ++i) {
        peer->SendRaw(bad[i]);
        ASSERT_TRUE(ev.WaitCount("closed", i + 1)) << "case " << i;
        peer = server.Accept();
        ASSERT_TRUE(peer) << "case " << i;
        ASSERT_TRUE(peer->AcceptLogon(42));
        // Connect already accounts for one logon, so case i waits for number i + 2.
        ASSERT_TRUE(ev.WaitCount("logon:42:welcome", i + 2));
    }
    // Still usable.
    int32_t idx = ch->send(B("op"), B("fine"), Recorder());
    ASSERT_TRUE(peer->ReadFrame());
    peer->SendFrame(17, 42, idx, B("ok"));
    EXPECT_TRUE(ev.WaitCount("resp:" + std::to_string(idx) + ":true:ok", 1));
}

TEST_F(ChannelTest, SilentServerFailsTheLogonAfterTheTimeOut) {
    engine::LogCapture cap;
    nettest::Server server;
    Open("127.0.0.1", server.port(), 1);
    ch->start(B("hi"));
    auto peer = server.Accept();
    ASSERT_TRUE(peer);
    // The logon is read and left unanswered, so the connection is fine and only the reply is
    // missing.
    ASSERT_TRUE(peer->ReadFrame());
    // The wait of 4000 ms leaves ample room over the one-second time-out. A logon without a reply
    // ends the channel; it does not lead to a reconnect.
    ASSERT_TRUE(ev.WaitCount("failed", 1, 4000));
    EXPECT_TRUE(cap.Contains("Timeout."));
    EXPECT_FALSE(ch->isConnect());
    EXPECT_TRUE(peer->ClosedByClient());
}

TEST_F(ChannelTest, ShortLogonReplyFailsTheChannel) {
    nettest::Server server;
    Open("127.0.0.1", server.port(), 1);
    ch->start(B("hi"));
    auto peer = server.Accept();
    ASSERT_TRUE(peer);
    ASSERT_TRUE(peer->ReadFrame());
    // The length promises 20 bytes, 3 arrive and the peer closes. A reply cut off during the logon
    // fails the channel, while a bad frame after the logon makes it reconnect.
    peer->SendRaw(Bytes{0, 0, 0, 20, 1, 0, 0});
    peer->Close();
    ASSERT_TRUE(ev.WaitCount("failed", 1));
    EXPECT_FALSE(ch->isConnect());
    EXPECT_EQ(ch->send(B("op"), B("m"), Recorder()), 0);
}

// A peer that stops reading fills the socket and then the writer's queue. One send waits out
// its time for room; after that sends fail at once, as on a channel that is not connected,
// until the queue has room again.
TEST_F(ChannelTest, StalledPeerMakesSendsFailAtOnceUntilTheQueueDrains) {
    using Clock = std::chrono::steady_clock;
    auto msSince = [](Clock::time_point t) {
        return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t).count();
    };
    constexpr int wait = 300;
    ChannelMainWorker::sendWaitMs.store(wait);
    engine::LogCapture cap;
    nettest::Server server;
    // A time-out of 60 keeps the unanswered requests from expiring and being resent while the
    // queue is being filled.
    Open("127.0.0.1", server.port(), 60);
    auto peer = Connect(server);
    ASSERT_TRUE(peer);
    const Bytes big(256 * 1024, 'x');
    bool waited = false;
    // Sends return at once while there is room, so the first slow one marks the full queue. The
    // cap of 600 messages, 150 MiB, ends the loop if that does not happen.
    for (int i = 0; i < 600 && !waited; ++i) {
        auto t = Clock::now();
        ch->send(B("op"), big, Recorder());
        // 30 ms of slack, as the measured wait may come out slightly under the nominal one.
        waited = msSince(t) >= wait - 30;
    }
    ASSERT_TRUE(waited) << "the queue never filled";

    auto t = Clock::now();
    for (int i = 0; i < 10; ++i) EXPECT_EQ(ch->send(B("op"), B("small"), Recorder()), 0);
    // Ten sends together take less than one wait, so not one of them can have waited its full
    // time.
    EXPECT_LT(msSince(t), wait) << "no send waited again";
    // One line for the whole stall, not one per failed send.
    EXPECT_EQ(LinesWith(cap, "sends fail until it drains"), 1u);

    // The peer reads again; once the writer has taken from the queue, sends go out.
    std::atomic<bool> sawAfter{false};
    // Reading happens on its own thread because the main one keeps sending. ReadFrame gives up
    // after 5 seconds without a frame, so the join below comes to an end even if "after" is lost.
    std::thread drain([&] {
        while (auto f = peer->ReadFrame(5000))
            if (f->payload == nettest::OpPayload(B("op"), B("after"))) {
                sawAfter = true;
                return;
            }
    });
    int32_t idx = 0;
    // Refused tries return 0 and queue nothing. The first positive index ends the loop, so "after"
    // is accepted once and `idx` belongs to it.
    EXPECT_TRUE(Eventually([&] { return (idx = ch->send(B("op"), B("after"), Recorder())) > 0; }, 10000));
    drain.join();
    EXPECT_TRUE(sawAfter);
    EXPECT_TRUE(ch->isPending(idx));
}

TEST_F(ChannelTest, WritingToAClosedPeerRaisesNoSignal) {
    nettest::Server server;
    Open("127.0.0.1", server.port());
    auto peer = Connect(server);
    ASSERT_TRUE(peer);
    peer.reset();
    Bytes big(256 * 1024, 1);
    // 5 MiB in all, so that writes go on after the peer's end is gone. By default such a write
    // raises SIGPIPE, which would end the whole test process; here it must show up as a closed
    // connection.
    for (int i = 0; i < 20; ++i) ch->publish(B("t"), big);
    ASSERT_TRUE(ev.WaitCount("closed", 1));
    auto again = server.Accept();
    ASSERT_TRUE(again);
    EXPECT_TRUE(again->AcceptLogon(42));
}

TEST_F(ChannelTest, DroppingARunningChannelEndsItsThreads) {
    nettest::Server server;
    {
        // Held locally and not stopped, so leaving the block tests the destructor alone. `ch`
        // stays null and TearDown merely waits for the counts to fall.
        auto c = std::make_shared<TcpChannelImpl>("127.0.0.1", server.port(), 1);
        c->start(B("hi"));
        auto peer = server.Accept();
        ASSERT_TRUE(peer);
        ASSERT_TRUE(peer->AcceptLogon(1));
        ASSERT_TRUE(Eventually([&] { return c->isConnect(); }));
        // Left unanswered on purpose. The callback captures nothing, since it may still run while
        // the channel is being dropped.
        c->send(B("op"), B("pending"), OnResponse([](bool, const OptBytes&, int32_t) {}));
    }
    // A second one dropped while it is still retrying a refused port.
    {
        auto c = std::make_shared<TcpChannelImpl>("127.0.0.1", nettest::RefusedPort(), 1);
        c->start(B("hi"));
        // 20 ms is under the delay period of 50, so the drop is likely to fall in the pause
        // between two attempts.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // TearDown checks that every thread has ended.
}

}  // namespace
