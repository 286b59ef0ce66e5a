/*
 * Sends HTTP POSTs from worker threads and hands their outcome to a callback.
 * AsynHttpRequest::request turns the text into bytes and starts an HttpWorker, whose run()
 * resolves the host with a WebUtils of its own and then posts to one address after another until a
 * body comes back. The outcome travels two ways: the returned optional tells whether there is a
 * response, and the member result holds the code and message of the latest attempt. ipAddresses
 * must be filled before a post, because getURL() picks from it. Only the resolver override is
 * shared between workers, under its own mutex.
 */
#include "netengine/AsynHttpRequest.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <random>

#include <arpa/inet.h>
#include <curl/curl.h>
#include <netdb.h>
#include <nlohmann/json.hpp>

#include "netengine/BinUtils.h"
#include "netengine/LogUtils.h"
#include "netengine/UnityThreadRunner.h"

namespace netengine {

namespace {

ILogger& webLogger() { return ClassLogger<WebUtils>(); }

// Allocated once and not destroyed, so a worker still running while the process exits can lock it;
// the override below is kept the same way.
std::mutex& ResolverLock() {
    static auto* m = new std::mutex();
    return *m;
}
WebUtils::Resolver& ResolverOverride() {
    static auto* r = new WebUtils::Resolver();
    return *r;
}

// libcurl wants its global setup done before handles are used from several threads. call_once also
// makes a second worker wait until the first has finished it.
void GlobalInit() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// libcurl calls this once per received chunk, so it appends. Returning fewer bytes than were
// offered would make libcurl abort the transfer.
size_t Collect(char* ptr, size_t size, size_t nmemb, void* userdata) {
    auto* body = static_cast<Bytes*>(userdata);
    body->insert(body->end(), reinterpret_cast<uint8_t*>(ptr), reinterpret_cast<uint8_t*>(ptr) + size * nmemb);
    return size * nmemb;
}

// The platform client's reason phrases, for its protocol-error text.
std::string ReasonPhrase(long status) {
    static const std::map<long, const char*> phrases = {
        {400, "Bad Request"}, {401, "Unauthorized"}, {402, "Payment Required"}, {403, "Forbidden"},
        {404, "Not Found"}, {405, "Method Not Allowed"}, {406, "Not Acceptable"}, {408, "Request Timeout"},
        {409, "Conflict"}, {410, "Gone"}, {411, "Length Required"}, {413, "Request Entity Too Large"},
        {414, "Request-URI Too Long"}, {415, "Unsupported Media Type"}, {429, "Too Many Requests"},
        {500, "Internal Server Error"}, {501, "Not Implemented"}, {502, "Bad Gateway"},
        {503, "Service Unavailable"}, {504, "Gateway Timeout"}, {505, "HTTP Version Not Supported"}};
    auto it = phrases.find(status);
    // The phrase brings its own leading space, so a known status reads "(404) Not Found." and an
    // unlisted one "(418)." without a stray blank.
    return it == phrases.end() ? std::string() : std::string(" ") + it->second;
}

}  // namespace

// ordered_json keeps insertion order, so "code" comes before "message". A missing message is
// written as an empty text, not as null.
std::string Result::ToJson() const {
    nlohmann::ordered_json j;
    j["code"] = code;
    j["message"] = message.value_or("");
    return j.dump();
}

// ---------------------------------------------------------------------------------------------
// WebUtils

WebUtils::WebUtils(std::string u, int32_t p) : port(p), url(std::move(u)) {}

void WebUtils::SetResolver(Resolver resolver) {
    std::lock_guard lock(ResolverLock());
    ResolverOverride() = std::move(resolver);
}

// The override, when set, replaces only the lookup; its addresses are shuffled like the system's.
std::vector<std::string> WebUtils::getRandomList(const std::string& hostName) {
    std::vector<std::string> found;
    Resolver override;
    {
        // The function is copied under the lock and called after it is released, so a slow lookup
        // does not hold up other workers or SetResolver().
        std::lock_guard lock(ResolverLock());
        override = ResolverOverride();
    }
    if (override) {
        found = override(hostName);
    } else {
        addrinfo hints{};
        hints.ai_family = AF_UNSPEC;
        // Without a socket type getaddrinfo would list an address once per type, and run() would
        // then post to it several times.
        hints.ai_socktype = SOCK_STREAM;
        addrinfo* res = nullptr;
        int rc = ::getaddrinfo(hostName.c_str(), nullptr, &hints, &res);
        if (rc != 0) {
            webLogger().error("exception while lookup dns:{0}, exception:{1}", hostName, gai_strerror(rc));
            return {};
        }
        for (auto* p = res; p; p = p->ai_next) {
            char buf[INET6_ADDRSTRLEN] = {0};
            if (p->ai_family == AF_INET)
                ::inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(p->ai_addr)->sin_addr, buf, sizeof buf);
            else if (p->ai_family == AF_INET6)
                ::inet_ntop(AF_INET6, &reinterpret_cast<sockaddr_in6*>(p->ai_addr)->sin6_addr, buf, sizeof buf);
            else
                continue;
            found.emplace_back(buf);
        }
        ::freeaddrinfo(res);
    }
    std::random_device rd;
    std::mt19937 gen(rd());
    std::shuffle(found.begin(), found.end(), gen);
    return found;
}

// Successive calls walk through ipAddresses and wrap round: with three addresses, idx 3 picks the
// first again. The check for an empty list also keeps the modulo from dividing by zero.
std::optional<std::string> WebUtils::getURL() {
    if (ipAddresses.empty()) return std::nullopt;
    const std::string& a = ipAddresses[static_cast<size_t>(idx) % ipAddresses.size()];
    ++idx;
    // A bare IPv6 literal would make the port part of the address.
    bool v6 = a.find(':') != std::string::npos && a.front() != '[';
    return "http://" + (v6 ? "[" + a + "]" : a) + ":" + std::to_string(port);
}

// timeoutMsec applies only when there is a body; without one the limit is 100000 ms.
std::optional<HttpResponse> WebUtils::postRequest(const std::string& uri, const OptBytes& data) {
    return post(uri, data, data ? timeoutMsec : 100000);
}

// Stricter than the overload above: only status 200 yields a response, and exceptions end here.
// The catch matters for getURL(), which post() calls outside its own try block.
std::optional<HttpResponse> WebUtils::postRequest(const std::string& uri) {
    try {
        auto r = post(uri, std::nullopt, timeoutMsec);
        if (r && r->status == 200) return r;
    } catch (const std::exception& e) {
        webLogger().error("exception:{0}", e.what());
    }
    return std::nullopt;
}

// Makes one attempt at the next address and records it in result: 0 for success, -1 for a
// transport failure or a status from 400 up, -2 for an exception, -3 for another status than 200
// when a body was sent. With no address it returns before result is touched.
std::optional<HttpResponse> WebUtils::post(const std::string& uri, const OptBytes& data, int32_t timeout) {
    auto base = getURL();
    if (!base) return std::nullopt;
    try {
        GlobalInit();
        CURL* curl = curl_easy_init();
        if (!curl) throw std::runtime_error("cannot create an HTTP request");
        // Frees the handle on each way out of the block, exceptions included; hguard does the same
        // for the header list, which libcurl does not copy and which must therefore outlive the
        // transfer.
        std::unique_ptr<CURL, void (*)(CURL*)> guard(curl, curl_easy_cleanup);
        std::string target = *base + "/" + uri;
        HttpResponse response;
        char errbuf[CURL_ERROR_SIZE] = {0};
        curl_slist* headers = nullptr;
        // A header name with nothing after the colon removes the header libcurl would add itself.
        // Here that drops the wait for "100 Continue" on larger bodies and the default form
        // content type.
        headers = curl_slist_append(headers, "Expect:");
        headers = curl_slist_append(headers, "Content-Type:");
        std::unique_ptr<curl_slist, void (*)(curl_slist*)> hguard(headers, curl_slist_free_all);
        static const char kEmpty[] = "";
        curl_easy_setopt(curl, CURLOPT_URL, target.c_str());
        curl_easy_setopt(curl, CURLOPT_POST, 1L);
        // libcurl keeps this pointer without copying, so data must stay alive until the transfer
        // ends. It must not be null either: a POST without fields would take its body from the
        // read callback.
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, data && !data->empty() ? reinterpret_cast<const char*>(data->data()) : kEmpty);
        // The explicit size lets the body contain zero bytes; otherwise libcurl would measure it
        // with strlen.
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(data ? data->size() : 0));
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
        curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(timeout));
        // Keeps libcurl from using signals for timeouts, which does not work in a process with
        // several threads.
        curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Collect);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, &response.body);
        curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errbuf);
        CURLcode rc = curl_easy_perform(curl);
        if (rc != CURLE_OK) {
            // The error buffer has the more detailed text but can stay empty, in which case the
            // general text for the code is used.
            std::string msg = errbuf[0] ? std::string(errbuf) : std::string(curl_easy_strerror(rc));
            result = Result{-1, msg};
            webLogger().error("postRequest() exception:{0}", msg);
            return std::nullopt;
        }
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &response.status);
        // Returning the response makes run() take this as the answer and try no further address,
        // although the code it reports is -1.
        if (response.status >= 400) {
            // An error status is a protocol error whose body still reaches the caller.
            std::string msg = "The remote server returned an error: (" + std::to_string(response.status) + ")" +
                              ReasonPhrase(response.status) + ".";
            result = Result{-1, msg};
            webLogger().error("postRequest() exception:{0}", msg);
            return response;
        }
        // A 204 reply to a request with a body gives code -3 and "HttpStatusCode:NoContent", and
        // run() goes on to the next address. Redirects end here as well, as libcurl does not
        // follow them by default. Without a body the same statuses count as success.
        if (data && response.status != 200) {
            result = Result{-3, "HttpStatusCode:" + StatusName(response.status)};
            return std::nullopt;
        }
        if (!data) webLogger().debug("get response:{0}", response.status);
        result = Result{0, std::nullopt};
        return response;
    } catch (const std::exception& e) {
        result = Result{-2, std::string(e.what())};
        webLogger().error("exception:{0}", e.what());
        return std::nullopt;
    }
}

// An empty reply body still gives an engaged optional, so the caller can tell it from a failed
// attempt.
OptBytes WebUtils::postRequestData(const std::string& uri, const OptBytes& data) {
    auto r = postRequest(uri, data);
    if (!r) {
        webLogger().error("postRequestData get null response");
        return std::nullopt;
    }
    webLogger().debug("get web response");
    return std::move(r->body);
}

// Writes the low iArrayLen bytes, least significant first and four at most: 0x01020304 with length
// 2 stores 04 03. A zero or negative length writes nothing. at() throws when a position lies
// outside the array, and bytes stored before that stay changed.
Bytes& WebUtils::toByteArray(Bytes& bLocalArr, int32_t offset, int32_t iSource, int32_t iArrayLen) {
    auto u = static_cast<uint32_t>(iSource);
    for (int32_t i = 0; i < std::min(iArrayLen, 4); ++i)
        bLocalArr.at(static_cast<size_t>(offset + i)) = static_cast<uint8_t>(u >> (8 * i));
    return bLocalArr;
}

// The 64-bit form of the above, with at most eight bytes.
Bytes& WebUtils::toByteArray(Bytes& bLocalArr, int32_t offset, int64_t iSource, int32_t iArrayLen) {
    auto u = static_cast<uint64_t>(iSource);
    for (int32_t i = 0; i < std::min(iArrayLen, 8); ++i)
        bLocalArr.at(static_cast<size_t>(offset + i)) = static_cast<uint8_t>(u >> (8 * i));
    return bLocalArr;
}

namespace {
// Starts at the highest offset so that the least significant byte is shifted in last: 34 12
// becomes 0x1234. An array that is too short makes at() throw.
uint64_t ReadLE(const Bytes& b, int32_t offset, int n) {
    uint64_t v = 0;
    for (int i = n - 1; i >= 0; --i) v = (v << 8) | b.at(static_cast<size_t>(offset + i));
    return v;
}
}  // namespace

// The cast from the unsigned value restores the sign, so FF FF reads as -1.
int16_t WebUtils::toShort(const Bytes& b, int32_t offset) { return static_cast<int16_t>(ReadLE(b, offset, 2)); }
int32_t WebUtils::toInt(const Bytes& b, int32_t offset) { return static_cast<int32_t>(ReadLE(b, offset, 4)); }
int64_t WebUtils::toLong(const Bytes& b, int32_t offset) { return static_cast<int64_t>(ReadLE(b, offset, 8)); }
// The operands are widened to int, and the cast drops what the left shift moves above bit 15:
// 0x1234 becomes 0x3412.
uint16_t WebUtils::ReverseBytes(uint16_t v) { return static_cast<uint16_t>((v >> 8) | (v << 8)); }
uint32_t WebUtils::ReverseBytes(uint32_t v) { return __builtin_bswap32(v); }
uint64_t WebUtils::ReverseBytes(uint64_t v) { return __builtin_bswap64(v); }

// Unlike ReasonPhrase(), an unlisted status still yields text: 418 gives "418".
std::string WebUtils::StatusName(long status) {
    static const std::map<long, const char*> names = {
        {100, "Continue"}, {101, "SwitchingProtocols"}, {200, "OK"}, {201, "Created"}, {202, "Accepted"},
        {203, "NonAuthoritativeInformation"}, {204, "NoContent"}, {205, "ResetContent"}, {206, "PartialContent"},
        {300, "MultipleChoices"}, {301, "MovedPermanently"}, {302, "Found"}, {303, "SeeOther"},
        {304, "NotModified"}, {305, "UseProxy"}, {306, "Unused"}, {307, "TemporaryRedirect"},
        {400, "BadRequest"}, {401, "Unauthorized"}, {402, "PaymentRequired"}, {403, "Forbidden"},
        {404, "NotFound"}, {405, "MethodNotAllowed"}, {406, "NotAcceptable"}, {407, "ProxyAuthenticationRequired"},
        {408, "RequestTimeout"}, {409, "Conflict"}, {410, "Gone"}, {411, "LengthRequired"},
        {412, "PreconditionFailed"}, {413, "RequestEntityTooLarge"}, {414, "RequestUriTooLong"},
        {415, "UnsupportedMediaType"}, {416, "RequestedRangeNotSatisfiable"}, {417, "ExpectationFailed"},
        {426, "UpgradeRequired"}, {500, "InternalServerError"}, {501, "NotImplemented"}, {502, "BadGateway"},
        {503, "ServiceUnavailable"}, {504, "GatewayTimeout"}, {505, "HttpVersionNotSupported"}};
    auto it = names.find(status);
    return it == names.end() ? std::to_string(status) : std::string(it->second);
}

// ---------------------------------------------------------------------------------------------
// HttpWorker

HttpWorker::HttpWorker(std::string h, int32_t p, std::string u, OptBytes body, OnHttpResponse cb)
    : host(std::move(h)), port(p), uri(std::move(u)), request(std::move(body)), onResponse(std::move(cb)) {}

// The closure owns copies of the callback and both texts, so it does not depend on the worker
// still existing when it runs. Failures while building the JSON or handing over the closure are
// logged and not passed on, which lets run() continue with its loop.
void HttpWorker::queue(const Result& result, const std::string& contant) {
    try {
        std::string json = result.ToJson();
        OnHttpResponse cb = onResponse;
        UnityThreadRunner::Run([cb, json, contant] { cb(json, contant); });
    } catch (const std::exception& e) {
        webLogger().error("error while handle callback:{0}", e.what());
    }
}

// A failed lookup is reported once. After that each failed address is reported with "{}", so two
// dead addresses before a good one mean three callbacks; if none answers, the last failure is also
// the last callback.
void HttpWorker::run() {
    WebUtils web(host, port);
    web.timeoutMsec = timeoutMsec;
    web.ipAddresses = web.getRandomList(host);
    if (web.ipAddresses.empty()) {
        webLogger().error("failed to get DNS:{0}", host);
        web.result = Result{-1, "failed to get DNS:" + host};
        queue(web.result, "{}");
        return;
    }
    // i only counts the attempts; getURL() moves web.idx on by itself. Both start at 0 and advance
    // once per pass, so the logged address is the one posted to.
    for (size_t i = 0; i < web.ipAddresses.size(); ++i) {
        webLogger().debug("get address:{0}", web.ipAddresses[i]);
        OptBytes body = web.postRequestData(uri, request);
        if (body) {
            // The reply is read as ISO-8859-1, one character per byte, and becomes UTF-8 text.
            std::string text = BinUtils::fromBytes(*body);
            webLogger().debug("response:{0}", text);
            if (onResponse) queue(web.result, text);
            else webLogger().error("null callback");
            return;
        }
        webLogger().error("failed to get response");
        queue(web.result, "{}");
    }
}

// ---------------------------------------------------------------------------------------------
// AsynHttpRequest

AsynHttpRequest::AsynHttpRequest(std::string h, int32_t p) : host(std::move(h)), port(p) {}

// A missing body stays missing and is not turned into an empty one, because post() and its timeout
// treat the two differently. No handle to the worker is kept, so a request cannot be cancelled
// through this object.
void AsynHttpRequest::request(const std::string& uri, const std::optional<std::string>& body,
                              OnHttpResponse onResponse) {
    OptBytes bytes;
    if (body) bytes = BinUtils::toBytes(*body);
    auto worker = std::make_shared<HttpWorker>(host, port, uri, std::move(bytes), std::move(onResponse));
    worker->start(true);
}

}  // namespace netengine
