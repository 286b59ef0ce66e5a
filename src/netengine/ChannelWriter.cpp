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
        // One buffer for the lifetime of the writer: a fresh body per message made the
        // allocator hand pages back to the system and fault them in again for every frame.
        Bytes frames;
        for (;;) {
            batch.clear();
            batch.push_back(sendQueue.Dequeue());
            // Whatever else is already waiting goes out in the same write: the frames on the
            // wire are the same, with one system call instead of two per message.
            sendQueue.TakeAvailable(batch, QUEUE_CAPACITY);
            auto s = getSocket();
            if (!s) throw SocketError("no socket to write to", 0);
            frames.clear();
            for (size_t i = 0; i < batch.size(); ++i) {
                try {
                    batch[i]->appendFrame(frames);
                } catch (...) {
                    // The frames before the one that failed still go out, as one by one they would.
                    s->sendAll(frames.data(), frames.size());
                    throw;
                }
                if (frames.size() >= kFlushBytes || i + 1 == batch.size()) {
                    s->sendAll(frames.data(), frames.size());
                    frames.clear();
                }
            }
            if (frames.capacity() > kKeepBytes) Bytes().swap(frames);
            if (bStop.load()) break;
        }
    } catch (const std::exception& e) {
        ClassLogger<ChannelWriter>().error("exception {0}", e.what());
    }
    sendQueue.Close();
    // An ended writer may be kept for the rest of the run (by a stopped engine, which the list
    // of started engines keeps): the descriptor goes now, not with the object.
    setSocket(nullptr);
}

}  // namespace netengine
