// One frame step of the dispatcher against a plain loop over the same number of std::function
// objects, and the heap allocations a steady-state step makes.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <new>
#include <vector>

#include "engine/Clock.h"
#include "engine/Debug.h"
#include "engine/Engine.h"
#include "startup/MonoBehaviourDelegate.h"

namespace {
// Counts calls to the replaced operator new from the whole program, on every thread, so only
// differences between two readings mean anything.
std::atomic<long> allocations{0};
}

void* operator new(size_t n) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    // malloc(0) may return null, which would look like a failure here, so an empty request asks
    // for one byte.
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
// GCC pairs the inlined replacement new with free and warns; the pair is ours and matches.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace {

using startup::MonoBehaviourDelegate;

struct World {
    // Declared before eng, whose initializer takes it.
    std::shared_ptr<engine::ManualClock> clock = std::make_shared<engine::ManualClock>();
    engine::Engine eng{engine::AppInfo{}, clock};
    MonoBehaviourDelegate* d;
    // Registration and the first step both happen here, so their allocations fall before the timed
    // loop. The actions keep the sink pointer, so the sink must outlive this object.
    explicit World(int actions, long* sink) {
        for (int i = 0; i < actions; ++i)
            MonoBehaviourDelegate::SetUpdate("action" + std::to_string(i), [sink] { ++*sink; });
        // A pending delay keeps the delay tables walked every step, as in a game.
        MonoBehaviourDelegate::SetDelayAction("later", [] {}, 1e9f);
        d = MonoBehaviourDelegate::INSTANCE();
        d->Step();  // applies the queued additions
    }
};

std::map<int, double> dispatcherNs, floorNs;
std::map<int, double> allocsPerFrame;

void BM_Dispatcher(benchmark::State& state) {
    int n = int(state.range(0));
    long sink = 0;
    World w(n, &sink);
    // Read after World is built, which leaves the set-up allocations out of the count.
    long before = allocations.load();
    long frames = 0;
    for (auto _ : state) {
        w.d->Step();
        ++frames;
    }
    // Taken before the map and counter writes below can matter to the reading: 2000 allocations
    // over 1000 frames give 2.00. The fallback to 1 avoids dividing by zero when no frame ran. The
    // library may call this function several times while it settles on an iteration count; the
    // last call's value stands.
    allocsPerFrame[n] = double(allocations.load() - before) / double(frames ? frames : 1);
    benchmark::DoNotOptimize(sink);
    state.SetItemsProcessed(state.iterations() * n);
    state.counters["allocs/frame"] = allocsPerFrame[n];
}

// The floor does the same increment through the same kind of callable, without the dispatcher's
// queues and delay tables.
void BM_PlainLoop(benchmark::State& state) {
    int n = int(state.range(0));
    long sink = 0;
    std::vector<std::function<void()>> fns;
    for (int i = 0; i < n; ++i) fns.emplace_back([&sink] { ++sink; });
    for (auto _ : state)
        for (auto& f : fns) f();
    benchmark::DoNotOptimize(sink);
    state.SetItemsProcessed(state.iterations() * n);
}

BENCHMARK(BM_Dispatcher)->Arg(1)->Arg(100)->Arg(10000);
BENCHMARK(BM_PlainLoop)->Arg(1)->Arg(100)->Arg(10000);

class Collect : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (auto& r : runs) {
            std::string name = r.benchmark_name();
            // The action count is read back from the name: "BM_Dispatcher/100" gives 100, and a
            // time of 250 ns per step becomes 2.5 ns per action. Both benchmarks must keep the
            // count as their first argument.
            int n = std::atoi(name.substr(name.find('/') + 1).c_str());
            double perAction = r.GetAdjustedRealTime() / n;
            if (name.rfind("BM_Dispatcher", 0) == 0) dispatcherNs[n] = perAction;
            if (name.rfind("BM_PlainLoop", 0) == 0) floorNs[n] = perAction;
        }
    }
};

}  // namespace

int main(int argc, char** argv) {
    engine::Debug::SetEcho(false);
    benchmark::Initialize(&argc, argv);
    Collect reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\n%-10s %14s %14s %8s %14s\n", "actions", "dispatcher ns", "floor ns", "ratio", "allocs/frame");
    for (auto& [n, ns] : dispatcherNs) {
        // If the floor was filtered out, f is 0 and the ratio prints as 0.00 instead of dividing
        // by zero.
        double f = floorNs.count(n) ? floorNs[n] : 0;
        std::printf("%-10d %14.2f %14.2f %8.2f %14.2f\n", n, ns, f, f > 0 ? ns / f : 0.0, allocsPerFrame[n]);
    }
    std::printf("target: ratio within 2x of the floor, no allocation per frame\n");
    benchmark::Shutdown();
    return 0;
}
