#include "engine/WebRequest.h"

#include <curl/curl.h>

#include <strings.h>

#include <cctype>
#include <cstdlib>
#include <map>

#include "engine/Engine.h"
#include "engine/Http.h"

namespace engine {

// The one multi handle of the process. Made on first use and never freed, so that no static
// destructor runs curl calls after the library is gone.
struct WebMulti {
    static constexpr int kIdleConnections = 64;
    CURLM* multi = nullptr;
    const Engine* lastEngine = nullptr;  // the frame last driven: engine and frame count
    int lastFrame = -1;
    size_t inFlight = 0;
    // Transfers that finished while idling, and the frame they finished after: once a later frame
    // has run, their owners have been told.
    size_t finishedIdle = 0;
    int finishedAfterFrame = -1;
    // The host moved bytes while idling since the last frame: the frame then only reads states.
    bool idleDrove = false;
    // Body buffers handed back, all empty (WebRequest::Recycle).
    std::vector<std::string> spare;
    size_t spareBytes = 0;

    void Keep(std::string&& body) {
        size_t room = body.capacity();
        if (room < WebRequest::kSpareMin || room > WebRequest::kSpareMax) return;
        if (spare.size() >= WebRequest::kSpareCount || spareBytes + room > WebRequest::kSpareTotal) return;
        body.clear();  // a buffer never carries one response's bytes into another
        spare.push_back(std::move(body));
        spareBytes += room;
    }

    // The smallest kept buffer with room for `n` bytes but not more than twice that, so that a
    // small reply a caller keeps does not pin a large buffer. Empty when none fits.
    std::string Take(size_t n) {
        size_t best = spare.size();
        for (size_t i = 0; i < spare.size(); ++i) {
            size_t room = spare[i].capacity();
            if (room >= n && room / 2 <= n && (best == spare.size() || room < spare[best].capacity())) best = i;
        }
        if (best == spare.size()) return {};
        std::string out = std::move(spare[best]);
        spare[best] = std::move(spare.back());
        spare.pop_back();
        spareBytes -= out.capacity();
        return out;
    }

    static WebMulti& Get() {
        static WebMulti* m = [] {
            Http::GlobalInit();
            auto* w = new WebMulti;
            w->multi = curl_multi_init();
            // Idle connections stay for the next transfers to the same hosts. By default libcurl
            // sizes the cache by the transfers in flight, so it would close them as soon as a
            // burst of requests ends.
            if (w->multi) curl_multi_setopt(w->multi, CURLMOPT_MAXCONNECTS, long(kIdleConnections));
            return w;
        }();
        return *m;
    }

    static int FrameNow() {
        Engine* e = Engine::Current();
        return e ? e->frameCount : -1;
    }

    bool NewsForAFrame() {
        if (finishedIdle > 0 && finishedAfterFrame == FrameNow()) return true;
        finishedIdle = 0;
        return false;
    }

    // From a frame: once per frame, however many transfers ask; a transfer started after this
    // frame's drive waits for the next drive.
    void DriveInFrame() {
        if (Engine* e = Engine::Current()) {
            if (e == lastEngine && e->frameCount == lastFrame) return;
            lastEngine = e;
            lastFrame = e->frameCount;
        }
        if (idleDrove) {
            idleDrove = false;
            return;
        }
        Drive();
    }

    // Reads and writes what the sockets allow; a finished transfer is only marked done, so no
    // owner code runs here.
    void Drive(bool idle = false) {
        if (inFlight == 0 || !multi) return;
        int running = 0;
        curl_multi_perform(multi, &running);
        int left = 0;
        while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
            if (msg->msg != CURLMSG_DONE) continue;
            WebRequest* r = nullptr;
            curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &r);
            CURLcode code = msg->data.result;
            if (!r) continue;
            r->Finish(code);  // removes the handle; the message pointer is not read again
            if (idle) {
                ++finishedIdle;
                finishedAfterFrame = FrameNow();
            }
        }
    }
};

WebRequest::WebRequest(std::string method, std::string url) : method_(std::move(method)), url_(std::move(url)) {}

WebRequest::~WebRequest() {
    Abort();
    Recycle(std::move(body_));  // a body nobody took
}

std::shared_ptr<WebRequest> WebRequest::Get(std::string url) {
    return std::shared_ptr<WebRequest>(new WebRequest("GET", std::move(url)));
}

std::shared_ptr<WebRequest> WebRequest::Post(std::string url, std::string body, std::string contentType) {
    auto r = std::shared_ptr<WebRequest>(new WebRequest("POST", std::move(url)));
    r->requestBody_ = std::move(body);
    r->SetRequestHeader("Content-Type", contentType);
    return r;
}

void WebRequest::SetRequestHeader(const std::string& name, const std::string& value) {
    for (auto& h : headers_) {
        if (h.first == name) {
            h.second = value;
            return;
        }
    }
    headers_.emplace_back(name, value);
}

void WebRequest::Send() {
    if (sent_) return;
    sent_ = true;
    WebMulti& m = WebMulti::Get();
    CURL* easy = curl_easy_init();
    if (!easy || !m.multi) {
        if (easy) curl_easy_cleanup(easy);
        error_ = "Cannot start a request of " + url_;
        done_ = true;
        return;
    }
    easy_ = easy;
    curl_easy_setopt(easy, CURLOPT_URL, url_.c_str());
    curl_easy_setopt(easy, CURLOPT_PRIVATE, this);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, errorBuffer_);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &WebRequest::OnBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &WebRequest::OnHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https,file");
    // A redirect never leads to a local file.
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    if (safetyTimeout_ > 0) curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, long(safetyTimeout_ * 1000));
    if (method_ == "POST") {
        curl_easy_setopt(easy, CURLOPT_POST, 1L);
        curl_easy_setopt(easy, CURLOPT_POSTFIELDS, requestBody_.data());
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(requestBody_.size()));
    }
    curl_slist* list = nullptr;
    for (auto& [name, value] : headers_) list = curl_slist_append(list, (name + ": " + value).c_str());
    // libcurl would wait for "100 Continue" before sending a larger body; the servers don't expect it.
    if (method_ == "POST") list = curl_slist_append(list, "Expect:");
    headerList_ = list;
    if (list) curl_easy_setopt(easy, CURLOPT_HTTPHEADER, list);

    CURLMcode mc = curl_multi_add_handle(m.multi, easy);
    if (mc != CURLM_OK) {
        error_ = std::string("Cannot start a request of ") + url_ + ": " + curl_multi_strerror(mc);
        Abort();
        done_ = true;
        return;
    }
    ++m.inFlight;
}

void WebRequest::Abort() {
    if (easy_) {
        WebMulti& m = WebMulti::Get();
        if (curl_multi_remove_handle(m.multi, static_cast<CURL*>(easy_)) == CURLM_OK && m.inFlight > 0) --m.inFlight;
        curl_easy_cleanup(static_cast<CURL*>(easy_));
        easy_ = nullptr;
    }
    if (headerList_) {
        curl_slist_free_all(static_cast<curl_slist*>(headerList_));
        headerList_ = nullptr;
    }
}

bool WebRequest::isDone() {
    if (!done_ && easy_) WebMulti::Get().DriveInFrame();
    return done_;
}

void WebRequest::Finish(int curlCode) {
    auto* easy = static_cast<CURL*>(easy_);
    long code = 0;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &code);
    responseCode_ = code;
    if (curlCode != CURLE_OK) {
        error_ = Http::ErrorText(curlCode, errorBuffer_);
    } else if (code >= 400) {
        if (reason_.empty()) reason_ = StandardReason(code);
        error_ = std::to_string(code) + " " + reason_;
    }
    if (reason_.empty() && code > 0) reason_ = StandardReason(code);
    Abort();
    done_ = true;
}

size_t WebRequest::OnBody(char* data, size_t size, size_t count, void* self) {
    static_cast<WebRequest*>(self)->body_.append(data, size * count);
    return size * count;
}

size_t WebRequest::OnHeader(char* data, size_t size, size_t count, void* self) {
    auto* r = static_cast<WebRequest*>(self);
    std::string line(data, size * count);
    // Each status line (a redirect, a "100 Continue") starts the response over.
    if (line.rfind("HTTP/", 0) == 0) {
        r->reason_.clear();
        r->body_.clear();
        auto first = line.find(' ');
        auto second = first == std::string::npos ? first : line.find(' ', first + 1);
        if (second != std::string::npos) {
            std::string reason = line.substr(second + 1);
            while (!reason.empty() && (reason.back() == '\r' || reason.back() == '\n' || reason.back() == ' '))
                reason.pop_back();
            r->reason_ = reason;
        }
    } else if (line.size() > 15 && strncasecmp(line.c_str(), "Content-Length:", 15) == 0) {
        // The body's room at once rather than grown piece by piece; a length beyond reason is
        // left to grow as the bytes come.
        char* end = nullptr;
        unsigned long long n = std::strtoull(line.c_str() + 15, &end, 10);
        if (end != line.c_str() + 15 && n <= kMaxReserve) r->ReserveBody(size_t(n));
    }
    return size * count;
}

void WebRequest::ReserveBody(size_t n) {
    if (body_.capacity() >= n) return;
    std::string room = WebMulti::Get().Take(n);
    if (room.capacity() < n) room.reserve(n);
    room.append(body_);  // bytes already here (none, unless a length came after them)
    Recycle(std::move(body_));
    body_ = std::move(room);
}

void WebRequest::Recycle(std::string&& body) {
    std::string gone = std::move(body);  // the caller's string is left empty either way
    WebMulti::Get().Keep(std::move(gone));
}

size_t WebRequest::SpareBytes() { return WebMulti::Get().spareBytes; }

void WebRequest::Poll() { WebMulti::Get().DriveInFrame(); }

WebRequest::WaitResult WebRequest::Wait(int ms) {
    WebMulti& m = WebMulti::Get();
    if (m.NewsForAFrame()) return WaitResult::Finished;
    if (m.inFlight == 0 || !m.multi) return WaitResult::Idle;
    curl_multi_poll(m.multi, nullptr, 0, ms, nullptr);
    m.Drive(true);
    m.idleDrove = true;
    return m.NewsForAFrame() ? WaitResult::Finished : WaitResult::Waited;
}

size_t WebRequest::InFlight() { return WebMulti::Get().inFlight; }

std::string WebRequest::StandardReason(long code) {
    static const std::map<long, const char*> reasons{
        {100, "Continue"}, {101, "Switching Protocols"}, {200, "OK"}, {201, "Created"}, {202, "Accepted"},
        {203, "Non-Authoritative Information"}, {204, "No Content"}, {205, "Reset Content"},
        {206, "Partial Content"}, {300, "Multiple Choices"}, {301, "Moved Permanently"}, {302, "Found"},
        {303, "See Other"}, {304, "Not Modified"}, {307, "Temporary Redirect"}, {308, "Permanent Redirect"},
        {400, "Bad Request"}, {401, "Unauthorized"}, {402, "Payment Required"}, {403, "Forbidden"},
        {404, "Not Found"}, {405, "Method Not Allowed"}, {406, "Not Acceptable"},
        {407, "Proxy Authentication Required"}, {408, "Request Timeout"}, {409, "Conflict"}, {410, "Gone"},
        {411, "Length Required"}, {412, "Precondition Failed"}, {413, "Payload Too Large"},
        {414, "URI Too Long"}, {415, "Unsupported Media Type"}, {416, "Range Not Satisfiable"},
        {417, "Expectation Failed"}, {421, "Misdirected Request"}, {422, "Unprocessable Entity"},
        {425, "Too Early"}, {426, "Upgrade Required"}, {428, "Precondition Required"},
        {429, "Too Many Requests"}, {431, "Request Header Fields Too Large"},
        {451, "Unavailable For Legal Reasons"}, {500, "Internal Server Error"}, {501, "Not Implemented"},
        {502, "Bad Gateway"}, {503, "Service Unavailable"}, {504, "Gateway Timeout"},
        {505, "HTTP Version Not Supported"}, {511, "Network Authentication Required"}};
    auto it = reasons.find(code);
    return it == reasons.end() ? "Unknown" : it->second;
}

std::string WebRequest::FileUrl(const std::string& path) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out = "file://";
    for (unsigned char c : path) {
        if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
            out += char(c);
        } else {
            out += '%';
            out += digits[c >> 4];
            out += digits[c & 15];
        }
    }
    return out;
}

}  // namespace engine
