#pragma once
// The worker thread of one connection: name lookup, connect, logon, read loop and dispatch,
// reconnect and error counting. It also owns the request bookkeeping and the send path.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <sys/socket.h>

#include "netengine/ChannelMessage.h"
#include "netengine/EngineThread.h"
#include "netengine/Messages.h"
#include "netengine/Socket.h"

namespace netengine {

class TcpChannelImpl;
class ChannelWriter;
class CallbackTimer;

class ChannelMainWorker final : public EngineThread {
public:
    // Pause after a failed lookup or connect, in ms; 3000 in the game, shortened by tests.
    static std::atomic<int> delayPeriod;
    static constexpr int32_t RECV_BUFFER_SIZE = 3145728;
    // How long a send may wait for room in a full writer queue, in ms; 2000 in the game,
    // shortened by tests. After one such wait runs out, sends fail at once until there is room.
    static std::atomic<int> sendWaitMs;

    ChannelMainWorker(std::weak_ptr<TcpChannelImpl> channel, int timeout);
    ~ChannelMainWorker() override;

    int32_t send(std::shared_ptr<TMessage> msg, OnResponse onResponse);
    int32_t resend(ChannelMessage& cMessage);
    bool cancel(int32_t msgIdx);
    bool isPending(int32_t msgIdx);
    bool isConneted();
    void disconnect();
    void stop() override;
    // The timer's stop once a request has failed: answers every other pending request first.
    void stopAfterFailedRequest();
    void setMaxErrCnt(int32_t maxErrCnt) { MAX_ERR_CNT.store(maxErrCnt); }
    bool isEnoughError() const { return errCnt.load() >= MAX_ERR_CNT.load(); }
    int32_t errorCount() const { return errCnt.load(); }

    // Receives exactly `size` bytes unless the peer closes first; `timeout` in ms, 0 for none.
    static int32_t Receive(Socket& socket, Bytes& buffer, int32_t offset, int32_t size, int32_t timeout);

    std::atomic<int32_t> MAX_ERR_CNT{0};

    void setChannel(std::weak_ptr<TcpChannelImpl> c);

    // Replaces the name lookup with a list of address literals per host (tests give a made-up
    // name several loopback addresses); empty restores the system lookup.
    using Resolver = std::function<std::vector<std::string>(const std::string& host)>;
    static void SetResolver(Resolver resolver);

protected:
    void run() override;

private:
    std::shared_ptr<TcpChannelImpl> chan();
    bool lookup();
    bool connectLoop();
    bool connectOnce();
    bool logon();
    void readLoop();
    void dispatch(const std::shared_ptr<TMessage>& msg);
    bool addError();
    void startWriter();
    void deliverLogon();
    void endConnection();
    std::shared_ptr<ChannelWriter> currentWriter();
    std::shared_ptr<Socket> currentSocket();
    void closeSocket();

    std::shared_ptr<RequestTables> tables;  // reqCallbacks, channelMessages and their lock
    std::atomic<bool> isConnected{false};
    std::weak_ptr<TcpChannelImpl> channel;
    std::mutex channelLock_;
    std::string host_;
    int32_t port_ = 0;
    std::vector<sockaddr_storage> addressPool;
    size_t addressIndex = 0;

    // Leaf lock over the socket and writer pointers, so that stop (reached with the request
    // lock held) and resend can read them without taking writerLock.
    std::mutex ptrLock_;
    std::shared_ptr<Socket> socket;
    std::shared_ptr<ChannelWriter> writer;

    std::recursive_mutex writerLock;
    // The writer whose queue stayed full through a whole wait; guarded by writerLock.
    std::shared_ptr<ChannelWriter> stalledWriter_;
    int32_t msgIndex = 1;
    std::atomic<int64_t> userId{0};
    std::shared_ptr<CallbackTimer> callbackTimer;
    std::atomic<int32_t> errCnt{0};
    int32_t logonTimeoutMs;
    std::shared_ptr<TMessage> logonReply_;  // worker thread only
};

}  // namespace netengine
