#include "netengine/ChannelWriter.h"

#include "netengine/BinUtils.h"
#include "netengine/LogUtils.h"

namespace netengine {

ChannelWriter::ChannelWriter(std::weak_ptr<IChannel> channel) : channel(std::move(channel)) {}

void ChannelWriter::setSocket(std::shared_ptr<Socket> s) {
    std::lock_guard lock(socketLock_);
    socket = std::move(s);
}

std::shared_ptr<Socket> ChannelWriter::getSocket() {
    std::lock_guard lock(socketLock_);
    return socket;
}

bool ChannelWriter::send(std::shared_ptr<TMessage> rawData, std::chrono::milliseconds wait) {
    if (hasEnded() || isStopped()) return false;
    return sendQueue.Offer(std::move(rawData), wait);
}

void ChannelWriter::sendRaw(const Bytes& rawData) {
    auto s = getSocket();
    if (!s) throw SocketError("no socket to write to", 0);
    Bytes length = BinUtils::toByteArray(static_cast<int32_t>(rawData.size()));
    s->sendAll(length.data(), length.size());
    s->sendAll(rawData.data(), rawData.size());
}

void ChannelWriter::stop() {
    EngineThread::stop();
    // Wakes senders waiting for room; the queued messages go with the writer.
    sendQueue.Close();
}

void ChannelWriter::run() {
    try {
        std::vector<std::shared_ptr<TMessage>> batch;
        std::vector<Bytes> lengths, bodies;
        std::vector<std::pair<const uint8_t*, size_t>> parts;
        for (;;) {
            batch.clear();
            batch.push_back(sendQueue.Dequeue());
            // Whatever else is already waiting goes out in the same write: the frames on the
            // wire are the same, with one system call instead of two per message.
            sendQueue.TakeAvailable(batch, QUEUE_CAPACITY);
            lengths.clear();
            bodies.clear();
            parts.clear();
            for (auto& msg : batch) {
                bodies.push_back(msg->toBytes());
                lengths.push_back(BinUtils::toByteArray(static_cast<int32_t>(bodies.back().size())));
            }
            for (size_t i = 0; i < batch.size(); ++i) {
                parts.emplace_back(lengths[i].data(), lengths[i].size());
                parts.emplace_back(bodies[i].data(), bodies[i].size());
            }
            auto s = getSocket();
            if (!s) throw SocketError("no socket to write to", 0);
            s->sendAll(parts);
            if (bStop.load()) break;
        }
    } catch (const std::exception& e) {
        ClassLogger<ChannelWriter>().error("exception {0}", e.what());
    }
    sendQueue.Close();
}

}  // namespace netengine
