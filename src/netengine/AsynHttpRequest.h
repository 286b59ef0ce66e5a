#pragma once
// HTTP POST to a game service: one background worker per request, which posts to the host's
// addresses in random order until one answers and reports every attempt on the main thread.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "netengine/Bytes.h"
#include "netengine/Callbacks.h"
#include "netengine/EngineThread.h"

namespace netengine {

struct Result {
    int32_t code = 0;
    std::optional<std::string> message;
    // Compact JSON: {"code":0,"message":""}.
    std::string ToJson() const;
};

struct HttpResponse {
    long status = 0;
    Bytes body;
};

class WebUtils {
public:
    using Resolver = std::function<std::vector<std::string>(const std::string& hostName)>;

    WebUtils(std::string url, int32_t port);

    // The host's addresses in a uniform random order; empty when the lookup fails.
    std::vector<std::string> getRandomList(const std::string& hostName);
    // "http://" + address + ":" + port, the address bracketed when it is IPv6; moves `idx` on.
    std::optional<std::string> getURL();
    std::optional<HttpResponse> postRequest(const std::string& uri, const OptBytes& data);
    OptBytes postRequestData(const std::string& uri, const OptBytes& data);
    std::optional<HttpResponse> postRequest(const std::string& uri);

    // Little-endian helpers kept with the class.
    static Bytes& toByteArray(Bytes& bLocalArr, int32_t offset, int32_t iSource, int32_t iArrayLen);
    static Bytes& toByteArray(Bytes& bLocalArr, int32_t offset, int64_t iSource, int32_t iArrayLen);
    static int16_t toShort(const Bytes& bRefArr, int32_t offset);
    static int32_t toInt(const Bytes& bRefArr, int32_t offset);
    static int64_t toLong(const Bytes& bRefArr, int32_t offset);
    static uint16_t ReverseBytes(uint16_t value);
    static uint32_t ReverseBytes(uint32_t value);
    static uint64_t ReverseBytes(uint64_t value);

    // Name of an HTTP status as the platform's status list spells it ("NoContent"); the number
    // when it has none.
    static std::string StatusName(long status);

    // Replaces the name lookup (tests map made-up names to loopback addresses); empty restores it.
    static void SetResolver(Resolver resolver);

    int32_t port;
    std::string url;
    std::vector<std::string> address;
    int32_t idx = 0;
    std::vector<std::string> ipAddresses;
    int32_t timeoutMsec = 15000;
    Result result;

private:
    std::optional<HttpResponse> post(const std::string& uri, const OptBytes& data, int32_t timeout);
};

class HttpWorker final : public EngineThread {
public:
    HttpWorker(std::string host, int32_t port, std::string uri, OptBytes request, OnHttpResponse onResponse);

    // Milliseconds a post with a body may take; 15000 in the game.
    int32_t timeoutMsec = 15000;

protected:
    void run() override;

private:
    void queue(const Result& result, const std::string& contant);

    std::string host;
    int32_t port;
    std::string uri;
    OptBytes request;
    OnHttpResponse onResponse;
};

class AsynHttpRequest {
public:
    static constexpr std::string_view ScriptName = "NetEngine.utils.AsynHttpRequest";

    AsynHttpRequest(std::string host, int32_t port);

    // Returns at once; `onResponse` runs on the main thread once per failed address and once
    // for the answer.
    void request(const std::string& uri, const std::optional<std::string>& request, OnHttpResponse onResponse);

    template <class V> static void Describe(V& v) {
        v.template Constructor<std::string, int32_t>();
        v.Method("request", &AsynHttpRequest::request);
    }

    std::string host;
    int32_t port;
};

}  // namespace netengine
