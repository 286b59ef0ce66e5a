// One frame of 1,000 sliced sprites and 1,000 labels under one panel, all marked changed, beside
// filling the same vertices into preallocated arrays; the steady frame of unchanged widgets with
// its heap allocations counted; and 1,000 running tweens beside a loop of the same curve
// evaluations.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>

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
void* operator new(size_t n) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }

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
};

void BM_FrameAllChanged(benchmark::State& state) {
    Scene s;
    for (auto _ : state) {
        for (auto* w : s.widgets) w->MarkAsChanged();
        s.panel->UpdateSelf();
    }
    state.counters["vertices"] = double(s.Vertices());
}
BENCHMARK(BM_FrameAllChanged)->Unit(benchmark::kMicrosecond);

// The floor: the same count of vertices, uvs and colours written into arrays that exist.
void BM_FillFloor(benchmark::State& state) {
    Scene s;
    size_t n = s.Vertices();
    std::vector<engine::Vector3> v(n);
    std::vector<engine::Vector2> u(n);
    std::vector<engine::Color> c(n);
    for (auto _ : state) {
        for (size_t i = 0; i < n; ++i) {
            float f = float(i);
            v[i] = engine::Vector3(f, f + 1, 0);
            u[i] = engine::Vector2(f * 0.5f, f * 0.25f);
            c[i] = engine::Color(1, 1, 1, 1);
        }
        benchmark::DoNotOptimize(v.data());
        benchmark::DoNotOptimize(u.data());
        benchmark::DoNotOptimize(c.data());
    }
    state.counters["vertices"] = double(n);
}
BENCHMARK(BM_FillFloor)->Unit(benchmark::kMicrosecond);

void BM_FrameUnchanged(benchmark::State& state) {
    Scene s;
    s.panel->UpdateSelf();
    long before = allocations.load();
    long frames = 0;
    for (auto _ : state) {
        s.panel->UpdateSelf();
        ++frames;
    }
    state.counters["allocs_per_frame"] = double(allocations.load() - before) / double(frames);
}
BENCHMARK(BM_FrameUnchanged)->Unit(benchmark::kMicrosecond);

void BM_Tweens(benchmark::State& state) {
    Scene s(false);
    std::vector<uikit::TweenPosition*> tweens;
    for (int i = 0; i < 1000; ++i) {
        auto* go = engine::GameObject::Create("T");
        auto* t = go->AddComponent<uikit::TweenPosition>();
        t->to = engine::Vector3(100, 0, 0);
        t->duration = 1e6f;  // running for the whole benchmark
        t->style = uikit::UITweener::Style::Loop;
        tweens.push_back(t);
    }
    s.Step();
    for (auto _ : state) s.Step();
}
BENCHMARK(BM_Tweens)->Unit(benchmark::kMicrosecond);

// The floor: the same curve evaluated and the same position written, in a plain loop.
void BM_TweensFloor(benchmark::State& state) {
    Scene s(false);
    std::vector<engine::Transform*> ts;
    for (int i = 0; i < 1000; ++i) ts.push_back(engine::GameObject::Create("T")->transform());
    engine::AnimationCurve curve = uikit::UITweener::LinearCurve();
    float f = 0;
    for (auto _ : state) {
        f += 1e-6f;
        for (auto* t : ts) {
            float v = curve.Evaluate(f);
            t->SetLocalPosition(engine::Vector3(100 * v, 0, 0));
        }
    }
}
BENCHMARK(BM_TweensFloor)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
