/*
 * Pure interface covering a connection's life cycle, requests with a response callback, topics,
 * room messages, handler registration, error count and logon data. It holds no state, so locking
 * and the order of calls are left to the implementation. ChannelWriter refers to it through a weak
 * pointer, so a writer does not keep its channel alive.
 */
#pragma once
// One TCP connection to a game server, as the engine facade drives it.
#include <cstdint>
#include <string>

#include "netengine/Bytes.h"
#include "netengine/Callbacks.h"

namespace netengine {

class IChannel {
public:
    // Lets an implementation be destroyed through a pointer to this interface.
    virtual ~IChannel() = default;
    virtual void start(const Bytes& logonData) = 0;
    virtual void disconnect() = 0;
    virtual void stop() = 0;
    virtual void pause() = 0;
    virtual int32_t send(const Bytes& opCode, const Bytes& message, OnResponse onResponse) = 0;
    virtual bool cancel(int32_t msgIdx) = 0;
    virtual bool isPending(int32_t msgIdx) = 0;
    virtual void unSubscribe(const Bytes& topic) = 0;
    virtual void subscribe(const Bytes& topic, OnSubscribe onSubscribe) = 0;
    virtual void publish(const Bytes& topic, const Bytes& message) = 0;
    virtual int32_t sendRoomMsg(int32_t roomID, int32_t senderID, int32_t receiverID, const Bytes& opCode,
                                const Bytes& message, OnResponse onResponse) = 0;
    virtual void ping() = 0;
    // The regist overloads differ only in the handler's type, so these callback types must stay
    // distinct from one another.
    virtual void regist(OnLogon handler) = 0;
    virtual void regist(OnOpen handler) = 0;
    virtual void regist(OnClosed handler) = 0;
    virtual void regist(OnRecv handler) = 0;
    virtual void regist(OnRoomMsg handler) = 0;
    virtual void regist(OnPong handler) = 0;
    virtual void regist(OnFailed handler) = 0;
    virtual void setMaxErrCnt(int32_t maxErrCnt) = 0;
    virtual bool addErrorCnt() = 0;
    virtual int32_t getErrorCnt() = 0;
    virtual OptBytes getLogonData() = 0;
    virtual void setLogonResponse(const OptBytes& rawData) = 0;
    virtual OptBytes getLogonResponse() = 0;
    virtual std::string getHost() = 0;
    virtual int32_t getPort() = 0;
    virtual bool isConnect() = 0;
};

}  // namespace netengine
