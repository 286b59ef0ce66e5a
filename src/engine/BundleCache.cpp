/*
 * Loads bundles by URL and keeps downloaded ones on disk, one file per bundle name and key.
 * LoadFromCacheOrDownload makes a BundleDownload and hands it to the current engine. Its ticks
 * move it through its stages: Begin answers from the cache or a local file at once, or else starts
 * a libcurl transfer, which PollTransfer advances until EndTransfer checks the result. Data goes
 * to a temporary file that is renamed only after its check, so a half-written download does not
 * appear under the entry's path. Fail and Succeed both release the transfer through Cleanup.
 */
#include "engine/BundleCache.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <set>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/Application.h"
#include "engine/AssetBundle.h"
#include "engine/Engine.h"
#include "engine/Http.h"
#include "engine/Time.h"

namespace fs = std::filesystem;

namespace engine {
namespace {

bool StartsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// Injective, so that two bundle names never share an entry: every byte outside [A-Za-z0-9._-]
// becomes %XX, and the empty name a lone "%", which no other name gives.
std::string EncodeName(const std::string& name) {
    if (name.empty()) return "%";
    // As folder names these two would mean the cache folder itself or its parent. The encoded
    // forms clash with no other name, because a literal % becomes %25.
    if (name == "." || name == "..") return name == "." ? "%2E" : "%2E%2E";
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : name) {
        if (std::isalnum(c) || c == '.' || c == '_' || c == '-') out += char(c);
        else {
            out += '%';
            // High half first: a slash, 0x2F, gives the digits at 2 and 15, hence %2F.
            out += digits[c >> 4];
            out += digits[c & 15];
        }
    }
    return out;
}

// "file://" URLs name a local path; anything else is not a file URL.
bool FilePathOf(const std::string& url, std::string& path) {
    if (!StartsWith(url, "file://")) return false;
    std::string rest = url.substr(7);
    // Drops nine of the ten characters, so the slash stays as the start of an absolute path:
    // localhost/a/b gives /a/b.
    if (StartsWith(rest, "localhost/")) rest = rest.substr(9);
    path = Http::PercentDecode(rest);
    return true;
}

bool HashFile(const std::string& path, Hash128& out) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    Hash128Stream h;
    std::vector<char> buf(1 << 16);
    size_t n;
    while ((n = std::fread(buf.data(), 1, buf.size(), f)) > 0) h.Update(buf.data(), n);
    // fread returns 0 at the end and on an error alike; ferror tells them apart, so a partly read
    // file does not pass with the hash of its first part.
    bool ok = !std::ferror(f);
    std::fclose(f);
    out = h.Digest();
    return ok;
}

std::atomic<unsigned> tempCounter{0};

// A download's temporary file is "<entry>.part.<pid>.<n>". One is stale when its process is
// gone, or when nothing has written it for an hour (a live transfer fails after a minute
// without data), say after a reboot gave its pid to another process.
bool IsStalePart(const fs::directory_entry& f) {
    std::string name = f.path().filename().string();
    auto at = name.rfind(".part.");
    if (at == std::string::npos) return false;
    std::string rest = name.substr(at + 6);
    auto dot = rest.find('.');
    if (dot == 0 || dot == std::string::npos || dot + 1 == rest.size()) return false;
    auto digits = [](std::string_view t) { return std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; }); };
    // Anything but two runs of digits is not a name made by Begin, and the file is left alone.
    if (!digits(std::string_view(rest).substr(0, dot)) || !digits(std::string_view(rest).substr(dot + 1))) return false;
    // INT32_MAX has 10 digits, so a longer number is no pid. It is not parsed, as stoll could
    // throw on it, and -1 makes it count as gone.
    long long pid = dot > 10 ? -1 : std::stoll(rest.substr(0, dot));
    // This process's own downloads are kept whatever their age.
    if (pid == getpid()) return false;
    // Signal 0 sends nothing and only asks whether the process exists. ESRCH means it does not; a
    // refusal for lack of permission means it is alive. Values up to 0 are sorted out first, since
    // kill would take them for process groups.
    bool gone = pid <= 0 || pid > INT32_MAX || (::kill(pid_t(pid), 0) != 0 && errno == ESRCH);
    std::error_code ec;
    auto written = f.last_write_time(ec);
    bool idle = !ec && fs::file_time_type::clock::now() - written > std::chrono::hours(1);
    return gone || idle;
}

void RemoveStaleParts(const fs::path& folder, bool recursive) {
    std::error_code ec;
    auto sweep = [&](const fs::directory_entry& f) {
        std::error_code ignored;
        if (f.is_regular_file(ignored) && IsStalePart(f)) fs::remove(f.path(), ignored);
    };
    if (recursive) {
        // A missing folder sets ec and the loop does not run, so callers need not test for it.
        for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator();
             it.increment(ec))
            sweep(*it);
    } else {
        for (auto it = fs::directory_iterator(folder, ec); !ec && it != fs::directory_iterator(); it.increment(ec))
            sweep(*it);
    }
}

// The first use of a cache folder in this process sweeps what killed runs left in it.
void OpenCache() {
    static std::set<std::string> opened;
    std::string root = BundleCache::Root();
    // insert reports true only for a root not seen before, so a changed root gets a sweep of its
    // own.
    if (opened.insert(root).second) RemoveStaleParts(root, true);
}

// Whatever stands where an entry or its folder goes is the cache's own leftover: clear it, or
// every retry fails the same way.
void ClearTheWay(const fs::path& entry) {
    std::error_code ec;
    // Works from the outside in: first the cache root, then the folder of the bundle name.
    // symlink_status judges a link itself, so a link standing in either place is removed instead
    // of followed.
    for (fs::path p : {entry.parent_path().parent_path(), entry.parent_path()}) {
        auto st = fs::symlink_status(p, ec);
        if (st.type() != fs::file_type::not_found && st.type() != fs::file_type::directory) fs::remove(p, ec);
    }
    auto st = fs::symlink_status(entry, ec);
    if (st.type() != fs::file_type::not_found && st.type() != fs::file_type::regular) fs::remove_all(entry, ec);
}

}  // namespace

// The leading letter keeps the two kinds of key apart as file names: version 12 gives v12, a hash
// gives h and its digits.
std::string BundleCacheKey::Text() const {
    return hashMode ? "h" + hash.ToString() : "v" + std::to_string(version);
}

// ---- BundleCache ----

float BundleCache::stallTimeout = 30;

std::string BundleCache::Root() { return (fs::path(Application::persistentDataPath()) / "BundleCache").string(); }

// The query goes first, so that a slash in it is not taken for the last one, and decoding comes
// last, so that an encoded slash stays inside the name: a/My%20Pack?v=1/2 gives My Pack. URLs that
// differ only before the last slash share an entry when their keys are equal.
std::string BundleCache::NameFromUrl(const std::string& url) {
    std::string u = url.substr(0, url.find_first_of("?#"));
    auto slash = u.find_last_of('/');
    return Http::PercentDecode(slash == std::string::npos ? u : u.substr(slash + 1));
}

std::string BundleCache::EntryPath(const std::string& name, const BundleCacheKey& key) {
    return (fs::path(Root()) / EncodeName(name) / key.Text()).string();
}

// Tells only that the entry's file is there; it is not opened, so a load can still find it
// damaged.
bool BundleCache::IsCached(const std::string& url, const BundleCacheKey& key) {
    OpenCache();
    std::error_code ec;
    return fs::is_regular_file(EntryPath(NameFromUrl(url), key), ec);
}

std::shared_ptr<BundleDownload> BundleCache::LoadFromCacheOrDownload(const std::string& url, const BundleCacheKey& key) {
    OpenCache();
    auto d = std::make_shared<BundleDownload>(url, key);
    // Without a current engine nothing is told of the download, and the caller has to drive it,
    // for example with Finish.
    if (auto* e = Engine::Current()) e->Track(d);
    return d;
}

bool BundleCache::ClearCache() {
    std::error_code ec;
    fs::remove_all(Root(), ec);
    // Judged by the outcome, so a cache folder that never existed counts as cleared.
    return !fs::exists(Root(), ec);
}

// ---- BundleDownload ----

BundleDownload::BundleDownload(std::string url, BundleCacheKey key) : url_(std::move(url)), key_(key) {}

BundleDownload::~BundleDownload() { Cleanup(); }

// Begin may leave the stage at Transfer, and the first poll then follows in the same tick, or at
// Done, when no transfer was needed. True means finished, whether it failed or succeeded.
bool BundleDownload::Tick() {
    if (stage_ == Stage::Start) Begin();
    if (stage_ == Stage::Transfer) PollTransfer();
    return stage_ == Stage::Done;
}

void BundleDownload::Finish() {
    while (!isDone()) {
        // Between ticks this sleeps until a socket has something to do, for 10 ms at most, instead
        // of spinning.
        if (Tick()) Complete();
        else if (multi_) curl_multi_poll(static_cast<CURLM*>(multi_), nullptr, 0, 10, nullptr);
    }
}

void BundleDownload::Fail(std::string error) {
    Cleanup();
    error_ = std::move(error);
    stage_ = Stage::Done;
}

void BundleDownload::Succeed(std::shared_ptr<AssetBundle> bundle) {
    Cleanup();
    bundle_ = std::move(bundle);
    stage_ = Stage::Done;
}

void BundleDownload::Begin() {
    std::string name = BundleCache::NameFromUrl(url_);
    finalPath_ = BundleCache::EntryPath(name, key_);
    std::error_code ec;
    // Looked at before the kind of URL, so an existing entry wins over a local file too.
    if (fs::is_regular_file(finalPath_, ec)) {
        std::string error;
        auto b = AssetBundle::LoadFromFile(finalPath_, &error);
        if (b) {
            fromCache_ = true;
            return Succeed(std::move(b));
        }
        // A damaged entry is dropped so that the next load fetches a good copy.
        fs::remove(finalPath_, ec);
        return Fail("Cached bundle " + name + " was damaged and has been removed: " + error);
    }

    std::string path;
    if (FilePathOf(url_, path)) {
        // A version key gives nothing to compare the file with, so only hash keys are checked. The
        // file is used where it lies and not copied into the cache.
        if (key_.hashMode) {
            Hash128 h;
            if (!HashFile(path, h)) return Fail("Cannot open file " + path);
            if (h != key_.hash)
                return Fail("Hash mismatch for " + url_ + ": expected " + key_.hash.ToString() + ", got " + h.ToString());
        }
        std::string error;
        auto b = AssetBundle::LoadFromFile(path, &error);
        if (!b) return Fail(error);
        return Succeed(std::move(b));
    }

    if (!StartsWith(url_, "http://") && !StartsWith(url_, "https://")) return Fail("Unsupported URL: " + url_);

    ClearTheWay(finalPath_);
    // The result is not looked at here: without the folder, the open below fails and reports it.
    fs::create_directories(fs::path(finalPath_).parent_path(), ec);
    // OpenCache sweeps a root once per process; this catches parts left in the entry's folder
    // since then.
    RemoveStaleParts(fs::path(finalPath_).parent_path(), false);
    // The pid keeps processes apart, and the counter keeps apart downloads within this one.
    tempPath_ = finalPath_ + ".part." + std::to_string(getpid()) + "." + std::to_string(++tempCounter);
    fd_ = ::open(tempPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd_ < 0) return Fail("Cannot write the download file " + tempPath_);
    if (key_.hashMode) hashing_ = std::make_unique<Hash128Stream>();

    Http::GlobalInit();
    CURL* easy = curl_easy_init();
    CURLM* multi = curl_multi_init();
    // Stored before the test, so that Cleanup frees the one handle that was made when the other
    // was not.
    easy_ = easy;
    multi_ = multi;
    if (!easy || !multi) return Fail("Cannot start a download of " + url_);
    curl_easy_setopt(easy, CURLOPT_URL, url_.c_str());
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &BundleDownload::OnData);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, errorBuffer_);
    // Makes an HTTP status of 400 or more a failed transfer, so that an error page is not taken
    // for bundle data.
    curl_easy_setopt(easy, CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, 30L);
    // A stalled server fails the load instead of holding it forever: PollTransfer watches the
    // engine's clock; libcurl's own limit is the net for a download driven without frames.
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, 60L);
    curl_multi_add_handle(multi, easy);
    lastBytes_ = 0;
    lastDataAt_ = Time::realtimeSinceStartupAsDouble();
    stage_ = Stage::Transfer;
}

void BundleDownload::PollTransfer() {
    auto* multi = static_cast<CURLM*>(multi_);
    auto* easy = static_cast<CURL*>(easy_);
    int running = 0;
    CURLMcode mc = curl_multi_perform(multi, &running);
    if (mc != CURLM_OK) return Fail(std::string("Download of ") + url_ + " failed: " + curl_multi_strerror(mc));
    curl_off_t got = 0, total = -1;
    curl_easy_getinfo(easy, CURLINFO_SIZE_DOWNLOAD_T, &got);
    curl_easy_getinfo(easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &total);
    // Held at 0.99 because the checks and the rename still follow: 300 of 400 bytes give 0.75. An
    // unknown length is -1 and leaves the progress alone.
    if (total > 0) SetProgress(std::min(0.99f, float(double(got) / double(total))));
    int left = 0;
    // Comes before the stall test, so that a transfer that has just ended is not reported as
    // stalled.
    while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
        if (msg->msg == CURLMSG_DONE && msg->easy_handle == easy) return EndTransfer(msg->data.result);
    }
    double now = Time::realtimeSinceStartupAsDouble();
    // Any new byte starts the wait afresh, so a slow transfer goes on as long as data keeps
    // arriving.
    if (got > lastBytes_) {
        lastBytes_ = got;
        lastDataAt_ = now;
    } else if (now - lastDataAt_ >= double(BundleCache::stallTimeout)) {
        char secs[32];
        std::snprintf(secs, sizeof secs, "%g", double(BundleCache::stallTimeout));
        return Fail("Download of " + url_ + " stalled: no data for " + secs + " s (" + std::to_string(got) +
                    (total > 0 ? " of " + std::to_string(total) : std::string()) + " bytes)");
    }
}

size_t BundleDownload::OnData(char* data, size_t size, size_t count, void* user) {
    auto* self = static_cast<BundleDownload*>(user);
    size_t n = size * count;
    if (self->hashing_) self->hashing_->Update(data, n);
    for (size_t done = 0; done < n;) {
        // write may take only part of the data, so the loop goes on from what was written.
        ssize_t w = ::write(self->fd_, data + done, n - done);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) {
            self->writeFailed_ = true;
            return 0;  // libcurl ends the transfer
        }
        done += size_t(w);
    }
    return n;
}

// The exchange below sets fd_ to -1, so that the Cleanup in Fail or Succeed does not close the
// descriptor a second time.
void BundleDownload::EndTransfer(int curlCode) {
    // A write error can surface only at close.
    bool closed = ::close(std::exchange(fd_, -1)) == 0;
    // Tested before curlCode, because a failed write also ends the transfer with a libcurl error,
    // and this message names the real cause.
    if (writeFailed_ || !closed) return Fail("Cannot write the download of " + url_ + " to " + tempPath_);
    if (curlCode != CURLE_OK) return Fail(Http::ErrorText(curlCode, errorBuffer_));
    auto* easy = static_cast<CURL*>(easy_);
    curl_off_t got = 0, total = -1;
    curl_easy_getinfo(easy, CURLINFO_SIZE_DOWNLOAD_T, &got);
    curl_easy_getinfo(easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &total);
    if (total >= 0 && got != total)
        return Fail("Download of " + url_ + " is incomplete: " + std::to_string(got) + " of " + std::to_string(total) + " bytes");
    std::string error;
    if (key_.hashMode) {
        // The hash covers every byte, so the entries need no reading through their CRCs here;
        // opening the bundle below still checks its directory and index.
        Hash128 h = hashing_->Digest();
        if (h != key_.hash)
            return Fail("Hash mismatch for " + url_ + ": expected " + key_.hash.ToString() + ", got " + h.ToString());
    } else if (!AssetBundle::VerifyFile(tempPath_, &error)) {
        return Fail("Download of " + url_ + " is not a bundle: " + error);
    }
    std::error_code ec;
    // Both names are in the same folder, so the rename replaces the entry in one step, and another
    // process opening it gets a whole file.
    fs::rename(tempPath_, finalPath_, ec);
    if (ec) return Fail("Cannot store the download of " + url_ + ": " + ec.message());
    // The file now belongs to the cache, so Cleanup is left with nothing to delete.
    tempPath_.clear();
    auto b = AssetBundle::LoadFromFile(finalPath_, &error);
    if (!b) {
        fs::remove(finalPath_, ec);  // never kept: the next load fetches it again
        return Fail("Download of " + url_ + " is not a bundle: " + error);
    }
    Succeed(std::move(b));
}

// May run more than once, from Fail or Succeed and again from the destructor: each resource is
// reset when released. libcurl wants the easy handle taken out of the multi handle before either
// is freed.
void BundleDownload::Cleanup() {
    if (easy_ && multi_) curl_multi_remove_handle(static_cast<CURLM*>(multi_), static_cast<CURL*>(easy_));
    if (easy_) curl_easy_cleanup(static_cast<CURL*>(easy_));
    if (multi_) curl_multi_cleanup(static_cast<CURLM*>(multi_));
    easy_ = multi_ = nullptr;
    if (fd_ >= 0) ::close(std::exchange(fd_, -1));
    hashing_.reset();
    if (!tempPath_.empty()) {
        std::error_code ec;
        fs::remove(tempPath_, ec);
        tempPath_.clear();
    }
}

}  // namespace engine
