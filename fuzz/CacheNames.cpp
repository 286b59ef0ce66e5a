// The download cache's entry names, made from bundle URLs: every entry stays one folder below
// the cache root, and two different bundle names never share an entry. The input is two URLs
// separated by a zero byte.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "FuzzSupport.h"
#include "engine/BundleCache.h"
#include "engine/Hash128.h"

namespace fs = std::filesystem;

namespace {
[[noreturn]] void Broken(const std::string& what, const std::string& url, const std::string& path) {
    std::fprintf(stderr, "%s: url \"%s\" gives %s\n", what.c_str(), url.c_str(), path.c_str());
    std::abort();
}

std::string Checked(const std::string& url, const engine::BundleCacheKey& key) {
    std::string name = engine::BundleCache::NameFromUrl(url);
    fs::path entry = engine::BundleCache::EntryPath(name, key);
    fs::path folder = entry.parent_path();
    std::string encoded = folder.filename().string();
    if (folder.parent_path() != fs::path(engine::BundleCache::Root()) || encoded.empty() || encoded == "." ||
        encoded == ".." || entry.filename() != key.Text())
        Broken("entry outside its own folder", url, entry.string());
    engine::BundleCache::IsCached(url, key);
    return name;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsupport::FuzzEngine();
    std::string input(reinterpret_cast<const char*>(data), size);
    size_t zero = input.find('\0');
    std::string a = input.substr(0, zero);
    std::string b = zero == std::string::npos ? std::string() : input.substr(zero + 1);
    auto key = engine::BundleCacheKey::Of(engine::Hash128::Of(data, size));
    std::string na = Checked(a, key), nb = Checked(b, engine::BundleCacheKey::Of(int(size)));
    Checked(a, engine::BundleCacheKey::Of(-1));
    if (na != nb && engine::BundleCache::EntryPath(na, key) == engine::BundleCache::EntryPath(nb, key))
        Broken("two bundle names share an entry (\"" + na + "\", \"" + nb + "\")", a + " / " + b,
               engine::BundleCache::EntryPath(na, key));
    return 0;
}
