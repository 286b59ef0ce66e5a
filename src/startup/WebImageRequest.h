#pragma once
// A one-shot web image request with a memory cache for the whole run and a disk cache in the
// cache folder: memory first, then the disk, then a GET with its own real-time time-out.
//
// A disk file is named after a 32-bit hash of the URL (stored files rely on the name), and the
// URL is recorded beside it in "<file>.url", so that two URLs with one hash never get each
// other's image: a file recorded for another URL is a miss. A file without a record (written
// before records existed) is taken as it is. An unreadable or non-image file is removed and the
// image fetched again.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "engine/Routine.h"
#include "engine/Texture2D.h"
#include "engine/WebRequest.h"
#include "startup/DontDestroyObject.h"

namespace startup {

class WebImageRequest : public DontDestroyObject {
public:
    using Callback = std::function<void(WebImageRequest*)>;

    // URL to image, filled for the whole run and never emptied.
    static std::map<std::string, std::shared_ptr<engine::Texture2D>> textures;
    static float timeout;
    // Images at least this wide and high are written to the disk cache.
    static constexpr int kMinDiskSide = 30;

    std::string url;
    Callback successAction;
    Callback failedAction;
    int remainTimes = 0;
    float requestStartTime = 0;
    float timeoutCurrent = 0;
    std::shared_ptr<engine::Texture2D> texture;
    std::string error;

    static void Request(const std::string& url, Callback successAction, Callback failedAction);

    // The URL's text hash over its UTF-16 code units, and the disk cache file it names.
    static int32_t UrlHash(const std::string& url);
    static std::string CacheFilePath(const std::string& url);
    static std::string RecordPath(const std::string& cacheFile) { return cacheFile + ".url"; }

    template <class V> static void Describe(V& v) {
        v.template Base<DontDestroyObject>();
        v.StaticField("timeout", &WebImageRequest::timeout);
        v.Field("url", &WebImageRequest::url);
        v.Field("texture", &WebImageRequest::texture);
        v.Field("error", &WebImageRequest::error);
        v.StaticMethod("Request", &WebImageRequest::Request);
    }

    const std::shared_ptr<engine::WebRequest>& transfer() const { return transfer_; }

protected:
    void OnApplicationPause(bool paused) override;

private:
    static engine::Routine Attempt(WebImageRequest* self);
    void Call(const Callback& cb);
    void End();
    // The cache file when it holds this URL's image by its record, else empty.
    std::string UsableCacheFile(const std::string& path) const;
    void DropCacheFile(const std::string& path, const std::string& why) const;
    void StoreOnDisk(const std::string& path, const std::string& bytes) const;

    std::shared_ptr<engine::WebRequest> transfer_;
};

}  // namespace startup
