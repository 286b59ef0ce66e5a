// Bundle loads against the plain read of the same file: a 10 MB bundle from the download
// cache, and 1,000 small text assets from one bundle. Prints each ratio to its floor.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bundlepack/BundlePack.h"
#include "engine/AssetBundle.h"
#include "engine/BundleCache.h"
#include "engine/Clock.h"
#include "engine/Debug.h"
#include "engine/Engine.h"
#include "engine/Resources.h"

namespace fs = std::filesystem;

namespace {

struct World {
    fs::path root;
    std::unique_ptr<engine::Engine> eng;
    std::string bigStored, bigDeflated, many;  // file paths
    engine::Hash128 storedHash, deflatedHash;
    int count = 1000;

    World() {
        std::string tmpl = (fs::temp_directory_path() / "vqbench-XXXXXX").string();
        if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
        root = tmpl;
        engine::AppInfo info;
        info.appFolder = (root / "app").string();
        info.persistentDataPath = (root / "data").string();
        fs::create_directories(info.appFolder);
        engine::Debug::SetEcho(false);
        eng = std::make_unique<engine::Engine>(info, std::make_shared<engine::ManualClock>());

        std::string big(10 * 1024 * 1024, ' ');
        uint32_t seed = 1;
        // Text-like: a small alphabet, so deflate has something to do.
        for (auto& c : big) c = "abcdefgh ,;\n"[((seed = seed * 1103515245u + 12345u) >> 16) % 12];
        bigStored = Cached("big_stored", big, true, storedHash);
        bigDeflated = Cached("big_deflated", big, false, deflatedHash);

        std::map<std::string, std::string> entries;
        for (int i = 0; i < count; ++i)
            entries["Data/table_" + std::to_string(i) + ".csv"] = "id,name,value\n" + std::to_string(i) + ",row,"
                                                                  + std::string(150, char('a' + i % 26)) + "\n";
        many = (root / "many").string();
        std::string error;
        if (!bundlepack::WriteBundle(many, "many", entries, false, &error)) throw std::runtime_error(error);
    }
    ~World() {
        eng.reset();
        std::error_code ec;
        fs::remove_all(root, ec);
    }

    // Writes a bundle straight into the cache entry that the URL "http://bench/<name>" maps to.
    std::string Cached(const std::string& name, const std::string& body, bool store, engine::Hash128& hash) {
        std::string tmp = (root / name).string(), error;
        if (!bundlepack::WriteBundle(tmp, name, {{"big.txt", body}}, store, &error)) throw std::runtime_error(error);
        std::FILE* f = std::fopen(tmp.c_str(), "rb");
        std::vector<char> bytes(fs::file_size(tmp));
        size_t n = std::fread(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
        hash = engine::Hash128::Of(bytes.data(), n);
        std::string entry = engine::BundleCache::EntryPath(name, engine::BundleCacheKey::Of(hash));
        fs::create_directories(fs::path(entry).parent_path());
        fs::copy_file(tmp, entry, fs::copy_options::overwrite_existing);
        return entry;
    }
};

World& W() {
    static World w;
    return w;
}

// A fresh buffer each time, as any loader needs one.
size_t ReadWhole(const std::string& path, std::vector<char>& buf) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return 0;
    buf = std::vector<char>(fs::file_size(path));
    size_t n = std::fread(buf.data(), 1, buf.size(), f);
    std::fclose(f);
    return n;
}

void LoadBigFromCache(benchmark::State& state, const std::string& name, const engine::Hash128& hash) {
    size_t bytes = 0;
    for (auto _ : state) {
        auto d = engine::BundleCache::LoadFromCacheOrDownload("http://bench/" + name, hash);
        d->Finish();
        if (!d->assetBundle()) {
            state.SkipWithError(d->error().c_str());
            break;
        }
        auto text = d->assetBundle()->LoadAsset<engine::TextAsset>("big");
        bytes = text ? text->bytes().size() : 0;
        benchmark::DoNotOptimize(bytes);
        d->assetBundle()->Unload(true);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}

void BM_BigBundleFromCache_Stored(benchmark::State& s) { LoadBigFromCache(s, "big_stored", W().storedHash); }
void BM_BigBundleFromCache_Deflated(benchmark::State& s) { LoadBigFromCache(s, "big_deflated", W().deflatedHash); }

void BM_Floor_ReadBigStoredFile(benchmark::State& state) {
    std::vector<char> buf;
    for (auto _ : state) benchmark::DoNotOptimize(ReadWhole(W().bigStored, buf));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(buf.size()));
}
void BM_Floor_ReadBigDeflatedFile(benchmark::State& state) {
    std::vector<char> buf;
    for (auto _ : state) benchmark::DoNotOptimize(ReadWhole(W().bigDeflated, buf));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(buf.size()));
}

void BM_ThousandTextAssets(benchmark::State& state) {
    for (auto _ : state) {
        auto b = engine::AssetBundle::LoadFromFile(W().many);
        size_t total = 0;
        for (int i = 0; i < W().count; ++i)
            if (auto t = b->LoadAsset<engine::TextAsset>("Data/table_" + std::to_string(i) + ".csv")) total += t->bytes().size();
        benchmark::DoNotOptimize(total);
        b->Unload(true);
    }
}
void BM_Floor_ReadThousandAssetFile(benchmark::State& state) {
    std::vector<char> buf;
    for (auto _ : state) benchmark::DoNotOptimize(ReadWhole(W().many, buf));
}

BENCHMARK(BM_BigBundleFromCache_Stored)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Floor_ReadBigStoredFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BigBundleFromCache_Deflated)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Floor_ReadBigDeflatedFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ThousandTextAssets)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Floor_ReadThousandAssetFile)->Unit(benchmark::kMillisecond);

// Keeps each run's time per iteration so that the ratios can be printed at the end.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& r : runs) times[r.benchmark_name()] = r.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> times;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    W();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto ratio = [&](const char* what, const char* a, const char* floor) {
        auto ia = reporter.times.find(a), ib = reporter.times.find(floor);
        if (ia == reporter.times.end() || ib == reporter.times.end() || ib->second <= 0) return;
        std::printf("%-40s %.2fx the plain read\n", what, ia->second / ib->second);
    };
    ratio("10 MB bundle from the cache (stored)", "BM_BigBundleFromCache_Stored", "BM_Floor_ReadBigStoredFile");
    ratio("10 MB bundle from the cache (deflated)", "BM_BigBundleFromCache_Deflated", "BM_Floor_ReadBigDeflatedFile");
    ratio("1,000 small text assets", "BM_ThousandTextAssets", "BM_Floor_ReadThousandAssetFile");
    benchmark::Shutdown();
    return 0;
}
