// Channel round trips and publish throughput over loopback, each beside a raw blocking-socket
// floor of the same frames. Prints the ratios after the runs.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <map>
#include <thread>

#include "engine/Clock.h"
#include "engine/Debug.h"
#include "engine/Engine.h"
#include "netengine/ChannelMainWorker.h"
#include "netengine/LogUtils.h"
#include "netengine/NetEngineWrapper.h"
#include "netengine/UnityThreadRunner.h"
#include "netengine/NetTestSupport.h"

using namespace netengine;

namespace {

// Answers logons and requests, counts published bytes; one connection at a time.
class BenchServer {
public:
    // The thread runs Loop as soon as it is constructed, so the members Loop uses must already
    // exist; the declaration order, with thread_ last, sees to that.
    BenchServer() : thread_([this] { Loop(); }) {}
    // Loop looks at stop_ between accepts and after a read that gave no frame, so the join waits
    // for the current timeout to run out. Joining here keeps server_ and published alive for as
    // long as the thread uses them.
    ~BenchServer() {
        stop_ = true;
        thread_.join();
    }
    int port() const { return server_.port(); }
    std::atomic<uint64_t> published{0};

private:
    void Loop() {
        while (!stop_) {
            auto peer = server_.Accept(100);
            if (!peer) continue;
            for (;;) {
                auto f = peer->ReadFrame(200);
                // An empty result means either that nothing arrived in time or that the client has
                // gone. A quiet connection is read again; a closed one goes back to Accept for the
                // next client.
                if (!f) {
                    if (stop_) return;
                    if (!peer->ClosedByClient(0)) continue;
                    break;
                }
                if (f->type == 0) {
                    peer->SendFrame(1, 7, 0, {});
                } else if (f->type == 16) {
                    // The first payload byte is the length of the op name, and the message follows
                    // the name. A 35-byte payload starting with 2 has its message at offset 3, so
                    // 32 bytes are echoed. The min keeps the start within the payload when it is
                    // empty or shorter than its length byte claims.
                    size_t op = f->payload.empty() ? 0 : f->payload[0];
                    nettest::Bytes msg(f->payload.begin() + static_cast<long>(std::min(f->payload.size(), 1 + op)), f->payload.end());
                    // The reply repeats the request's msgIdx, so it names the request it answers.
                    peer->SendFrame(17, 7, f->msgIdx, msg);
                } else if (f->type == 33) {
                    // The 13 + 4 are the frame's bytes outside the payload. BM_ChannelPublish
                    // counts the same 17 for each frame it sends, and its final wait compares the
                    // two totals, so both sums must change together.
                    published.fetch_add(f->payload.size() + 13 + 4);
                }
            }
        }
    }
    nettest::Server server_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// Set by main before the benchmarks run. gEngine and gServer point at main's own locals and own
// nothing.
std::shared_ptr<engine::ManualClock> gClock;
engine::Engine* gEngine = nullptr;
BenchServer* gServer = nullptr;
std::shared_ptr<NetEngineWrapper> gNet;

// Engine time moves by a fixed 0.001 per frame, whatever the real time a frame takes. The clock
// goes first, so that the step sees the new time.
void StepFrame() {
    gClock->Advance(0.001);
    gEngine->Step();
}

constexpr size_t kRequestPayload = 32;

// Keeps one request in flight: each iteration sends, then steps frames without sleeping until the
// callback has raised done. The measured time therefore includes the engine steps needed to
// deliver the response.
void BM_ChannelRoundTrip(benchmark::State& state) {
    Bytes msg(kRequestPayload, 0x42);
    int done = 0;
    OnResponse cb([&](bool ok, const OptBytes&, int32_t) { done += ok; });
    for (auto _ : state) {
        int before = done;
        gNet->send("op", msg, cb);
        while (done == before) StepFrame();
    }
    state.SetItemsProcessed(state.iterations());
}

// The floor for BM_ChannelRoundTrip: the same op name and payload size, sent and read with
// blocking calls on a plain socket, with no engine frames between.
void BM_RawPingPong(benchmark::State& state) {
    nettest::Server srv;
    std::thread echo([&] {
        auto p = srv.Accept();
        for (;;) {
            auto f = p->ReadFrame(2000);
            if (!f) return;
            size_t op = f->payload[0];
            p->SendFrame(17, 7, f->msgIdx, nettest::Bytes(f->payload.begin() + 1 + static_cast<long>(op), f->payload.end()));
        }
    });
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(srv.port()));
    ::inet_pton(AF_INET, "127.0.0.1", &a.sin_addr);
    ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    // Without TCP_NODELAY the kernel may hold a small frame back until earlier data is
    // acknowledged, which would swamp the round trip being measured.
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    {
        // The inner scope destroys the client before echo.join(), since the echo thread returns
        // only once ReadFrame gives it no frame.
        nettest::Peer client(fd);
        // Built once outside the loop, so an iteration pays for the send and the reply, not for
        // the encoding.
        nettest::Bytes frame = nettest::WithLength(
            nettest::Body(16, 7, 1, nettest::OpPayload(nettest::B("op"), nettest::Bytes(kRequestPayload, 0x42))));
        for (auto _ : state) {
            client.SendRaw(frame);
            auto f = client.ReadFrame();
            benchmark::DoNotOptimize(f);
        }
        state.SetItemsProcessed(state.iterations());
    }
    echo.join();
}

void BM_ChannelPublish(benchmark::State& state) {
    Bytes msg(static_cast<size_t>(state.range(0)), 0x33);
    // Length prefix, header, 8-byte number, 2-byte topic length, the one-byte topic "t" and the
    // message. For 64 bytes that is 92; the server sees a 75-byte payload and adds 17, which is 92
    // again.
    const uint64_t frame = 4 + 13 + 8 + 2 + 1 + msg.size();
    uint64_t sent = 0;
    // The counter runs on across benchmarks, so each run measures from its own starting value.
    // Waiting for all its bytes at the end keeps late frames out of the next run's count.
    uint64_t start = gServer->published.load();
    for (auto _ : state) {
        gNet->publish("t", msg);
        sent += frame;
    }
    // Throughput counts only bytes the server has read.
    while (gServer->published.load() - start < sent) std::this_thread::yield();
    state.SetBytesProcessed(static_cast<int64_t>(sent));
}

void BM_RawWrite(benchmark::State& state) {
    nettest::Server srv;
    std::atomic<uint64_t> got{0};
    std::thread drain([&] {
        auto p = srv.Accept();
        for (;;) {
            auto f = p->ReadFrame(2000);
            if (!f) return;
            // The same 17 bytes of framing as in BenchServer; got must grow by exactly
            // frame.size() per frame for the wait below to end at the right point.
            got.fetch_add(f->payload.size() + 17);
        }
    });
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(srv.port()));
    ::inet_pton(AF_INET, "127.0.0.1", &a.sin_addr);
    ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    uint64_t sent = 0;
    {
        nettest::Peer client(fd);
        nettest::Bytes pub;
        // Lays out the payload by hand as BM_ChannelPublish counts it: 8 bytes of number, 2 of
        // topic length, the topic, then the filler.
        nettest::PutBE(pub, 7, 8);
        nettest::PutBE(pub, 1, 2);
        pub.push_back('t');
        pub.resize(pub.size() + static_cast<size_t>(state.range(0)), 0x33);
        nettest::Bytes frame = nettest::WithLength(nettest::Body(33, 7, 0, pub));
        for (auto _ : state) {
            client.SendRaw(frame);
            sent += frame.size();
        }
        while (got.load() < sent) std::this_thread::yield();
        state.SetBytesProcessed(static_cast<int64_t>(sent));
    }
    drain.join();
}

// Much of the work happens on other threads, which the calling thread's CPU time would miss.
// UseRealTime also adds "/real_time" to the names, and main looks the results up by those full
// names.
BENCHMARK(BM_RawPingPong)->UseRealTime();
BENCHMARK(BM_ChannelRoundTrip)->UseRealTime();
BENCHMARK(BM_RawWrite)->Arg(64)->Arg(65536)->UseRealTime();
BENCHMARK(BM_ChannelPublish)->Arg(64)->Arg(65536)->UseRealTime();

class Collector : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> perIteration;  // ns
    void ReportRuns(const std::vector<Run>& runs) override {
        for (auto& r : runs) perIteration[r.benchmark_name()] = r.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
};

}  // namespace

int main(int argc, char** argv) {
    LogUtils::setLoggerEmpty();
    engine::Debug::SetEcho(false);
    gClock = std::make_shared<engine::ManualClock>();
    engine::Engine eng(engine::AppInfo{}, gClock);
    gEngine = &eng;
    UnityThreadRunner::InitilizeInstance();
    BenchServer server;
    gServer = &server;
    gNet = std::make_shared<NetEngineWrapper>("127.0.0.1", server.port(), 3);
    gNet->start(Bytes{});
    while (!gNet->isConnected()) StepFrame();
    // The connection is up by now; these extra frames run before anything is timed.
    for (int i = 0; i < 100; ++i) StepFrame();

    benchmark::Initialize(&argc, argv);
    Collector reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    // Gives -1 when either benchmark has no result, as when a filter left it out, or when the
    // floor is not positive. With 30000 ns against 12000 ns it gives 2.50.
    auto ratio = [&](const char* sys, const char* floor) {
        auto a = reporter.perIteration.find(sys), b = reporter.perIteration.find(floor);
        if (a == reporter.perIteration.end() || b == reporter.perIteration.end() || b->second <= 0) return -1.0;
        return a->second / b->second;
    };
    std::printf("\nround trips: channel/raw time ratio %.2f (target <= 3)\n",
                ratio("BM_ChannelRoundTrip/real_time", "BM_RawPingPong/real_time"));
    std::printf("publish 64 B: channel/raw time ratio %.2f (target <= 1.5)\n",
                ratio("BM_ChannelPublish/64/real_time", "BM_RawWrite/64/real_time"));
    std::printf("publish 64 KiB: channel/raw time ratio %.2f (target <= 1.5)\n",
                ratio("BM_ChannelPublish/65536/real_time", "BM_RawWrite/65536/real_time"));
    // gNet is a global and would outlive main's locals, so it is stopped and released here, while
    // the server and the engine still exist.
    gNet->stop();
    NetEngineWrapper::shutdown();
    gNet.reset();
    return 0;
}
