#include "netengine/Messages.h"

#include <stdexcept>

#include <fmt/format.h>

#include "netengine/ByteBuffer.h"

namespace netengine {

std::string MessageTypeName(MessageType type) {
    switch (type) {
        case MessageType::LogonRequest: return "LogonRequest";
        case MessageType::LogonReply: return "LogonReply";
        case MessageType::LogoutRequest: return "LogoutRequest";
        case MessageType::LogoutReply: return "LogoutReply";
        case MessageType::Request: return "Request";
        case MessageType::Response: return "Response";
        case MessageType::Subscribe: return "Subscribe";
        case MessageType::Publish: return "Publish";
        case MessageType::Unsubscribe: return "Unsubscribe";
        case MessageType::RoomMsg: return "RoomMsg";
        case MessageType::Ping: return "Ping";
        case MessageType::Pong: return "Pong";
    }
    return std::to_string(static_cast<int>(type));
}

std::string TMessage::ToString() const {
    return fmt::format("Type:{}, userId:{}, index:{}", MessageTypeName(msgType), userId, msgIdx);
}

TMessage& TMessage::fromByte(const Bytes& rawData) {
    if (rawData.size() < static_cast<size_t>(kHeaderSize))
        throw std::runtime_error(fmt::format("message body of {} bytes is shorter than the {}-byte header",
                                             rawData.size(), kHeaderSize));
    ByteBuffer buf(rawData);
    msgType = static_cast<MessageType>(buf.readByte());
    userId = buf.readLong();
    msgIdx = buf.readInt();
    payload = buf.remainData();
    parsePayload();
    return *this;
}

Bytes TMessage::toBytes() {
    std::lock_guard lock(encodeLock);
    buildPayload();
    ByteBuffer buf;
    buf.reserve(static_cast<size_t>(kHeaderSize) + (payload ? payload->size() : 0));
    buf.writeByte(static_cast<uint8_t>(msgType));
    buf.writeLong(userId);
    buf.writeInt(msgIdx);
    if (payload) buf.writeBytes(*payload);
    return buf.takeArray();
}

namespace {

const Bytes& Need(const OptBytes& b, const char* what) {
    if (!b) throw std::runtime_error(fmt::format("cannot encode a message without {}", what));
    return *b;
}

void ReadOpCode(ByteBuffer& buf, int32_t& opCodeLength, OptBytes& opCode, OptBytes& message) {
    opCodeLength = buf.readByte();
    opCode.reset();
    if (opCodeLength != 0) opCode = buf.readBytes(opCodeLength);
    message = buf.remainData();
}

}  // namespace

void Request::buildPayload() {
    const Bytes& op = Need(opCode, "an op-code");
    const Bytes& msg = Need(message, "a message");
    if (op.size() > 255) throw std::runtime_error(fmt::format("op-code of {} bytes exceeds 255", op.size()));
    opCodeLength = static_cast<int32_t>(op.size());
    ByteBuffer buf;
    buf.reserve(1 + op.size() + msg.size());
    buf.writeByte(static_cast<uint8_t>(opCodeLength));
    if (opCodeLength != 0) buf.writeBytes(op);
    buf.writeBytes(msg);
    payload = buf.takeArray();
}

void Request::parsePayload() {
    ByteBuffer buf(payload.value_or(Bytes{}));
    ReadOpCode(buf, opCodeLength, opCode, message);
}

void RoomMsg::buildPayload() {
    const Bytes& op = Need(opCode, "an op-code");
    const Bytes& msg = Need(message, "a message");
    if (op.size() > 255) throw std::runtime_error(fmt::format("op-code of {} bytes exceeds 255", op.size()));
    ByteBuffer buf;
    buf.writeInt(roomID);
    buf.writeInt(senderID);
    buf.writeInt(receiverID);
    buf.writeByte(static_cast<uint8_t>(op.size()));
    if (!op.empty()) buf.writeBytes(op);
    buf.writeBytes(msg);
    payload = buf.takeArray();
}

void RoomMsg::parsePayload() {
    ByteBuffer buf(payload.value_or(Bytes{}));
    roomID = buf.readInt();
    senderID = buf.readInt();
    receiverID = buf.readInt();
    ReadOpCode(buf, opCodeLength, opCode, message);
}

void Publish::buildPayload() {
    const Bytes& tp = Need(topic, "a topic");
    const Bytes& msg = Need(message, "a message");
    if (tp.size() > 32767) throw std::runtime_error(fmt::format("topic of {} bytes exceeds 32767", tp.size()));
    topicLength = static_cast<int16_t>(tp.size());
    ByteBuffer buf;
    buf.reserve(10 + tp.size() + msg.size());
    buf.writeLong(senderID);
    buf.writeShort(topicLength);
    buf.writeBytes(tp);
    buf.writeBytes(msg);
    payload = buf.takeArray();
}

void Publish::parsePayload() {
    ByteBuffer buf(payload.value_or(Bytes{}));
    senderID = buf.readLong();
    topicLength = buf.readShort();
    if (topicLength < 0) throw std::runtime_error(fmt::format("negative topic length {}", topicLength));
    topic = buf.readBytes(topicLength);
    message = buf.remainData();
}

void PingPongBase::buildPayload() {
    ByteBuffer buf;
    buf.writeLong(sequence);
    buf.writeLong(timestamp);
    payload = buf.takeArray();
}

void PingPongBase::parsePayload() {
    ByteBuffer buf(payload.value_or(Bytes{}));
    sequence = buf.readLong();
    timestamp = buf.readLong();
}

std::shared_ptr<TMessage> MessageFactory::fromBytes(const Bytes& rawData) { return fromBytes(rawData, 0); }

std::shared_ptr<TMessage> MessageFactory::fromBytes(const Bytes& rawData, int32_t offset) {
    if (offset < 0 || static_cast<size_t>(offset) >= rawData.size())
        throw std::runtime_error(fmt::format("no message type byte at offset {} of {} bytes", offset, rawData.size()));
    std::shared_ptr<TMessage> msg;
    switch (static_cast<MessageType>(rawData[static_cast<size_t>(offset)])) {
        case MessageType::LogonRequest: msg = std::make_shared<LogonRequest>(); break;
        case MessageType::LogonReply: msg = std::make_shared<LogonReply>(); break;
        case MessageType::LogoutRequest: msg = std::make_shared<LogoutRequest>(); break;
        case MessageType::LogoutReply: msg = std::make_shared<LogoutReply>(); break;
        case MessageType::Request: msg = std::make_shared<Request>(); break;
        case MessageType::Response: msg = std::make_shared<Response>(); break;
        case MessageType::Subscribe: msg = std::make_shared<Subscribe>(); break;
        case MessageType::Publish: msg = std::make_shared<Publish>(); break;
        case MessageType::RoomMsg: msg = std::make_shared<RoomMsg>(); break;
        case MessageType::Ping: msg = std::make_shared<Ping>(); break;
        case MessageType::Pong: msg = std::make_shared<Pong>(); break;
        default:
            throw std::runtime_error(
                fmt::format("unknown message type {}", static_cast<int>(rawData[static_cast<size_t>(offset)])));
    }
    msg->fromByte(rawData);
    return msg;
}

}  // namespace netengine
