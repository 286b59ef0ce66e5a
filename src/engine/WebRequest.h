#pragma once
// The engine's web loader: one HTTP(S) GET or POST, or the read of a file:// URL, through
// libcurl's multi interface.
//
// Every transfer of the process sits in one multi handle. Nothing here blocks: the owner asks
// isDone() from the frame loop, and the first such question of each frame drives the multi
// handle once, so a frame with fifty transfers in flight costs one curl_multi_perform. A host
// that idles between frames does so in Wait, which moves the transfers' bytes while it waits;
// a frame after such a wait only reads the transfers' states, and owners still learn of a
// finished transfer only when they ask, inside a frame. Destroying a request drops its transfer; it never reports
// anything afterwards.
//
// Time-outs are the owner's business (it reads the engine's real-time clock); the transfer
// carries only a generous libcurl time-out as a safety net against a transfer nobody stops.
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace engine {

class WebRequest {
public:
    static constexpr double kDefaultSafetyTimeout = 300;
    // The most a response's Content-Length reserves ahead of its bytes.
    static constexpr unsigned long long kMaxReserve = 64ull << 20;
    // Body buffers kept for later responses: of these sizes, up to this many bytes in all.
    static constexpr size_t kSpareMin = 16u << 10, kSpareMax = 1u << 20, kSpareTotal = 4u << 20;
    static constexpr size_t kSpareCount = 64;

    static std::shared_ptr<WebRequest> Get(std::string url);
    // The body goes out with a fixed length (never chunked) and the given content type.
    static std::shared_ptr<WebRequest> Post(std::string url, std::string body, std::string contentType);

    ~WebRequest();
    WebRequest(const WebRequest&) = delete;
    WebRequest& operator=(const WebRequest&) = delete;

    // Before Send. A header given twice keeps the later value.
    void SetRequestHeader(const std::string& name, const std::string& value);
    void SetSafetyTimeout(double seconds) { safetyTimeout_ = seconds; }
    // Starts the transfer. A URL libcurl refuses fails the request at once.
    void Send();
    // Drops the transfer; the request stays as it is (not done unless it already was).
    void Abort();

    bool isDone();
    // Empty on success. A transport failure gives libcurl's text (the marks of
    // engine::Http::ErrorText kept); an HTTP status of 400 or more gives "{code} {reason}".
    const std::string& error() const { return error_; }
    long responseCode() const { return responseCode_; }
    // The status line's reason phrase, or the standard one when the server sent none.
    const std::string& reason() const { return reason_; }
    const std::string& text() const { return body_; }
    // Hands the body over, leaving it empty (owners that keep the text themselves).
    std::string TakeText() { return std::move(body_); }
    // An owner done with a body it took hands the buffer back for later responses. Freeing a
    // burst of large bodies lets malloc give their pages back to the system, and the next burst
    // pays a page fault for every 4 KiB it receives; kept buffers are written again instead.
    static void Recycle(std::string&& body);
    // Bytes held in kept buffers.
    static size_t SpareBytes();
    const std::string& url() const { return url_; }
    const std::string& method() const { return method_; }

    // Drives the shared multi handle, at most once per frame.
    static void Poll();
    enum class WaitResult {
        Idle,      // nothing in flight: returned at once
        Waited,    // waited (up to the time given) and moved what arrived; nothing finished
        Finished,  // a transfer finished since the last frame: a frame has news to hand out
    };
    // Waits up to `ms` for activity on any transfer's socket and moves what arrived (the host's
    // idle time between frames). Returns at once when nothing is in flight, or when a transfer
    // finished since the last frame, since only a frame hands that out.
    static WaitResult Wait(int ms);
    // Transfers in flight.
    static size_t InFlight();

    // The standard reason phrase of a status code ("Not Found"), or "Unknown".
    static std::string StandardReason(long code);
    // A file:// URL for a local path, with the bytes that need it percent-encoded.
    static std::string FileUrl(const std::string& path);

private:
    WebRequest(std::string method, std::string url);
    void Finish(int curlCode);
    // Room for a body of `n` bytes, from a kept buffer when one fits.
    void ReserveBody(size_t n);
    static size_t OnBody(char* data, size_t size, size_t count, void* self);
    static size_t OnHeader(char* data, size_t size, size_t count, void* self);
    friend struct WebMulti;

    std::string method_, url_, requestBody_;
    std::vector<std::pair<std::string, std::string>> headers_;
    double safetyTimeout_ = kDefaultSafetyTimeout;
    void* easy_ = nullptr;
    void* headerList_ = nullptr;
    bool sent_ = false, done_ = false;
    std::string error_, reason_, body_;
    long responseCode_ = 0;
    char errorBuffer_[256] = {};
};

}  // namespace engine
