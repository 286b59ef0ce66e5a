/*
 * Turns messages into frames and frame bodies back into messages. Going out, appendFrame writes a
 * length, the header and the payload straight into the caller's buffer, while toBytes rebuilds the
 * payload field and returns a separate body. Coming in, MessageFactory picks a class from the type
 * byte, fromByte reads the header, and parsePayload splits the rest into fields. Both encoders
 * hold the message's encodeLock, since encoding can rewrite its fields; decoding takes no lock.
 */
#include "netengine/Messages.h"

#include <algorithm>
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
    // fromByte casts the raw byte to the enum unchecked, so a value such as 7 can get here and is
    // shown as "7".
    return std::to_string(static_cast<int>(type));
}

std::string TMessage::ToString() const {
    return fmt::format("Type:{}, userId:{}, index:{}", MessageTypeName(msgType), userId, msgIdx);
}

// Fields are overwritten as they are read, so if parsePayload throws, the message keeps the new
// header and raw payload beside partly updated fields.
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
    // Runs first because the reserve and the write below use the payload it builds. Opaque
    // messages build nothing and send the payload they were given, or a bare 13-byte header if it
    // is unset.
    buildPayload();
    ByteBuffer buf;
    buf.reserve(static_cast<size_t>(kHeaderSize) + (payload ? payload->size() : 0));
    buf.writeByte(static_cast<uint8_t>(msgType));
    buf.writeLong(userId);
    buf.writeInt(msgIdx);
    if (payload) buf.writeBytes(*payload);
    return buf.takeArray();
}

// Used by messages that do not write their fields directly: opaque ones append their stored
// payload, and Ping and Pong rebuild theirs first.
void TMessage::appendPayload(Bytes& out) {
    buildPayload();
    if (payload) out.insert(out.end(), payload->begin(), payload->end());
}

void TMessage::appendFrame(Bytes& out) {
    std::lock_guard lock(encodeLock);
    // Positions are kept as offsets because the buffer may reallocate while it grows. With 10
    // bytes already in it and a 3-byte payload, the length takes bytes 10 to 13, the buffer ends
    // at 30, and the length is 30 - 10 - 4 = 16, the header plus the payload.
    const size_t start = out.size();
    try {
        out.resize(start + 4);  // the length, filled in below
        out.push_back(static_cast<uint8_t>(msgType));
        // The highest byte goes first. The cast to unsigned makes the shift fill with zeros, so a
        // negative id keeps its two's complement bytes.
        for (int i = 7; i >= 0; --i) out.push_back(static_cast<uint8_t>(static_cast<uint64_t>(userId) >> (8 * i)));
        for (int i = 3; i >= 0; --i) out.push_back(static_cast<uint8_t>(static_cast<uint32_t>(msgIdx) >> (8 * i)));
        appendPayload(out);
    } catch (...) {
        // Drops the half-written frame, so the frames collected earlier in the buffer stay usable.
        out.resize(start);
        throw;
    }
    const auto length = static_cast<uint32_t>(out.size() - start - 4);
    for (int i = 0; i < 4; ++i) out[start + static_cast<size_t>(i)] = static_cast<uint8_t>(length >> (8 * (3 - i)));
}

namespace {

// Writes the low n bytes of v, highest first, and drops anything above them: 258 with n = 2 gives
// 01 02. Callers cast to the unsigned type of the field's width, so -1 in four bytes is FF FF FF
// FF.
void PutBE(Bytes& out, uint64_t v, int n) {
    for (int i = n - 1; i >= 0; --i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void Append(Bytes& out, const Bytes& more) { out.insert(out.end(), more.begin(), more.end()); }

// Room for `extra` more bytes; grows geometrically, since `out` may collect many frames.
void Grow(Bytes& out, size_t extra) {
    // With 90 bytes used of 100, asking for 20 more reserves max(110, 200) = 200. Doubling keeps a
    // long run of appends from copying the buffer for each frame.
    if (out.capacity() - out.size() < extra) out.reserve(std::max(out.size() + extra, 2 * out.capacity()));
}

// Only an unset value is refused; an empty array passes. The result refers into the message
// itself, so it holds only until that field is changed.
const Bytes& Need(const OptBytes& b, const char* what) {
    if (!b) throw std::runtime_error(fmt::format("cannot encode a message without {}", what));
    return *b;
}

void ReadOpCode(ByteBuffer& buf, int32_t& opCodeLength, OptBytes& opCode, OptBytes& message) {
    opCodeLength = buf.readByte();
    // Cleared first so that a message decoded twice does not keep its old op-code. A zero length
    // leaves the op-code unset, not empty.
    opCode.reset();
    if (opCodeLength != 0) opCode = buf.readBytes(opCodeLength);
    message = buf.remainData();
}

}  // namespace

// Builds into a local array, so a failed encoding leaves the previous payload in place.
void Request::buildPayload() {
    Bytes p;
    appendPayload(p);
    payload = std::move(p);
}

// Layout: one length byte, the op-code, then the message, which has no length of its own and runs
// to the end. A 2-byte op-code and a 5-byte message make 8 bytes, starting with 02. The checks
// come before the first write.
void Request::appendPayload(Bytes& out) {
    const Bytes& op = Need(opCode, "an op-code");
    const Bytes& msg = Need(message, "a message");
    if (op.size() > kMaxOpCodeLength)
        throw std::runtime_error(fmt::format("op-code of {} bytes exceeds {}", op.size(), kMaxOpCodeLength));
    // Derived from the op-code on each encoding, so a value set by the caller has no effect.
    opCodeLength = static_cast<int32_t>(op.size());
    Grow(out, 1 + op.size() + msg.size());
    out.push_back(static_cast<uint8_t>(opCodeLength));
    Append(out, op);
    Append(out, msg);
}

void Request::parsePayload() {
    ByteBuffer buf(payload.value_or(Bytes{}));
    ReadOpCode(buf, opCodeLength, opCode, message);
}

void RoomMsg::buildPayload() {
    Bytes p;
    appendPayload(p);
    payload = std::move(p);
}

void RoomMsg::appendPayload(Bytes& out) {
    const Bytes& op = Need(opCode, "an op-code");
    const Bytes& msg = Need(message, "a message");
    if (op.size() > kMaxOpCodeLength)
        throw std::runtime_error(fmt::format("op-code of {} bytes exceeds {}", op.size(), kMaxOpCodeLength));
    // 13 is three 4-byte ids plus the op-code's length byte.
    Grow(out, 13 + op.size() + msg.size());
    PutBE(out, static_cast<uint32_t>(roomID), 4);
    PutBE(out, static_cast<uint32_t>(senderID), 4);
    PutBE(out, static_cast<uint32_t>(receiverID), 4);
    // Taken from the array's size, not from the opCodeLength field; the check above keeps it
    // within one byte.
    out.push_back(static_cast<uint8_t>(op.size()));
    Append(out, op);
    Append(out, msg);
}

void RoomMsg::parsePayload() {
    ByteBuffer buf(payload.value_or(Bytes{}));
    roomID = buf.readInt();
    senderID = buf.readInt();
    receiverID = buf.readInt();
    ReadOpCode(buf, opCodeLength, opCode, message);
}

void Publish::buildPayload() {
    Bytes p;
    appendPayload(p);
    payload = std::move(p);
}

void Publish::appendPayload(Bytes& out) {
    const Bytes& tp = Need(topic, "a topic");
    const Bytes& msg = Need(message, "a message");
    if (tp.size() > kMaxTopicLength)
        throw std::runtime_error(fmt::format("topic of {} bytes exceeds {}", tp.size(), kMaxTopicLength));
    // The limit of 32767 keeps this cast from turning negative. A 300-byte topic is written as 01
    // 2C.
    topicLength = static_cast<int16_t>(tp.size());
    // 10 is the 8-byte sender id plus the 2-byte topic length.
    Grow(out, 10 + tp.size() + msg.size());
    PutBE(out, static_cast<uint64_t>(senderID), 8);
    PutBE(out, static_cast<uint16_t>(topicLength), 2);
    Append(out, tp);
    Append(out, msg);
}

void Publish::parsePayload() {
    ByteBuffer buf(payload.value_or(Bytes{}));
    senderID = buf.readLong();
    topicLength = buf.readShort();
    // The length is signed, so FF FF arrives as -1 and must be stopped before it is used as a
    // count.
    if (topicLength < 0) throw std::runtime_error(fmt::format("negative topic length {}", topicLength));
    topic = buf.readBytes(topicLength);
    message = buf.remainData();
}

// The payload is 16 bytes, two 8-byte numbers. appendPayload is not overridden, so appendFrame
// also comes through here and replaces the payload field.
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
    // The negative test comes first because the cast would turn -1 into a huge size. An empty body
    // fails here too, before the type byte is indexed.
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
        // Unsubscribe has a class and a name but no case above, so a body of type 34 ends here
        // like an unknown one.
        default:
            throw std::runtime_error(
                fmt::format("unknown message type {}", static_cast<int>(rawData[static_cast<size_t>(offset)])));
    }
    msg->fromByte(rawData);
    return msg;
}

}  // namespace netengine
