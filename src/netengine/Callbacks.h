#pragma once
// The network callback types. Every one of them is invoked on the main thread by the pump;
// network threads only queue them. An empty callback is a valid "no handler".
//
// Each is its own type (not a bare std::function alias) so that the channel's `regist` overloads
// stay distinct even where two signatures coincide (OnClosed, OnFailed).
#include <cstdint>
#include <exception>
#include <functional>
#include <string>
#include <utility>

#include "netengine/Bytes.h"

namespace netengine {

#define VQ_NET_CALLBACK(Name, ...)                       \
    struct Name : std::function<void(__VA_ARGS__)> {      \
        using Function = std::function<void(__VA_ARGS__)>; \
        using std::function<void(__VA_ARGS__)>::function; \
        Name() = default;                                 \
    }

// done, rawData, msgIdx
VQ_NET_CALLBACK(OnResponse, bool, const OptBytes&, int32_t);
// topic, rawData
VQ_NET_CALLBACK(OnSubscribe, const Bytes&, const Bytes&);
// userId, rawData
VQ_NET_CALLBACK(OnLogon, int64_t, const Bytes&);
// result
VQ_NET_CALLBACK(OnOpen, bool);
VQ_NET_CALLBACK(OnClosed);
// opCode, messages
VQ_NET_CALLBACK(OnRecv, const OptBytes&, const Bytes&);
// roomID, senderID, receiverID, opCode, message
VQ_NET_CALLBACK(OnRoomMsg, int32_t, int32_t, int32_t, const OptBytes&, const Bytes&);
// sequence, timestamp
VQ_NET_CALLBACK(OnPong, int64_t, int64_t);
VQ_NET_CALLBACK(OnFailed);
// result, contant
VQ_NET_CALLBACK(OnHttpResponse, const std::string&, const std::string&);

#undef VQ_NET_CALLBACK

// An action queued for the main thread.
using Action = std::function<void()>;

enum class Called { None, Done, Failed };

// Calls `handler` if it is set. An error it raises is logged through `log` with `errorFormat`
// ("{0}" is the error's text) and goes no further: a network thread outlives a failed handler.
template <class Log, class F, class... A>
Called CallLogged(Log& log, const char* errorFormat, const F& handler, A&&... args) {
    if (!handler) return Called::None;
    try {
        handler(std::forward<A>(args)...);
        return Called::Done;
    } catch (const std::exception& e) {
        log.error(errorFormat, e.what());
        return Called::Failed;
    }
}

}  // namespace netengine
