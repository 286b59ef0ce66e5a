/*
 * Fetches an image for a URL and hands the finished request object to a success or failure
 * callback. Request puts a component on a new game object and starts Attempt, a coroutine that
 * tries the shared texture map, then the disk file, then the network. Whichever source answers,
 * the path ends with one callback through Call and then End, which schedules the object's
 * destruction. A time-out with retries left instead starts a fresh Attempt on the same object, so
 * no callback has run by then.
 */
#include "startup/WebImageRequest.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "engine/Debug.h"
#include "engine/GameObject.h"
#include "engine/Time.h"
#include "startup/CacheUtil.h"

namespace fs = std::filesystem;

namespace startup {
namespace {

// The URL's UTF-16 code units; a malformed UTF-8 sequence reads as U+FFFD, as a decoder would.
std::vector<uint16_t> Utf16Units(const std::string& s) {
    // The lead byte gives the length and its own payload bits, and each continuation byte adds six
    // more: C3 A9 gives 3, then 3 << 6 | 0x29 = 0xE9.
    std::vector<uint16_t> out;
    out.reserve(s.size());
    size_t i = 0;
    while (i < s.size()) {
        auto b = uint8_t(s[i]);
        uint32_t cp;
        size_t len;
        if (b < 0x80) {
            cp = b, len = 1;
        } else if ((b & 0xE0) == 0xC0) {
            cp = b & 0x1F, len = 2;
        } else if ((b & 0xF0) == 0xE0) {
            cp = b & 0x0F, len = 3;
        } else if ((b & 0xF8) == 0xF0) {
            cp = b & 0x07, len = 4;
        } else {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        // Checked before the loop reads on, so a sequence cut off by the end of the string is not
        // read past it.
        bool ok = i + len <= s.size();
        for (size_t k = 1; ok && k < len; ++k) {
            auto c = uint8_t(s[i + k]);
            if ((c & 0xC0) != 0x80) ok = false;
            else cp = cp << 6 | (c & 0x3F);
        }
        // The smallest code point that needs each length, indexed by the length. It rejects
        // overlong forms: C0 80 decodes to 0, below the 0x80 that two bytes require.
        static const uint32_t minimum[] = {0, 0, 0x80, 0x800, 0x10000};
        if (!ok || cp < minimum[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            out.push_back(0xFFFD);
            // Only the lead byte is skipped, so the byte after it gets its own chance to start a
            // character.
            ++i;
            continue;
        }
        // Code points above 0xFFFF become a surrogate pair: U+1F600 less 0x10000 is 0xF600, which
        // gives 0xD83D and 0xDE00.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back(uint16_t(0xD800 + (cp >> 10)));
            out.push_back(uint16_t(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(uint16_t(cp));
        }
        i += len;
    }
    return out;
}

// A file that cannot be opened reads as empty text.
std::string ReadSmallFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

}  // namespace

std::map<std::string, std::shared_ptr<engine::Texture2D>> WebImageRequest::textures;
float WebImageRequest::timeout = 15;

// Units at even positions feed lane1 and those at odd positions lane2; a zero unit ends the hash.
// For "a", lane1 becomes 5381 * 33 ^ 97 = 177604 and lane2 stays 5381. The arithmetic is unsigned
// because it is meant to wrap. Any change to the result renames the cache files and so loses the
// stored images.
int32_t WebImageRequest::UrlHash(const std::string& url) {
    std::vector<uint16_t> units = Utf16Units(url);
    uint32_t lane1 = 5381, lane2 = 5381;
    for (size_t i = 0; i < units.size(); i += 2) {
        if (units[i] == 0) break;
        lane1 = (lane1 * 33u) ^ units[i];
        if (i + 1 >= units.size() || units[i + 1] == 0) break;
        lane2 = (lane2 * 33u) ^ units[i + 1];
    }
    return int32_t(lane1 + lane2 * 1566083941u);
}

std::string WebImageRequest::CacheFilePath(const std::string& url) {
    int32_t h = UrlHash(url);
    // The absolute value in 32-bit arithmetic: the lowest value stays negative.
    int32_t a = h == INT32_MIN ? h : (h < 0 ? -h : h);
    // Hashes 5 and -5 both name "5.png"; the URL record tells such files apart.
    return CacheUtil::CACHE_ROOT() + std::to_string(a) + ".png";
}

void WebImageRequest::Request(const std::string& url, Callback successAction, Callback failedAction) {
    auto* go = engine::GameObject::Create("WebImageRequest:" + url);
    auto* r = go->AddComponent<WebImageRequest>();  // joins the surviving objects as it wakes
    r->url = url;
    r->successAction = std::move(successAction);
    r->failedAction = std::move(failedAction);
    // Each request keeps its own copy, so changing the static timeout affects later requests only.
    // The fields must be set before the coroutine starts, since Attempt reads them.
    r->timeoutCurrent = timeout;
    r->StartCoroutine(Attempt(r));
}

// A retry runs this from the top, so an image that another request of the same URL has loaded
// meanwhile is found in memory.
engine::Routine WebImageRequest::Attempt(WebImageRequest* self) {
    const std::string path = CacheFilePath(self->url);

    if (auto it = textures.find(self->url); it != textures.end()) {
        self->texture = it->second;
        self->Call(self->successAction);
        self->End();
        co_return;
    }

    if (!self->UsableCacheFile(path).empty()) {
        self->transfer_ = engine::WebRequest::Get(engine::WebRequest::FileUrl(path));
        self->transfer_->Send();
        while (!self->transfer_->isDone()) co_await engine::NextFrame{};
        std::string why = self->transfer_->error();
        std::shared_ptr<engine::Texture2D> image;
        if (why.empty()) {
            const std::string& body = self->transfer_->text();
            image = engine::Texture2D::FromBytes("", std::vector<uint8_t>(body.begin(), body.end()), &why);
            if (!image) why = "No Image Found (" + why + ")";
        }
        // The body was copied for decoding, so the disk transfer can go before the network step
        // reuses the member.
        self->transfer_.reset();
        if (image) {
            self->texture = image;
            self->Call(self->successAction);
            textures[self->url] = image;
            self->End();
            co_return;
        }
        // A bad file would fail this URL for good: drop it and go to the network.
        self->DropCacheFile(path, why);
    }

    self->requestStartTime = engine::Time::realtimeSinceStartup();
    self->transfer_ = engine::WebRequest::Get(self->url);
    // The safety limit is at least twice this routine's own time-out, 30 seconds for the default
    // 15, so the check below comes first.
    self->transfer_->SetSafetyTimeout(std::max(engine::WebRequest::kDefaultSafetyTimeout, 2.0 * self->timeoutCurrent));
    self->transfer_->Send();
    while (!self->transfer_->isDone()) {
        // Looked at once a frame and only while the transfer is unfinished, so a reply that is
        // done by the deadline frame still counts. remainTimes starts at 0 and is raised by
        // OnApplicationPause.
        if (engine::Time::realtimeSinceStartup() - self->requestStartTime >= self->timeoutCurrent) {
            if (self->remainTimes > 0) {
                --self->remainTimes;
                self->transfer_.reset();  // dropped: it never reports
                self->StartCoroutine(Attempt(self));
                co_return;
            }
            self->error = "Timeout";
            self->Call(self->failedAction);
            self->End();
            co_return;
        }
        co_await engine::NextFrame{};
    }

    if (!self->transfer_->error().empty()) {
        self->error = self->transfer_->error();
        self->Call(self->failedAction);
        self->End();
        co_return;
    }
    // The body may refer into the transfer, so it must be used before End resets that.
    const std::string& body = self->transfer_->text();
    auto image = engine::Texture2D::FromBytes("", std::vector<uint8_t>(body.begin(), body.end()));
    if (!image) {
        self->error = "No Image Found";
        self->Call(self->failedAction);
        self->End();
        co_return;
    }
    self->texture = image;
    self->Call(self->successAction);
    // Both sides must reach the minimum: a 30 by 29 image stays in memory only.
    if (image->GetWidth() >= kMinDiskSide && image->GetHeight() >= kMinDiskSide) self->StoreOnDisk(path, body);
    textures[self->url] = image;  // add or replace: a later request of the same URL wins
    self->End();
}

void WebImageRequest::Call(const Callback& cb) {
    if (!cb) return;
    // The copy keeps the function alive while it runs, even if it replaces the request's callback
    // fields. A std::exception from it is logged, so that Attempt still reaches End.
    Callback copy = cb;
    try {
        copy(this);
    } catch (const std::exception& e) {
        engine::Debug::LogError("WebImageRequest " + url + ": callback failed: " + e.what());
    }
}

void WebImageRequest::End() {
    transfer_.reset();
    // On real time, as the time-outs: a game time standing still (time scale 0) would keep it.
    if (engine::Object::Alive(gameObject())) engine::Object::DestroyRealtime(gameObject(), 2.0f);
    // The object leaves the list at once, not when the delayed destruction happens.
    std::erase_if(objects, [this](const engine::Handle<DontDestroyObject>& h) { return h.Get() == this; });
}

std::string WebImageRequest::UsableCacheFile(const std::string& path) const {
    if (!CacheUtil::isExistFile(path)) return {};
    std::error_code ec;
    std::string record = RecordPath(path);
    if (fs::exists(record, ec) && ReadSmallFile(record) != url) return {};  // another URL's image
    return path;
}

// Failed removals are ignored through the error code; Attempt goes on to the network in either
// case.
void WebImageRequest::DropCacheFile(const std::string& path, const std::string& why) const {
    engine::Debug::LogWarning("WebImageRequest: removed the unreadable cache file " + path + " of " + url + ": " + why);
    std::error_code ec;
    fs::remove(path, ec);
    fs::remove(RecordPath(path), ec);
}

void WebImageRequest::StoreOnDisk(const std::string& path, const std::string& bytes) const {
    try {
        CacheUtil::TouchDirectory(CacheUtil::CACHE_ROOT());
    } catch (const std::exception& e) {
        engine::Debug::LogError("WebImageRequest: cannot create the cache folder: " + std::string(e.what()));
        // The callback has already had its image, so a missing folder costs only the disk copy.
        return;
    }
    // The old record goes first, so that a write cut short never pairs this image with another URL.
    std::error_code ec;
    fs::remove(RecordPath(path), ec);
    // The bytes are stored as received, not encoded again, whatever image format hides behind the
    // ".png" name.
    if (!CacheUtil::TrySaveFile(std::vector<uint8_t>(bytes.begin(), bytes.end()), path)) return;
    CacheUtil::TrySaveFile(std::vector<uint8_t>(url.begin(), url.end()), RecordPath(path));
}

void WebImageRequest::OnApplicationPause(bool paused) {
    // Each resume grants one more attempt, so a time-out found just after coming back restarts the
    // request before it can fail.
    if (!paused) ++remainTimes;
}

}  // namespace startup
