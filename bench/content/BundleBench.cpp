// Bundle loads against their floors in the same run:
//   - a 10 MB stored bundle from the download cache against a plain read of the file;
//   - the same 10 MB deflated, against a read of its compressed bytes and zlib's inflate of
//     them (libdeflate's whole-buffer inflate is shown beside it);
//   - 1,000 small text assets from one bundle (opened, then each asset loaded) against a
//     positioned read of each asset's bytes plus one hash-map lookup of its name;
//   - the archive's CRC-32 against libdeflate's.
// Prints each ratio to its floor at the end.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <libdeflate.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "bundlepack/BundlePack.h"
#include "engine/AssetBundle.h"
#include "engine/BundleCache.h"
#include "engine/Clock.h"
#include "engine/Crc32.h"
#include "engine/Debug.h"
#include "engine/Engine.h"
#include "engine/Resources.h"

namespace fs = std::filesystem;

namespace {

uint16_t Le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
uint32_t Le32(const uint8_t* p) { return uint32_t(Le16(p)) | uint32_t(Le16(p + 2)) << 16; }

// Where each entry's data lies in a zip file: read from its directory, as the floors need.
struct Span {
    uint64_t offset = 0, compressedSize = 0, size = 0;
};
std::map<std::string, Span> EntrySpans(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    std::vector<uint8_t> b(fs::file_size(path));
    if (!f || std::fread(b.data(), 1, b.size(), f) != b.size()) throw std::runtime_error("cannot read " + path);
    std::fclose(f);
    size_t end = b.size() - 22;
    while (Le32(&b[end]) != 0x06054b50) --end;
    size_t p = Le32(&b[end + 16]);
    std::map<std::string, Span> out;
    for (unsigned k = 0, n = Le16(&b[end + 10]); k < n; ++k) {
        const uint8_t* h = &b[p];
        size_t nameLen = Le16(h + 28);
        std::string name(reinterpret_cast<const char*>(h + 46), nameLen);
        const uint8_t* local = &b[Le32(h + 42)];
        out[name] = {Le32(h + 42) + 30u + Le16(local + 26) + Le16(local + 28), Le32(h + 20), Le32(h + 24)};
        p += 46 + nameLen + Le16(h + 30) + Le16(h + 32);
    }
    return out;
}

struct World {
    fs::path root;
    std::unique_ptr<engine::Engine> eng;
    std::string bigStored, bigDeflated, many;  // file paths
    engine::Hash128 storedHash, deflatedHash;
    Span deflatedSpan;
    std::vector<std::string> names;  // the asset paths of `many`
    std::unordered_map<std::string, Span> manySpans;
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
        deflatedSpan = EntrySpans(bigDeflated).at("big.txt");

        std::map<std::string, std::string> entries;
        for (int i = 0; i < count; ++i) {
            names.push_back("Data/table_" + std::to_string(i) + ".csv");
            entries[names.back()] = "id,name,value\n" + std::to_string(i) + ",row," + std::string(150, char('a' + i % 26)) + "\n";
        }
        many = (root / "many").string();
        std::string error;
        if (!bundlepack::WriteBundle(many, "many", entries, false, &error)) throw std::runtime_error(error);
        for (auto& [name, span] : EntrySpans(many)) manySpans[name] = span;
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

// The deflated entry's compressed bytes, read into a fresh buffer.
std::vector<uint8_t> ReadCompressed() {
    const Span& s = W().deflatedSpan;
    std::vector<uint8_t> in(s.compressedSize);
    int fd = ::open(W().bigDeflated.c_str(), O_RDONLY | O_CLOEXEC);
    ssize_t n = ::pread(fd, in.data(), in.size(), off_t(s.offset));
    ::close(fd);
    if (n != ssize_t(in.size())) in.clear();
    return in;
}

void BM_Floor_ZlibInflateBigEntry(benchmark::State& state) {
    const Span& s = W().deflatedSpan;
    for (auto _ : state) {
        std::vector<uint8_t> in = ReadCompressed();
        std::vector<uint8_t> out(s.size);
        z_stream z{};
        inflateInit2(&z, -MAX_WBITS);  // the raw deflate of a zip entry
        z.next_in = in.data();
        z.avail_in = uInt(in.size());
        z.next_out = out.data();
        z.avail_out = uInt(out.size());
        if (inflate(&z, Z_FINISH) != Z_STREAM_END || z.total_out != s.size) state.SkipWithError("zlib failed");
        inflateEnd(&z);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(s.size));
}

void BM_LibdeflateInflateBigEntry(benchmark::State& state) {
    const Span& s = W().deflatedSpan;
    libdeflate_decompressor* d = libdeflate_alloc_decompressor();
    for (auto _ : state) {
        std::vector<uint8_t> in = ReadCompressed();
        std::vector<uint8_t> out(s.size);
        if (libdeflate_deflate_decompress(d, in.data(), in.size(), out.data(), out.size(), nullptr) != LIBDEFLATE_SUCCESS)
            state.SkipWithError("libdeflate failed");
        benchmark::DoNotOptimize(out.data());
    }
    libdeflate_free_decompressor(d);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(s.size));
}

size_t LoadEveryText(engine::AssetBundle& b) {
    size_t total = 0;
    for (const auto& name : W().names)
        if (auto t = b.LoadAsset<engine::TextAsset>(name)) total += t->bytes().size();
    return total;
}

// Open the bundle, then each of its 1,000 text assets once.
void BM_ThousandTextAssets(benchmark::State& state) {
    for (auto _ : state) {
        auto b = engine::AssetBundle::LoadFromFile(W().many);
        benchmark::DoNotOptimize(LoadEveryText(*b));
    }
}

// The same loads from a bundle opened outside the timing.
void BM_ThousandTextAssetsFromAnOpenBundle(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto b = engine::AssetBundle::LoadFromFile(W().many);
        state.ResumeTiming();
        benchmark::DoNotOptimize(LoadEveryText(*b));
        state.PauseTiming();
        b.reset();
        state.ResumeTiming();
    }
}

// The floor of the loads: the file opened, then per asset one lookup of its name and one
// positioned read of its bytes into a fresh buffer.
void BM_Floor_ThousandPositionedReads(benchmark::State& state) {
    const auto& spans = W().manySpans;
    for (auto _ : state) {
        int fd = ::open(W().many.c_str(), O_RDONLY | O_CLOEXEC);
        size_t total = 0;
        for (const auto& name : W().names) {
            const Span& s = spans.find(name)->second;
            std::vector<uint8_t> buf(s.size);
            total += size_t(::pread(fd, buf.data(), buf.size(), off_t(s.offset)));
            benchmark::DoNotOptimize(buf.data());
        }
        ::close(fd);
        benchmark::DoNotOptimize(total);
    }
}

// Opening the bundle alone: its directory and index.
void BM_OpenThousandAssetBundle(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(engine::AssetBundle::LoadFromFile(W().many));
}

// The archive's CRC-32 against libdeflate's, over a piece that stays in cache as a read's does.
std::vector<uint8_t>& CrcPiece() {
    static std::vector<uint8_t> piece = [] {
        std::vector<uint8_t> v(256 * 1024);
        for (size_t i = 0; i < v.size(); ++i) v[i] = uint8_t(i * 7 + (i >> 9));
        return v;
    }();
    return piece;
}
void BM_Crc32(benchmark::State& state) {
    auto& v = CrcPiece();
    for (auto _ : state) benchmark::DoNotOptimize(engine::Crc32(0, v.data(), v.size()));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(v.size()));
}
void BM_LibdeflateCrc32(benchmark::State& state) {
    auto& v = CrcPiece();
    for (auto _ : state) benchmark::DoNotOptimize(libdeflate_crc32(0, v.data(), v.size()));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(v.size()));
}

BENCHMARK(BM_BigBundleFromCache_Stored)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Floor_ReadBigStoredFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BigBundleFromCache_Deflated)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Floor_ZlibInflateBigEntry)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibdeflateInflateBigEntry)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ThousandTextAssets)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ThousandTextAssetsFromAnOpenBundle)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Floor_ThousandPositionedReads)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OpenThousandAssetBundle)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Crc32)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LibdeflateCrc32)->Unit(benchmark::kMicrosecond);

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
    auto ratio = [&](const char* what, const char* a, const char* floor, const char* floorName) {
        auto ia = reporter.times.find(a), ib = reporter.times.find(floor);
        if (ia == reporter.times.end() || ib == reporter.times.end() || ib->second <= 0) return;
        std::printf("%-44s %6.2fx %s\n", what, ia->second / ib->second, floorName);
    };
    ratio("10 MB bundle from the cache (stored)", "BM_BigBundleFromCache_Stored", "BM_Floor_ReadBigStoredFile",
          "a plain read of the file (target 1.5x)");
    ratio("10 MB bundle from the cache (deflated)", "BM_BigBundleFromCache_Deflated", "BM_Floor_ZlibInflateBigEntry",
          "zlib's inflate of its entry (target 1.2x)");
    ratio("libdeflate's inflate of the same entry", "BM_LibdeflateInflateBigEntry", "BM_Floor_ZlibInflateBigEntry",
          "zlib's inflate of it");
    ratio("1,000 small text assets from one bundle", "BM_ThousandTextAssets", "BM_Floor_ThousandPositionedReads",
          "a lookup and positioned read of each (target 2x)");
    ratio("  of it the loads from the open bundle", "BM_ThousandTextAssetsFromAnOpenBundle",
          "BM_Floor_ThousandPositionedReads", "a lookup and positioned read of each");
    ratio("  of it opening the bundle", "BM_OpenThousandAssetBundle", "BM_Floor_ThousandPositionedReads",
          "a lookup and positioned read of each");
    std::printf("(libdeflate %s)\n", LIBDEFLATE_VERSION_STRING);
    ratio("libdeflate's CRC-32", "BM_LibdeflateCrc32", "BM_Crc32", "the archive's own CRC-32");
    benchmark::Shutdown();
    return 0;
}
