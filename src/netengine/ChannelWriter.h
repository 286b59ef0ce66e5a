#pragma once
// The writer thread of one connection: drains a queue of at most 30 messages onto the socket.
#include <chrono>
#include <memory>
#include <mutex>

#include "netengine/BlockingQueue.h"
#include "netengine/EngineThread.h"
#include "netengine/Messages.h"
#include "netengine/Socket.h"

namespace netengine {

class IChannel;

class ChannelWriter final : public EngineThread {
public:
    static constexpr int32_t QUEUE_CAPACITY = 30;

    explicit ChannelWriter(std::weak_ptr<IChannel> channel);

    void setSocket(std::shared_ptr<Socket> socket);
    std::shared_ptr<Socket> getSocket();

    // Queues the message; waits at most `wait` for room. False when it was not queued (the
    // writer has ended, or the queue stayed full).
    bool send(std::shared_ptr<TMessage> rawData, std::chrono::milliseconds wait = std::chrono::milliseconds(0));
    void sendRaw(const Bytes& rawData);
    void stop() override;
    int32_t queued() const { return sendQueue.size(); }
    bool hasRoom() const { return queued() < QUEUE_CAPACITY; }

protected:
    void run() override;

private:
    // A batch is written whenever this much has been encoded; bounds the copy kept warm in cache.
    static constexpr size_t kFlushBytes = 256 * 1024;
    // A buffer grown past this by a large message is released rather than kept.
    static constexpr size_t kKeepBytes = 4 * 1024 * 1024;

    std::weak_ptr<IChannel> channel;
    std::mutex socketLock_;
    std::shared_ptr<Socket> socket;
    BlockingQueue<std::shared_ptr<TMessage>> sendQueue{QUEUE_CAPACITY};
};

}  // namespace netengine
