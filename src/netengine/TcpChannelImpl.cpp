/*
 * Turns the public channel calls into message objects on the caller's thread and hands them to one
 * ChannelMainWorker, which is created in the constructor and told to stop in the destructor.
 * Sending, cancelling and the connection queries all go through that worker. Logon data, the error
 * count and the latency are kept here instead, each behind its own small lock. `start` is where
 * the worker gets its weak reference back to the channel, so the channel needs a shared owner by
 * then.
 */
#include "netengine/TcpChannelImpl.h"

#include <stdexcept>

#include "netengine/BinUtils.h"
#include "netengine/ChannelMainWorker.h"
#include "netengine/LogUtils.h"
#include "netengine/Messages.h"

namespace netengine {

namespace {
ILogger& logger() { return ClassLogger<TcpChannelImpl>(); }

// Refused here, on the caller's thread: the encoder would only find out on the writer thread,
// whose death would silently drop everything sent after.
void CheckLength(const Bytes& field, size_t max, const char* what) {
    // The limit is inclusive: with a maximum of 10, a field of 10 bytes passes and one of 11
    // throws.
    if (field.size() > max)
        throw std::invalid_argument(std::string(what) + " of " + std::to_string(field.size()) +
                                    " bytes is longer than " + std::to_string(max));
}
}  // namespace

TcpChannelImpl::TcpChannelImpl(std::string h, int32_t p, int32_t timeout)
    : host(std::move(h)), port(p), timeoutSeconds(timeout) {
    // No shared_ptr can own the object while its constructor runs, so the worker begins with an
    // empty back reference and `start` supplies the real one.
    mainWorker = std::make_shared<ChannelMainWorker>(std::weak_ptr<TcpChannelImpl>(), timeout);
}

TcpChannelImpl::~TcpChannelImpl() { mainWorker->stop(); }

void TcpChannelImpl::start(const Bytes& data) {
    {
        // Stored before the worker starts, so its logon can find the data. The lock is not
        // recursive and is dropped before the worker is called, since `getLogonData` takes it too.
        std::lock_guard lock(dataLock_);
        logonData = data;
    }
    // Without a shared owner this yields an empty reference and does not throw. It stays weak
    // because the channel already owns the worker, and two strong references would keep both alive
    // for good.
    mainWorker->setChannel(weak_from_this());
    mainWorker->start(true);
}

void TcpChannelImpl::disconnect() { mainWorker->disconnect(); }
void TcpChannelImpl::stop() { mainWorker->stop(); }

int32_t TcpChannelImpl::send(const Bytes& opCode, const Bytes& message, OnResponse onResponse) {
    // Throws before a message is built, so a refused op-code leaves nothing queued.
    CheckLength(opCode, kMaxOpCodeLength, "op-code");
    auto req = std::make_shared<Request>();
    req->opCode = opCode;
    req->message = message;
    return mainWorker->send(req, std::move(onResponse));
}

int32_t TcpChannelImpl::sendRoomMsg(int32_t roomID, int32_t senderID, int32_t receiverID, const Bytes& opCode,
                                    const Bytes& message, OnResponse onResponse) {
    CheckLength(opCode, kMaxOpCodeLength, "op-code");
    auto msg = std::make_shared<RoomMsg>();
    msg->roomID = roomID;
    msg->senderID = senderID;
    msg->receiverID = receiverID;
    msg->opCode = opCode;
    msg->message = message;
    return mainWorker->send(msg, std::move(onResponse));
}

bool TcpChannelImpl::cancel(int32_t msgIdx) { return mainWorker->cancel(msgIdx); }
bool TcpChannelImpl::isPending(int32_t msgIdx) { return mainWorker->isPending(msgIdx); }

void TcpChannelImpl::subscribe(const Bytes& topic, OnSubscribe onSubscribe) {
    CheckLength(topic, kMaxTopicLength, "topic");
    // Without a handler no request is sent, and any handler stored earlier for the topic stays in
    // place.
    if (!onSubscribe) {
        logger().warn("Subscribe handle not found!");
        return;
    }
    {
        std::lock_guard lock(subscribesLock);
        // Stored before the request goes out, so the handler is in place for the first message on
        // the topic. Subscribing again replaces the handler and sends another request.
        subscribes[BinUtils::fromBytes(topic)] = std::move(onSubscribe);
    }
    auto msg = std::make_shared<Subscribe>();
    msg->payload = topic;
    mainWorker->send(msg, OnResponse());
}

void TcpChannelImpl::unSubscribe(const Bytes& topic) {
    {
        std::lock_guard lock(subscribesLock);
        // Erasing an unknown topic does nothing, and the request below is sent either way.
        subscribes.erase(BinUtils::fromBytes(topic));
    }
    auto msg = std::make_shared<Unsubscribe>();
    msg->payload = topic;
    mainWorker->send(msg, OnResponse());
}

void TcpChannelImpl::publish(const Bytes& topic, const Bytes& message) {
    CheckLength(topic, kMaxTopicLength, "topic");
    auto msg = std::make_shared<Publish>();
    msg->topic = topic;
    // The length check above has to come first: int16_t holds at most 32767, and a larger size
    // would change its value here.
    msg->topicLength = static_cast<int16_t>(topic.size());
    msg->message = message;
    // The test spares encoding the whole message and turning it into hex when nothing would be
    // logged.
    if (logger().enabled()) logger().debug("publish:{0}", BinUtils::getHex(msg->toBytes()));
    mainWorker->send(msg, OnResponse());
}

void TcpChannelImpl::ping() {
    // Held across the send as well as the numbering, so pings from several threads reach the
    // worker in sequence order, starting at 0.
    std::lock_guard lock(pingLock_);
    auto msg = std::make_shared<Ping>();
    msg->sequence = pingSequence++;
    msg->timestamp = BinUtils::UnixTimeNow();
    mainWorker->send(msg, OnResponse());
}

// Sets the worker's own limit; `addErrorCnt` keeps using the fixed MAX_ERROR_CNT.
void TcpChannelImpl::setMaxErrCnt(int32_t maxErrCnt) { mainWorker->MAX_ERR_CNT.store(maxErrCnt); }

// Tells the caller when the limit is reached and starts counting afresh. With a limit of 3,
// successive calls give false, false, true, false, so `getErrorCnt` reads between 0 and 2.
bool TcpChannelImpl::addErrorCnt() {
    std::lock_guard lock(errorCntLock);
    if (++errorCnt >= MAX_ERROR_CNT) {
        errorCnt = 0;
        return true;
    }
    return false;
}

int32_t TcpChannelImpl::getErrorCnt() {
    std::lock_guard lock(errorCntLock);
    return errorCnt;
}

OptBytes TcpChannelImpl::getLogonData() {
    std::lock_guard lock(dataLock_);
    return logonData;
}

void TcpChannelImpl::setLogonResponse(const OptBytes& rawData) {
    std::lock_guard lock(dataLock_);
    logonResponseData = rawData;
}

OptBytes TcpChannelImpl::getLogonResponse() {
    std::lock_guard lock(dataLock_);
    return logonResponseData;
}

bool TcpChannelImpl::isConnect() { return mainWorker->isConneted(); }

void TcpChannelImpl::setLatency(int64_t value) {
    std::lock_guard lock(latencyLock);
    latency = value;
}

int64_t TcpChannelImpl::getLatency() {
    std::lock_guard lock(latencyLock);
    return latency;
}

}  // namespace netengine
