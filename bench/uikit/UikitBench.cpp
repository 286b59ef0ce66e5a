// One frame of 1,000 sliced sprites and 1,000 labels under one panel, all marked changed, beside
// filling the same count of vertices, uvs and colours into arrays that exist; the steady frame
// of unchanged widgets with its heap allocations counted; and 1,000 running tweens beside a
// loop of the same curve evaluations writing the same positions. Prints each figure beside its
// floor with the ratio after the runs.
//
// The machine may be shared: each iteration times a figure and then its floor, so that both
// meet the same load; each benchmark is repeated (7 times unless --benchmark_repetitions says
// otherwise) with the repetitions interleaved, and the summary gives the median repetition
// with the lowest and highest ratio beside it.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <new>
#include <string>
#include <vector>

#include "engine/Clock.h"
#include "engine/Debug.h"
#include "engine/Engine.h"
#include "engine/Screen.h"
#include "engine/Texture2D.h"
#include "uikit/Tweens.h"
#include "uikit/UILabel.h"
#include "uikit/UIPanel.h"
#include "uikit/UISprite.h"

namespace {
std::atomic<long> allocations{0};
}
// The replaced pair allocates with malloc and frees with free; GCC sees only the free and calls
// the pair mismatched.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(size_t n) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace {

struct Scene {
    std::shared_ptr<engine::ManualClock> clock = std::make_shared<engine::ManualClock>();
    std::unique_ptr<engine::Engine> eng;
    uikit::UIPanel* panel = nullptr;
    std::vector<uikit::UIWidget*> widgets;

    explicit Scene(bool widgetsToo = true) {
        engine::Debug::SetEcho(false);
        eng = std::make_unique<engine::Engine>(engine::AppInfo{}, clock);
        engine::FrameBuffer::Resize(1920, 1080);
        auto* root = engine::GameObject::Create("Root");
        panel = root->AddComponent<uikit::UIPanel>();
        if (!widgetsToo) return;
        auto* atlasGo = engine::GameObject::Create("Atlas");
        auto* atlas = atlasGo->AddComponent<uikit::UIAtlas>();
        uikit::UISpriteData d;
        d.name = "box";
        d.width = d.height = 32;
        d.borderLeft = d.borderRight = d.borderTop = d.borderBottom = 8;
        atlas->mSprites = {d};
        atlas->material = std::make_shared<engine::Material>("Unlit/Transparent Colored");
        atlas->material->SetMainTexture(std::make_shared<engine::Texture2D>(64, 64));
        for (int i = 0; i < 1000; ++i) {
            auto* go = engine::GameObject::Create("S");
            go->transform()->SetParent(root->transform(), false);
            go->transform()->SetLocalPosition(engine::Vector3(float(i % 40) * 40, float(i / 40) * 40, 0));
            auto* s = go->AddComponent<uikit::UISprite>();
            s->SetAtlas(atlas);
            s->SetSpriteName("box");
            s->SetType(uikit::UISprite::Type::Sliced);
            s->SetDimensions(100, 40);
            widgets.push_back(s);
        }
        for (int i = 0; i < 1000; ++i) {
            auto* go = engine::GameObject::Create("L");
            go->transform()->SetParent(root->transform(), false);
            auto* l = go->AddComponent<uikit::UILabel>();
            l->SetText("Label " + std::to_string(1000 + i));
            l->SetDepth(1);
            widgets.push_back(l);
        }
        Step();
    }
    ~Scene() {
        eng.reset();
        engine::Debug::SetEcho(true);
    }
    void Step() {
        clock->Advance(1.0 / 30);
        eng->Step();
    }
    size_t Vertices() const {
        size_t n = 0;
        for (auto* w : widgets) n += w->geometry().verts.size();
        return n;
    }
    size_t DrawnVertices() const {
        size_t n = 0;
        for (auto& dc : panel->drawCalls()) n += dc->vertexCount();
        return n;
    }
};

double Min(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }
double Max(const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); }

using Clock = std::chrono::steady_clock;
double Us(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

// Each iteration times the figure and then its floor, so that both see the same load on a
// shared machine; the iteration's time is the figure's, and the counters carry the floor's
// and the ratio of the two sums.
template <class Figure, class Floor> void Paired(benchmark::State& state, Figure figure, Floor floor) {
    double figureUs = 0, floorUs = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        figure();
        auto t1 = Clock::now();
        floor();
        auto t2 = Clock::now();
        figureUs += Us(t1 - t0);
        floorUs += Us(t2 - t1);
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    }
    double n = double(state.iterations());
    state.counters["floor_us"] = floorUs / n;
    state.counters["ratio"] = floorUs > 0 ? figureUs / floorUs : 0;
}

// One frame of every widget marked changed, beside the floor: the same count of vertices, uvs
// and colours written into arrays that exist.
void BM_FrameAllChanged(benchmark::State& state) {
    Scene s;
    size_t n = s.Vertices();
    std::vector<engine::Vector3> v(n);
    std::vector<engine::Vector2> u(n);
    std::vector<engine::Color> c(n);
    Paired(
        state,
        [&] {
            for (auto* w : s.widgets) w->MarkAsChanged();
            s.panel->UpdateSelf();
        },
        [&] {
            for (size_t i = 0; i < n; ++i) {
                float f = float(i);
                v[i] = engine::Vector3(f, f + 1, 0);
                u[i] = engine::Vector2(f * 0.5f, f * 0.25f);
                c[i] = engine::Color(1, 1, 1, 1);
            }
            benchmark::DoNotOptimize(v.data());
            benchmark::DoNotOptimize(u.data());
            benchmark::DoNotOptimize(c.data());
        });
    state.counters["vertices"] = double(n);
    // Every vertex filled reaches a draw call: the floor writes no more than the frame does.
    state.counters["drawn"] = double(s.DrawnVertices());
}

void BM_FrameUnchanged(benchmark::State& state) {
    Scene s;
    s.panel->UpdateSelf();
    long before = allocations.load();
    long frames = 0;
    for (auto _ : state) {
        s.panel->UpdateSelf();
        ++frames;
    }
    state.counters["allocs_per_frame"] = double(allocations.load() - before) / double(frames ? frames : 1);
}

// A frame of 1,000 running position tweens, beside the floor: the same curve evaluated and the
// same positions written, in a plain loop over other objects' transforms.
void BM_Tweens(benchmark::State& state) {
    Scene s(false);
    for (int i = 0; i < 1000; ++i) {
        auto* go = engine::GameObject::Create("T");
        auto* t = go->AddComponent<uikit::TweenPosition>();
        t->to = engine::Vector3(100, 0, 0);
        t->duration = 1e6f;  // running for the whole benchmark
        t->style = uikit::UITweener::Style::Loop;
    }
    std::vector<engine::Transform*> ts;
    for (int i = 0; i < 1000; ++i) ts.push_back(engine::GameObject::Create("F")->transform());
    engine::AnimationCurve curve = uikit::UITweener::LinearCurve();
    float f = 0;
    s.Step();
    long before = allocations.load();
    Paired(
        state, [&] { s.Step(); },
        [&] {
            f += 1e-6f;
            for (auto* t : ts) t->SetLocalPosition(engine::Vector3(100 * curve.Evaluate(f), 0, 0));
        });
    state.counters["allocs_per_frame"] = double(allocations.load() - before) / double(state.iterations());
}

#define VQ_UIKIT_BENCH(fn) \
    BENCHMARK(fn)->Unit(benchmark::kMicrosecond)->ComputeStatistics("min", Min)->ComputeStatistics("max", Max)
VQ_UIKIT_BENCH(BM_FrameAllChanged)->UseManualTime();
VQ_UIKIT_BENCH(BM_FrameUnchanged);
VQ_UIKIT_BENCH(BM_Tweens)->UseManualTime();

// What the summary prints, by benchmark: the median, fastest and slowest repetition of the
// figure's time and of each counter.
struct Figure {
    std::map<std::string, double> median, min, max;
};
std::map<std::string, Figure> figures;

class Collect : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (auto& r : runs) {
            Figure& f = figures[r.run_name.function_name];
            auto keep = [&](std::map<std::string, double>& into) {
                into["us"] = r.GetAdjustedRealTime();  // in the benchmark's unit, microseconds
                for (auto& [k, c] : r.counters) into[k] = c.value;
            };
            if (r.run_type != Run::RT_Aggregate) {
                // A single repetition stands for all three.
                if (f.median.empty()) keep(f.median), keep(f.min), keep(f.max);
            } else if (r.aggregate_name == "median") {
                keep(f.median);
            } else if (r.aggregate_name == "min") {
                keep(f.min);
            } else if (r.aggregate_name == "max") {
                keep(f.max);
            }
        }
    }
};

void Row(const char* what, const char* name) {
    auto it = figures.find(name);
    if (it == figures.end()) return;
    Figure& f = it->second;
    std::printf("%-34s %8.1f %9.1f %7.2f   %6.2f-%-6.2f  %7.1f-%-7.1f\n", what, f.median["us"], f.median["floor_us"],
                f.median["ratio"], f.min["ratio"], f.max["ratio"], f.min["us"], f.max["us"]);
}

}  // namespace

int main(int argc, char** argv) {
    engine::Debug::SetEcho(false);
    // Repeated and interleaved unless the command line says otherwise.
    std::vector<char*> args(argv, argv + argc);
    std::string reps = "--benchmark_repetitions=7", mix = "--benchmark_enable_random_interleaving=true";
    bool hasReps = false;
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--benchmark_repetitions", 23) == 0) hasReps = true;
    if (!hasReps) {
        args.push_back(reps.data());
        args.push_back(mix.data());
    }
    int n = int(args.size());
    benchmark::Initialize(&n, args.data());
    Collect reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    std::printf("\n%-34s %8s %9s %7s   %-13s  %-15s\n", "", "us", "floor us", "ratio", "ratio min-max",
                "us min-max");
    Row("frame, 2,000 widgets all changed", "BM_FrameAllChanged");
    Row("frame, 1,000 running tweens", "BM_Tweens");
    if (auto it = figures.find("BM_FrameAllChanged"); it != figures.end())
        std::printf("vertices filled %.0f, drawn %.0f (the floor writes the filled count)\n",
                    it->second.median["vertices"], it->second.median["drawn"]);
    if (auto it = figures.find("BM_FrameUnchanged"); it != figures.end())
        std::printf("frame, 2,000 widgets unchanged    %8.1f us, %.2f allocations per frame\n", it->second.median["us"],
                    it->second.median["allocs_per_frame"]);
    if (auto it = figures.find("BM_Tweens"); it != figures.end())
        std::printf("frame, 1,000 running tweens       %.2f allocations per frame\n",
                    it->second.median["allocs_per_frame"]);
    std::printf("target: within 3x of each floor; no allocation per frame in the steady state\n");
    benchmark::Shutdown();
    return 0;
}
