// The start-up update of a group of 50 bundles, 100 MB in all, from the local server on
// loopback, each beside two floors in the same run:
//   - a fresh update beside downloading the same 50 files into files with libcurl's multi
//     interface alone, all 50 at once; and beside the same work done the same way by plain
//     means: one multi handle fetching the files one after another (the bundle download routine
//     fetches them in order), each written to a temporary file and hashed as it arrives, checked
//     against its hash and renamed into place;
//   - a fully cached update beside reading the same 50 cache files whole from disk; and beside
//     what a cached update does by plain means: the version request posted with libcurl and its
//     reply parsed, then libzip opening each cache file of both groups (manifests too) and
//     reading its bundle index.
// Each figure is the median of three repetitions. Prints each ratio to its floors, the cached
// one with and without the fixed 0.1 s pause.
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <fcntl.h>
#include <unistd.h>
#include <zip.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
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
#include "engine/Hash128.h"
#include "engine/Http.h"
#include "engine/PlayerPrefs.h"
#include "localserver/LocalServer.h"
#include "startup/GameBuildSettings.h"
#include "startup/GameSettings.h"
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
    std::vector<engine::Hash128> hashes;  // of the served files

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
        for (const auto& n : names) {
            std::ifstream in(root / "served" / "Bundles" / n, std::ios::binary);
            std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            hashes.push_back(engine::Hash128::Of(bytes.data(), bytes.size()));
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

using Clock = std::chrono::steady_clock;

// When each stage tag was first and last reported, from the start of a run.
struct StageTimes {
    Clock::time_point start;
    std::vector<std::string> order;
    std::map<std::string, std::pair<double, double>> span;  // ms
    double end = 0;
};

// One whole run of the update, frames stepped back to back; false when it failed.
bool RunUpdate(std::string& failure, StageTimes* times = nullptr) {
    bool done = false, ok = false;
    if (times) *times = StageTimes{.start = Clock::now(), .order = {}, .span = {}, .end = 0};
    auto since = [times] { return std::chrono::duration<double, std::milli>(Clock::now() - times->start).count(); };
    content::BundleUpdater::Go(
        [&](const std::string& tag, float, const std::string&) {
            if (!times) return;
            double t = since();
            auto [it, fresh] = times->span.try_emplace(tag, t, t);
            if (fresh) times->order.push_back(tag);
            it->second.second = t;
        },
        [&](const std::string& tag, const std::string& message) {
            done = true;
            failure = tag + ": " + message;
        },
        [&] {
            done = ok = true;
            if (times) times->end = since();
        });
    while (!done) W().eng->Step();
    return ok;
}

StageTimes cachedStages;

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
// Outside the timing: every floor download arrived whole; the folder is emptied for the next.
void CheckAndClearDownloads(benchmark::State& state, const fs::path& out) {
    state.PauseTiming();
    for (const auto& n : W().names)
        if (fs::file_size(out / n) < kBundleBytes) state.SkipWithError("short download");
    fs::remove_all(out);
    fs::create_directories(out);
    state.ResumeTiming();
}

void BM_Floor_CurlMultiAllAtOnce(benchmark::State& state) {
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
        CheckAndClearDownloads(state, out);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kBundles) * int64_t(kBundleBytes));
}

// One file's fetch into a temporary file, hashed as it arrives.
struct Fetch {
    int fd = -1;
    XXH3_state_t* hash = XXH3_createState();
    Fetch() { XXH3_128bits_reset(hash); }
    ~Fetch() { XXH3_freeState(hash); }
    static size_t Write(char* data, size_t size, size_t count, void* user) {
        auto* f = static_cast<Fetch*>(user);
        size_t n = size * count;
        XXH3_128bits_update(f->hash, data, n);
        return ::write(f->fd, data, n) == ssize_t(n) ? n : 0;
    }
};

// The work of the download routine by plain means: one multi handle, the 50 files one after
// another, each into a temporary file while it is hashed, then checked and renamed into place.
void BM_Floor_CurlMultiOneByOne(benchmark::State& state) {
    W();
    engine::Http::GlobalInit();
    fs::path out = W().root / "floor";
    fs::create_directories(out);
    for (auto _ : state) {
        CURLM* multi = curl_multi_init();
        for (int i = 0; i < kBundles; ++i) {
            std::string final = (out / W().names[size_t(i)]).string(), part = final + ".part";
            Fetch f;
            f.fd = ::open(part.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
            CURL* easy = curl_easy_init();
            curl_easy_setopt(easy, CURLOPT_URL, W().Url(i).c_str());
            curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Fetch::Write);
            curl_easy_setopt(easy, CURLOPT_WRITEDATA, &f);
            curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
            curl_multi_add_handle(multi, easy);
            int running = 1;
            while (running) {
                curl_multi_perform(multi, &running);
                if (running) curl_multi_poll(multi, nullptr, 0, 10, nullptr);
            }
            curl_multi_remove_handle(multi, easy);
            curl_easy_cleanup(easy);
            ::close(f.fd);
            XXH128_hash_t h = XXH3_128bits_digest(f.hash);
            if (h.high64 != W().hashes[size_t(i)].high || h.low64 != W().hashes[size_t(i)].low) {
                state.SkipWithError("hash mismatch");
                break;
            }
            std::rename(part.c_str(), final.c_str());
        }
        curl_multi_cleanup(multi);
        CheckAndClearDownloads(state, out);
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
    double withoutPause = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Unload();
        state.ResumeTiming();
        if (!RunUpdate(failure, &cachedStages)) {
            state.SkipWithError(failure.c_str());
            break;
        }
        // The pause as it ran: from the load stage's last report to the Lua stage's first (which
        // also leaves out the few frames of the Lua manifest's load). Game time is a float summed
        // frame by frame, so with frames this short the 0.1 s do not take 100 ms of real time.
        auto& span = cachedStages.span;
        if (span.count("LoadBundle") && span.count("LoadLua"))
            withoutPause += cachedStages.end - (span["LoadLua"].first - span["LoadBundle"].second);
    }
    state.counters["without_pause_ms"] = benchmark::Counter(withoutPause, benchmark::Counter::kAvgIterations);
}

std::string CachePath(const content::AssetBundleLoader& l) {
    return engine::BundleCache::EntryPath(
        l.name(), l.isHashMode() ? engine::BundleCacheKey::Of(l.hash()) : engine::BundleCacheKey::Of(l.version()));
}

// The cache files of the 50 bundles; with `all`, those of both groups' manifests and of the Lua
// bundles as well.
std::vector<std::string> CachePaths(benchmark::State& state, bool all) {
    auto* group = content::AssetBundleGroup::GetManager("Bundles");
    std::vector<std::string> paths;
    for (const auto& n : W().names) {
        auto l = group->GetBundleLoader(n);
        if (!l) {
            state.SkipWithError("run the cached update first");
            return {};
        }
        paths.push_back(CachePath(*l));
    }
    if (all) {
        auto* lua = content::AssetBundleGroup::GetManager("LuaPlugins");
        paths.push_back(CachePath(*group->manifestLoader()));
        paths.push_back(CachePath(*lua->manifestLoader()));
        for (const auto& l : lua->GetAllBundleLoaders()) paths.push_back(CachePath(*l));
    }
    return paths;
}

// The 50 cache entries read whole from disk, each into a fresh buffer.
void BM_Floor_ReadCachedFiles(benchmark::State& state) {
    W();
    std::vector<std::string> paths = CachePaths(state, false);
    if (paths.empty()) return;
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

size_t ToString(char* data, size_t size, size_t count, void* s) {
    static_cast<std::string*>(s)->append(data, size * count);
    return size * count;
}

// What a cached update does, by plain means: the version request posted and its reply parsed;
// then libzip opens each cache file of both groups (its directory) and reads its bundle index,
// which is parsed.
void BM_Floor_RequestAndOpenCachedFiles(benchmark::State& state) {
    W();
    std::vector<std::string> paths = CachePaths(state, true);
    if (paths.empty()) return;
    const std::string url = startup::WebURLUtil::serverInfoURL();
    for (auto _ : state) {
        std::string body = startup::GameSettings::versionInfoData().dump(), reply;
        CURL* easy = curl_easy_init();
        curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
        curl_easy_setopt(easy, CURLOPT_POSTFIELDS, body.c_str());
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &ToString);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, &reply);
        curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
        if (curl_easy_perform(easy) != CURLE_OK) state.SkipWithError("the version request failed");
        curl_easy_cleanup(easy);
        size_t assets = nlohmann::json::parse(reply, nullptr, false)["rstInfo"]["bundleManifest"]["resources"].size();
        for (const auto& p : paths) {
            int code = 0;
            zip_t* z = zip_open(p.c_str(), ZIP_RDONLY, &code);
            zip_stat_t st;
            zip_file_t* f = z && zip_stat(z, "__bundle_index.json", 0, &st) == 0 ? zip_fopen(z, "__bundle_index.json", 0) : nullptr;
            std::string text(f ? st.size : 0, '\0');
            if (!f || zip_fread(f, text.data(), text.size()) != zip_int64_t(text.size())) state.SkipWithError("no index");
            if (f) zip_fclose(f);
            if (z) zip_discard(z);
            assets += nlohmann::json::parse(text, nullptr, false)["assets"].size();
        }
        benchmark::DoNotOptimize(assets);
    }
}

BENCHMARK(BM_Floor_CurlMultiAllAtOnce)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2)->Repetitions(3)->ReportAggregatesOnly();
BENCHMARK(BM_Floor_CurlMultiOneByOne)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2)->Repetitions(3)->ReportAggregatesOnly();
BENCHMARK(BM_FreshUpdate)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2)->Repetitions(3)->ReportAggregatesOnly();
BENCHMARK(BM_CachedUpdate)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1)->Repetitions(3)->ReportAggregatesOnly();
BENCHMARK(BM_Floor_ReadCachedFiles)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1)->Repetitions(3)->ReportAggregatesOnly();
BENCHMARK(BM_Floor_RequestAndOpenCachedFiles)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1)->Repetitions(3)->ReportAggregatesOnly();

class Collect : public benchmark::ConsoleReporter {
public:
    // ms, by benchmark name without its arguments: the median of the repetitions, which a
    // machine busy with other work disturbs least.
    std::map<std::string, double> times;
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (auto& r : runs) {
            if (r.run_type == Run::RT_Aggregate && r.aggregate_name != "median") continue;
            std::string n = r.benchmark_name();
            n = n.substr(0, n.find('/'));
            times[n] = r.GetAdjustedRealTime();
            for (const auto& [counter, value] : r.counters) times[n + "." + counter] = value;
        }
    }
    double operator[](const std::string& name) const {
        auto it = times.find(name);
        return it == times.end() ? 0 : it->second;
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
    auto line = [](const char* what, double t, const char* floorName, double floor) {
        if (t > 0 && floor > 0) std::printf("  %-72s %7.1f ms: %5.2fx %s, %.1f ms\n", what, t, t / floor, floorName, floor);
    };
    double fresh = reporter["BM_FreshUpdate"], cached = reporter["BM_CachedUpdate"];
    std::printf("\nfresh update of 50 bundles, 100 MiB (target 1.3x):\n");
    line("against curl multi, all 50 at once", fresh, "the floor", reporter["BM_Floor_CurlMultiAllAtOnce"]);
    line("against curl multi one by one, hashed, renamed (fair)", fresh, "the floor",
         reporter["BM_Floor_CurlMultiOneByOne"]);
    // The load stage ends with a fixed pause of 0.1 s of game time before the Lua stage.
    double work = reporter["BM_CachedUpdate.without_pause_ms"];
    std::printf("cached update of the same group (target 1.3x):\n");
    line("against reading the 50 cache files, the pause as it ran", cached, "the floor",
         reporter["BM_Floor_ReadCachedFiles"]);
    line("  with the pause at its nominal 0.1 s", work + 100, "the floor", reporter["BM_Floor_ReadCachedFiles"]);
    line("  without the fixed pause (measured in each run)", work, "the floor", reporter["BM_Floor_ReadCachedFiles"]);
    line("against the request, libzip opening each, its index (fair), pause as run", cached, "the floor",
         reporter["BM_Floor_RequestAndOpenCachedFiles"]);
    line("  with the pause at its nominal 0.1 s", work + 100, "the floor", reporter["BM_Floor_RequestAndOpenCachedFiles"]);
    line("  without the fixed pause (measured in each run)", work, "the floor", reporter["BM_Floor_RequestAndOpenCachedFiles"]);
    if (!cachedStages.order.empty()) {
        std::printf("  the last cached run by stage, from its start:");
        for (const auto& tag : cachedStages.order)
            std::printf(" %s %.1f-%.1f ms;", tag.c_str(), cachedStages.span[tag].first, cachedStages.span[tag].second);
        std::printf(" end %.1f ms\n", cachedStages.end);
    }
    benchmark::Shutdown();
    return 0;
}
