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
        for (;;) {
            auto msg = sendQueue.Dequeue();
            sendRaw(msg->toBytes());
            if (bStop.load()) break;
        }
    } catch (const std::exception& e) {
        ClassLogger<ChannelWriter>().error("exception {0}", e.what());
    }
    sendQueue.Close();
}

}  // namespace netengine
