#pragma once
// The resend record of one pending request, and the timer's delayed entry.
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

#include "netengine/Callbacks.h"
#include "netengine/Messages.h"

namespace netengine {

class ChannelMessage {
public:
    static constexpr int32_t CHANNEL_MESSAGE_RESEND_MAXTIMES = 3;

    ChannelMessage(int32_t index, OnResponse callback, std::shared_ptr<TMessage> msg)
        : msgIndex(index), reqCallback(std::move(callback)), message(std::move(msg)) {}

    int32_t msgIndex;
    OnResponse reqCallback;
    std::shared_ptr<TMessage> message;
    int32_t reconnectedTimes = 0;
};

class PendingCallback {
public:
    PendingCallback(int64_t id, int32_t left) : callbackID(id), leftCnt(left) {}
    int64_t callbackID;
    int32_t leftCnt;
    int64_t canLoad() {
        if (leftCnt <= 0) return callbackID;
        --leftCnt;
        return 0;
    }
};

// The worker's request bookkeeping, shared with its timer. One re-entrant lock guards the
// callbacks, the resend records and the timer's buckets; callbacks run while it is held.
struct RequestTables {
    std::recursive_mutex lock;
    std::map<int32_t, OnResponse> reqCallbacks;
    std::map<int32_t, std::shared_ptr<ChannelMessage>> channelMessages;
};

}  // namespace netengine
