#pragma once
// The download cache of content bundles, under the persistent folder's "BundleCache/".
//
// An entry is keyed by the bundle name (the URL's last path segment) and either its XXH128
// (hash mode) or an integer version. http(s) URLs go through libcurl's multi interface, polled
// once per frame; file:// URLs are read in place and never copied into the cache. A download
// is written to a temporary file and enters the cache only whole and checked: in hash mode
// against its hash, taken as the bytes arrive, so the file is never read back for it; in
// version mode, which has no hash, by reading every entry through its CRC.
#include <cstdint>
#include <memory>
#include <string>

#include "engine/AsyncOperation.h"
#include "engine/Hash128.h"

namespace engine {

class AssetBundle;

struct BundleCacheKey {
    bool hashMode = true;
    Hash128 hash;
    int version = 0;
    static BundleCacheKey Of(const Hash128& h) { return {true, h, 0}; }
    static BundleCacheKey Of(int v) { return {false, {}, v}; }
    std::string Text() const;  // file name of the entry
};

// One load from the cache or the network. Done once it has a bundle or an error text.
class BundleDownload : public AsyncOperation {
public:
    BundleDownload(std::string url, BundleCacheKey key);
    ~BundleDownload() override;

    const std::string& url() const { return url_; }
    const std::string& error() const { return error_; }
    const std::shared_ptr<AssetBundle>& assetBundle() const { return bundle_; }
    bool fromCache() const { return fromCache_; }

    bool Tick() override;
    // Drives the load to its end without a frame loop (benchmarks, tools).
    void Finish();

private:
    enum class Stage { Start, Transfer, Done };
    void Begin();
    void PollTransfer();
    void EndTransfer(int curlCode);
    void Fail(std::string error);
    void Succeed(std::shared_ptr<AssetBundle> bundle);
    void Cleanup();
    // libcurl's write callback: the bytes go to the temporary file and, in hash mode, the hash.
    static size_t OnData(char* data, size_t size, size_t count, void* self);

    std::string url_;
    BundleCacheKey key_;
    Stage stage_ = Stage::Start;
    std::string error_;
    std::shared_ptr<AssetBundle> bundle_;
    bool fromCache_ = false;
    std::string tempPath_, finalPath_;
    int fd_ = -1;
    bool writeFailed_ = false;
    std::unique_ptr<Hash128Stream> hashing_;  // hash mode only
    void* easy_ = nullptr;
    void* multi_ = nullptr;
    char errorBuffer_[256] = {};
    long long lastBytes_ = -1;  // body bytes at the last time data came in
    double lastDataAt_ = 0;     // real time of that moment
};

class BundleCache {
public:
    // Scripts know the download cache by the engine's name for it.
    static constexpr std::string_view ScriptName = "Caching";
    // A download that receives no byte for this many seconds of real time fails, so that its
    // stage can be retried instead of waiting for ever.
    static float stallTimeout;
    static std::string Root();
    // The bundle name a URL stands for: its last path segment, without query or fragment.
    static std::string NameFromUrl(const std::string& url);
    // Where the entry of (name, key) lives; the name is encoded so that it stays one folder.
    static std::string EntryPath(const std::string& name, const BundleCacheKey& key);

    static bool IsCached(const std::string& url, const BundleCacheKey& key);
    static bool IsCached(const std::string& url, const Hash128& hash) { return IsCached(url, BundleCacheKey::Of(hash)); }
    static bool IsCached(const std::string& url, int version) { return IsCached(url, BundleCacheKey::Of(version)); }

    // Started at once and tracked by the running engine, if any.
    static std::shared_ptr<BundleDownload> LoadFromCacheOrDownload(const std::string& url, const BundleCacheKey& key);
    static std::shared_ptr<BundleDownload> LoadFromCacheOrDownload(const std::string& url, const Hash128& hash) {
        return LoadFromCacheOrDownload(url, BundleCacheKey::Of(hash));
    }
    static std::shared_ptr<BundleDownload> LoadFromCacheOrDownload(const std::string& url, int version) {
        return LoadFromCacheOrDownload(url, BundleCacheKey::Of(version));
    }

    // Removes every entry; true when the folder is gone.
    static bool ClearCache();

    template <class V> static void Describe(V& v) {
        v.StaticMethod("ClearCache", &BundleCache::ClearCache);
    }
};

}  // namespace engine
