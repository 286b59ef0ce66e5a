// The start-up update of a group of 50 bundles, 100 MB in all, from the local server on
// loopback: a fresh update beside downloading the same 50 files into files with libcurl's multi
// interface alone (the floor), and a fully cached update beside reading the same 50 cache files
// from disk. Prints each ratio to its floor.
#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "bundlepack/BundlePack.h"
#include "content/AssetBundleGroup.h"
#include "content/AssetBundleLoader.h"
#include "content/BundleUpdater.h"
#include "engine/BundleCache.h"
#include "engine/Clock.h"
#include "engine/ComponentRegistry.h"
#include "engine/Debug.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Http.h"
#include "engine/PlayerPrefs.h"
#include "localserver/LocalServer.h"
#include "startup/GameBuildSettings.h"
#include "startup/WebURLUtil.h"

namespace fs = std::filesystem;

namespace {

constexpr int kBundles = 50;
constexpr size_t kBundleBytes = 2 * 1024 * 1024;  // 50 x 2 MiB: 100 MiB

struct World {
    fs::path root;
    std::unique_ptr<engine::Engine> eng;
    std::unique_ptr<localserver::LocalServer> server;
    std::vector<std::string> names;

    World() {
        std::string tmpl = (fs::temp_directory_path() / "vqbench-update-XXXXXX").string();
        if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
        root = tmpl;
        // Content: 50 bundles of one incompressible 2 MiB asset each, kept uncompressed.
        nlohmann::json store = nlohmann::json::array();
        uint64_t seed = 0x9E3779B97F4A7C15ull;
        for (int i = 0; i < kBundles; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "b%02d", i);
            names.push_back(name);
            store.push_back(name);
            std::string body(kBundleBytes, '\0');
            for (size_t k = 0; k + 8 <= body.size(); k += 8) {
                seed ^= seed << 13, seed ^= seed >> 7, seed ^= seed << 17;
                std::memcpy(&body[k], &seed, 8);
            }
            fs::create_directories(root / "content" / "Bundles" / name);
            std::ofstream(root / "content" / "Bundles" / name / "blob.bytes", std::ios::binary) << body;
        }
        std::ofstream(root / "content" / "Bundles" / "bundles.json") << nlohmann::json{{"store", store}}.dump();
        fs::create_directories(root / "content" / "LuaPlugins" / "game" / "Assets" / "LuaPlugins" / "game");
        std::ofstream(root / "content" / "LuaPlugins" / "game" / "Assets" / "LuaPlugins" / "game" / "main.lua.txt")
            << "function main() end\n";
        for (const char* group : {"Bundles", "LuaPlugins"}) {
            bundlepack::GroupOptions o;
            o.contentDir = (root / "content" / group).string();
            o.outDir = (root / "served" / group).string();
            o.group = group;
            bundlepack::GroupResult result;
            std::string error;
            if (!bundlepack::PackGroup(o, result, &error)) throw std::runtime_error(error);
        }
        localserver::Options so;
        so.root = (root / "served").string();
        server = std::make_unique<localserver::LocalServer>(so);
        std::string error;
        if (!server->Start(&error)) throw std::runtime_error(error);

        engine::AppInfo info;
        info.appFolder = (root / "app").string();
        info.persistentDataPath = (root / "data").string();
        fs::create_directories(root / "app" / "Resources" / "Build");
        fs::create_directories(info.persistentDataPath);
        nlohmann::json settings = {
            {"name", "settings"},
            {"components",
             {{{"type", "GameBuildSettings"}, {"fields", {{"_mode", "dev"}, {"_serverURLDev", server->BaseUrl()}}}}}}};
        std::ofstream(root / "app" / "Resources" / "Build" / "settings.prefab") << settings.dump();
        eng = std::make_unique<engine::Engine>(info, std::make_shared<engine::MonotonicClock>());
        engine::ComponentRegistry::Register<startup::GameBuildSettings>();
        engine::PlayerPrefs::Open(info.persistentDataPath);
    }
    ~World() {
        engine::PlayerPrefs::Close();
        content::AssetBundleGroup::ResetRegistry();
        eng.reset();
        server.reset();
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    std::string Url(int i) const { return server->BaseUrl() + "Bundles/" + names[size_t(i)]; }
};

// Made on first use and destroyed by main, before the statics it uses are gone.
std::unique_ptr<World> world;
World& W() {
    if (!world) world = std::make_unique<World>();
    return *world;
}

// One whole run of the update, frames stepped back to back; false when it failed.
bool RunUpdate(std::string& failure) {
    bool done = false, ok = false;
    content::BundleUpdater::Go(
        [](const std::string&, float, const std::string&) {},
        [&](const std::string& tag, const std::string& message) {
            done = true;
            failure = tag + ": " + message;
        },
        [&] { done = ok = true; });
    while (!done) W().eng->Step();
    return ok;
}

void Unload() {
    for (const char* g : {"Bundles", "LuaPlugins"})
        if (auto* group = content::AssetBundleGroup::GetOrCreateManager(g)) group->UnloadAll();
}

void BM_FreshUpdate(benchmark::State& state) {
    W();
    for (auto _ : state) {
        state.PauseTiming();
        Unload();
        engine::BundleCache::ClearCache();
        state.ResumeTiming();
        std::string failure;
        if (!RunUpdate(failure)) {
            state.SkipWithError(failure.c_str());
            break;
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kBundles) * int64_t(kBundleBytes));
}

size_t ToFile(char* data, size_t size, size_t count, void* f) {
    return std::fwrite(data, size, count, static_cast<std::FILE*>(f)) * size;
}

// The same 50 files, all at once, each into a file of its own, as a download cache must.
void BM_Floor_CurlMultiToFiles(benchmark::State& state) {
    W();
    engine::Http::GlobalInit();
    fs::path out = W().root / "floor";
    fs::create_directories(out);
    for (auto _ : state) {
        CURLM* multi = curl_multi_init();
        std::vector<CURL*> easy(kBundles);
        std::vector<std::FILE*> files(kBundles);
        for (int i = 0; i < kBundles; ++i) {
            files[size_t(i)] = std::fopen((out / W().names[size_t(i)]).c_str(), "wb");
            easy[size_t(i)] = curl_easy_init();
            curl_easy_setopt(easy[size_t(i)], CURLOPT_URL, W().Url(i).c_str());
            curl_easy_setopt(easy[size_t(i)], CURLOPT_WRITEFUNCTION, &ToFile);
            curl_easy_setopt(easy[size_t(i)], CURLOPT_WRITEDATA, files[size_t(i)]);
            curl_easy_setopt(easy[size_t(i)], CURLOPT_NOSIGNAL, 1L);
            curl_multi_add_handle(multi, easy[size_t(i)]);
        }
        int running = 1;
        while (running) {
            curl_multi_perform(multi, &running);
            if (running) curl_multi_poll(multi, nullptr, 0, 10, nullptr);
        }
        for (int i = 0; i < kBundles; ++i) {
            curl_multi_remove_handle(multi, easy[size_t(i)]);
            curl_easy_cleanup(easy[size_t(i)]);
            std::fclose(files[size_t(i)]);
        }
        curl_multi_cleanup(multi);
        state.PauseTiming();
        for (const auto& n : W().names)
            if (fs::file_size(out / n) < kBundleBytes) state.SkipWithError("short download");
        fs::remove_all(out);
        fs::create_directories(out);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kBundles) * int64_t(kBundleBytes));
}

void BM_CachedUpdate(benchmark::State& state) {
    W();
    std::string failure;
    Unload();
    if (!RunUpdate(failure)) {  // fills the cache
        state.SkipWithError(failure.c_str());
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        Unload();
        state.ResumeTiming();
        if (!RunUpdate(failure)) {
            state.SkipWithError(failure.c_str());
            break;
        }
    }
}

// The 50 cache entries read whole from disk, each into a fresh buffer.
void BM_Floor_ReadCachedFiles(benchmark::State& state) {
    W();
    auto* group = content::AssetBundleGroup::GetManager("Bundles");
    std::vector<std::string> paths;
    for (const auto& n : W().names) {
        auto l = group->GetBundleLoader(n);
        if (!l) return state.SkipWithError("run the cached update first");
        paths.push_back(engine::BundleCache::EntryPath(n, engine::BundleCacheKey::Of(l->hash())));
    }
    for (auto _ : state) {
        size_t total = 0;
        for (const auto& p : paths) {
            std::FILE* f = std::fopen(p.c_str(), "rb");
            std::vector<char> buf(fs::file_size(p));
            total += std::fread(buf.data(), 1, buf.size(), f);
            std::fclose(f);
            benchmark::DoNotOptimize(buf.data());
        }
        if (total < size_t(kBundles) * kBundleBytes) state.SkipWithError("short read");
    }
}

BENCHMARK(BM_Floor_CurlMultiToFiles)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);
BENCHMARK(BM_FreshUpdate)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);
BENCHMARK(BM_CachedUpdate)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1);
BENCHMARK(BM_Floor_ReadCachedFiles)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1);

class Collect : public benchmark::ConsoleReporter {
public:
    double fresh = 0, freshFloor = 0, cached = 0, cachedFloor = 0;
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (auto& r : runs) {
            std::string n = r.benchmark_name();
            double t = r.GetAdjustedRealTime();
            if (n.rfind("BM_FreshUpdate", 0) == 0) fresh = t;
            if (n.rfind("BM_Floor_CurlMultiToFiles", 0) == 0) freshFloor = t;
            if (n.rfind("BM_CachedUpdate", 0) == 0) cached = t;
            if (n.rfind("BM_Floor_ReadCachedFiles", 0) == 0) cachedFloor = t;
        }
    }
};

}  // namespace

int main(int argc, char** argv) {
    engine::Debug::SetEcho(getenv("VQ_BENCH_LOG") != nullptr);
    benchmark::Initialize(&argc, argv);
    Collect reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    content::BundleUpdater::updateAction = nullptr;
    content::BundleUpdater::failedAction = nullptr;
    content::BundleUpdater::endAction = nullptr;
    world.reset();
    if (reporter.fresh > 0 && reporter.freshFloor > 0)
        std::printf("\nfresh update of 50 bundles, 100 MiB: %.1f ms; curl multi alone into files %.1f ms: %.2fx the floor"
                    " (target 1.3x)\n",
                    reporter.fresh, reporter.freshFloor, reporter.fresh / reporter.freshFloor);
    if (reporter.cached > 0 && reporter.cachedFloor > 0) {
        // The load stage ends with a fixed pause of 0.1 s of game time before the Lua stage.
        double work = reporter.cached - 100;
        std::printf("cached update of the same group: %.1f ms, %.1f ms without the fixed 0.1 s pause after the load"
                    " stage; reading the 50 cache files %.1f ms: %.2fx the floor, %.2fx without the pause (target 1.3x)\n",
                    reporter.cached, work, reporter.cachedFloor, reporter.cached / reporter.cachedFloor,
                    work / reporter.cachedFloor);
    }
    benchmark::Shutdown();
    return 0;
}
