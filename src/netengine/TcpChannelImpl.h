/*
 * Holds what one connection shares between its callers and the network threads: the endpoint, the
 * handlers, the logon data and the counters. Callers register handlers and send through the
 * IChannel methods, while the worker reads the public members back. The endpoint and timeout are
 * const and need no lock; state that changes after construction has a mutex beside it.
 */
#pragma once
// IChannel over a worker, writer and timer.
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "netengine/IChannel.h"

namespace netengine {

class ChannelMainWorker;

// A handler slot written on the main thread and read by network threads.
template <class F>
class HandlerSlot {
public:
    // Replaces the earlier handler; a handler being run from a copy taken by `get` is not
    // disturbed.
    void set(F f) {
        std::lock_guard lock(m_);
        f_ = std::move(f);
    }
    // Returns a copy, so the caller runs the handler without holding the lock and the handler may
    // itself call `set` on this slot. A slot that was never set gives a default F.
    F get() const {
        std::lock_guard lock(m_);
        return f_;
    }

private:
    mutable std::mutex m_;
    F f_;
};

class TcpChannelImpl final : public IChannel, public std::enable_shared_from_this<TcpChannelImpl> {
public:
    // Number of `addErrorCnt` calls that make one report; the count then returns to 0.
    static constexpr int32_t MAX_ERROR_CNT = 3;

    // Must be owned by a std::shared_ptr before `start`; the worker refers back to it weakly.
    TcpChannelImpl(std::string host, int32_t port, int32_t timeout);
    ~TcpChannelImpl() override;

    void start(const Bytes& logonData) override;
    void disconnect() override;
    void stop() override;
    // Does nothing: the connection carries on as before.
    void pause() override {}
    int32_t send(const Bytes& opCode, const Bytes& message, OnResponse onResponse) override;
    bool cancel(int32_t msgIdx) override;
    bool isPending(int32_t msgIdx) override;
    void unSubscribe(const Bytes& topic) override;
    void subscribe(const Bytes& topic, OnSubscribe onSubscribe) override;
    void publish(const Bytes& topic, const Bytes& message) override;
    int32_t sendRoomMsg(int32_t roomID, int32_t senderID, int32_t receiverID, const Bytes& opCode,
                        const Bytes& message, OnResponse onResponse) override;
    void ping() override;
    // The overloads are told apart by handler type alone, so these types must stay distinct.
    void regist(OnLogon handler) override { onLogon.set(std::move(handler)); }
    void regist(OnOpen handler) override { onOpen.set(std::move(handler)); }
    void regist(OnClosed handler) override { onClosed.set(std::move(handler)); }
    void regist(OnRecv handler) override { onRecv.set(std::move(handler)); }
    void regist(OnRoomMsg handler) override { onRoomMsg.set(std::move(handler)); }
    void regist(OnPong handler) override { onPong.set(std::move(handler)); }
    void regist(OnFailed handler) override { onFailed.set(std::move(handler)); }
    void setMaxErrCnt(int32_t maxErrCnt) override;
    bool addErrorCnt() override;
    int32_t getErrorCnt() override;
    OptBytes getLogonData() override;
    void setLogonResponse(const OptBytes& rawData) override;
    OptBytes getLogonResponse() override;
    std::string getHost() override { return host; }
    int32_t getPort() override { return port; }
    bool isConnect() override;

    void setLatency(int64_t value);
    int64_t getLatency();

    // Read by the worker.
    const std::string host;
    const int32_t port;
    const int32_t timeoutSeconds;
    HandlerSlot<OnOpen> onOpen;
    HandlerSlot<OnClosed> onClosed;
    HandlerSlot<OnRecv> onRecv;
    HandlerSlot<OnResponse> onResponse;
    HandlerSlot<OnLogon> onLogon;
    HandlerSlot<OnPong> onPong;
    HandlerSlot<OnFailed> onFailed;
    HandlerSlot<OnRoomMsg> onRoomMsg;
    // Recursive, so a thread that holds it while running a topic handler can still subscribe or
    // unsubscribe.
    std::recursive_mutex subscribesLock;
    // Keyed by the topic bytes as BinUtils::fromBytes turns them into text; one handler per topic.
    std::map<std::string, OnSubscribe> subscribes;

    // Shares ownership, so a holder can keep the worker object alive after the channel has gone,
    // though the channel's destructor has stopped it by then.
    std::shared_ptr<ChannelMainWorker> worker() const { return mainWorker; }

private:
    std::shared_ptr<ChannelMainWorker> mainWorker;
    // Guards both the logon data and the logon response.
    std::mutex dataLock_;
    OptBytes logonData;
    OptBytes logonResponseData;
    std::mutex errorCntLock;
    int32_t errorCnt = 0;
    std::mutex latencyLock;
    int64_t latency = 0;
    std::mutex pingLock_;
    // Number the next ping will carry; touched only under `pingLock_`.
    int64_t pingSequence = 0;
};

}  // namespace netengine
