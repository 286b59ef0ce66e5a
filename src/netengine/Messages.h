#pragma once
// The TCP game protocol's messages. A frame is a 4-byte big-endian length and a body; the body
// is a 13-byte header (type, user id, message index) and a type-specific payload.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "netengine/Bytes.h"

namespace netengine {

enum class MessageType : uint8_t {
    LogonRequest = 0,
    LogonReply = 1,
    LogoutRequest = 2,
    LogoutReply = 3,
    Request = 16,
    Response = 17,
    Subscribe = 32,
    Publish = 33,
    Unsubscribe = 34,
    RoomMsg = 48,
    Ping = 64,
    Pong = 65,
};

// The enumerator's name, or the number for a value outside the table.
std::string MessageTypeName(MessageType type);

constexpr int32_t kHeaderSize = 13;
// What the length fields can carry: one unsigned byte for an op-code, a signed 16-bit count for
// a topic.
constexpr size_t kMaxOpCodeLength = 255;
constexpr size_t kMaxTopicLength = 32767;

class TMessage {
public:
    virtual ~TMessage() = default;

    MessageType msgType;
    int64_t userId = 0;
    int32_t msgIdx = 0;
    OptBytes payload;

    virtual std::string ToString() const;
    // Fills the fields from a whole frame body; throws std::runtime_error on a malformed body.
    virtual TMessage& fromByte(const Bytes& rawData);
    // The whole frame body, without the length. Rebuilds `payload` from the structured fields.
    virtual Bytes toBytes();
    // Appends the whole frame (length, then the body of toBytes) to `out`. Messages with
    // structured fields write them straight into `out` and leave `payload` untouched, so a
    // writer reusing one buffer allocates nothing per message. On an error `out` is as before.
    void appendFrame(Bytes& out);

protected:
    explicit TMessage(MessageType type) : msgType(type) {}
    virtual void buildPayload() {}
    // Appends the payload's bytes; by default those of `buildPayload`.
    virtual void appendPayload(Bytes& out);
    virtual void parsePayload() {}
    // Encoding rewrites fields; a resent message may be encoded while an old writer winds down.
    std::mutex encodeLock;
};

#define VQ_OPAQUE_MESSAGE(Name)                                  \
    class Name final : public TMessage {                         \
    public:                                                      \
        Name() : TMessage(MessageType::Name) {}                  \
    }
VQ_OPAQUE_MESSAGE(LogonRequest);
VQ_OPAQUE_MESSAGE(LogonReply);
VQ_OPAQUE_MESSAGE(LogoutRequest);
VQ_OPAQUE_MESSAGE(LogoutReply);
VQ_OPAQUE_MESSAGE(Response);
VQ_OPAQUE_MESSAGE(Subscribe);
VQ_OPAQUE_MESSAGE(Unsubscribe);
#undef VQ_OPAQUE_MESSAGE

class Request final : public TMessage {
public:
    Request() : TMessage(MessageType::Request) {}
    int32_t opCodeLength = 0;
    OptBytes opCode;
    OptBytes message;

protected:
    void buildPayload() override;
    void appendPayload(Bytes& out) override;
    void parsePayload() override;
};

class Publish final : public TMessage {
public:
    Publish() : TMessage(MessageType::Publish) {}
    int64_t senderID = 0;
    int16_t topicLength = 0;
    OptBytes topic;
    OptBytes message;

protected:
    void buildPayload() override;
    void appendPayload(Bytes& out) override;
    void parsePayload() override;
};

class RoomMsg final : public TMessage {
public:
    RoomMsg() : TMessage(MessageType::RoomMsg) {}
    int32_t roomID = 0;
    int32_t senderID = 0;
    int32_t receiverID = 0;
    int32_t opCodeLength = 0;
    OptBytes opCode;
    OptBytes message;

protected:
    void buildPayload() override;
    void appendPayload(Bytes& out) override;
    void parsePayload() override;
};

class PingPongBase : public TMessage {
public:
    int64_t sequence = 0;
    int64_t timestamp = 0;

protected:
    using TMessage::TMessage;
    void buildPayload() override;
    void parsePayload() override;
};

class Ping final : public PingPongBase {
public:
    Ping() : PingPongBase(MessageType::Ping) {}
};

class Pong final : public PingPongBase {
public:
    Pong() : PingPongBase(MessageType::Pong) {}
};

class MessageFactory {
public:
    // Throws std::runtime_error for a body that is too short or of a type it does not make.
    static std::shared_ptr<TMessage> fromBytes(const Bytes& rawData);
    static std::shared_ptr<TMessage> fromBytes(const Bytes& rawData, int32_t offset);
};

}  // namespace netengine
