/*
 * Pairs a channel, which does the network work, with a task list that carries its events to the
 * main thread. Calls from Lua go to the channel at once on the calling thread, while results wait
 * in the list until the pump asks for them through getTask. An engine is created under a
 * shared_ptr, given its handlers and then started. The list has its own lock and is shared with
 * the wrapped handlers, so it can outlive the engine.
 */
#pragma once
// One TCP connection as Lua sees it. Network threads never call the handlers given here: each
// is wrapped so that a call only queues a task, which the pump runs on the main thread.
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "netengine/Callbacks.h"
#include "netengine/IChannel.h"
#include "netengine/UnityThreadRunner.h"

namespace netengine {

// A forward declaration is enough, as the engine holds its channel through IChannel and only the
// constructor's code names this class.
class TcpChannelImpl;

class NetEngineWrapper final : public TaskProductor, public std::enable_shared_from_this<NetEngineWrapper> {
public:
    static constexpr std::string_view ScriptName = "NetEngine.io.NetEngineWrapper";
    static const Bytes saveOpCode;
    static const Bytes donotsaveOpCode;

    // Registers with the pump; own it through a std::shared_ptr so that `start` can record it.
    NetEngineWrapper(const std::string& host, int32_t port, int32_t timeout);
    // Runs only for engines that were never recorded by start, since the recorded ones are kept
    // for the whole run.
    ~NetEngineWrapper() override;

    // Gives one task per call; a default Action means the queue is empty, so test it before
    // calling it.
    Action getTask() override;
    void start(const Bytes& logonData);
    void disconnect();
    void stop();
    void pause();
    // Unlike send, returns no message index.
    void sendRoomMsg(int32_t roomID, int32_t senderID, int32_t receiverID, bool save, const Bytes& message,
                     OnResponse onResponse);
    // True if the request was still waiting in the channel. False covers both a response removed
    // from the task list and an index found nowhere.
    bool cancel(int32_t msgIdx);
    bool isPending(int32_t msgIdx);
    // Returns the message index, which cancel and isPending take.
    int32_t send(const std::string& opCode, const Bytes& message, OnResponse onResponse);
    void publish(const std::string& topic, const Bytes& message);
    void subscribe(const std::string& topic, OnSubscribe onSubscribe);
    void unsubscribe(const std::string& topic);
    void registOnChannelLogon(OnLogon onLogon);
    void registOnChannelOpen(OnOpen onOpen);
    void registOnChannelClosed(OnClosed onClosed);
    void registOnChannelRecv(OnRecv onRecv);
    void registOnRcvRoomMsg(OnRoomMsg onRoomMsg);
    void registOnFailed(OnFailed onFailed);
    void registOnPong(OnPong onPong);
    bool isConnected();
    void setMaxErrCnt(int32_t maxErrCnt);
    bool addErrorCnt();
    int32_t getErrorCnt();
    std::optional<std::string> getLogonData();
    std::optional<std::string> getLogonResponse();
    std::string getHost();
    int32_t getPort();

    // Stops the engines recorded by start; one that was built but never started is left alone.
    static void shutdown();
    static int64_t getSystemTime();

    // Not visible to Lua.
    std::shared_ptr<IChannel> getChannel() const { return channel; }
    // A snapshot taken under the lock; network threads may add tasks right after it.
    size_t queuedTasks();

    // Lists what the binding visitor sees, so a new method has to be added here as well. pause is
    // public but not listed.
    template <class V> static void Describe(V& v) {
        v.template Constructor<std::string, int32_t, int32_t>();
        v.Method("getTask", &NetEngineWrapper::getTask);
        v.Method("start", &NetEngineWrapper::start);
        v.Method("disconnect", &NetEngineWrapper::disconnect);
        v.Method("stop", &NetEngineWrapper::stop);
        v.Method("sendRoomMsg", &NetEngineWrapper::sendRoomMsg);
        v.Method("cancel", &NetEngineWrapper::cancel);
        v.Method("isPending", &NetEngineWrapper::isPending);
        v.Method("send", &NetEngineWrapper::send);
        v.Method("publish", &NetEngineWrapper::publish);
        v.Method("subscribe", &NetEngineWrapper::subscribe);
        v.Method("unsubscribe", &NetEngineWrapper::unsubscribe);
        v.Method("registOnChannelLogon", &NetEngineWrapper::registOnChannelLogon);
        v.Method("registOnChannelOpen", &NetEngineWrapper::registOnChannelOpen);
        v.Method("registOnChannelClosed", &NetEngineWrapper::registOnChannelClosed);
        v.Method("registOnChannelRecv", &NetEngineWrapper::registOnChannelRecv);
        v.Method("registOnRcvRoomMsg", &NetEngineWrapper::registOnRcvRoomMsg);
        v.Method("registOnFailed", &NetEngineWrapper::registOnFailed);
        v.Method("registOnPong", &NetEngineWrapper::registOnPong);
        v.Method("isConnected", &NetEngineWrapper::isConnected);
        v.Method("setMaxErrCnt", &NetEngineWrapper::setMaxErrCnt);
        v.Method("addErrorCnt", &NetEngineWrapper::addErrorCnt);
        v.Method("getErrorCnt", &NetEngineWrapper::getErrorCnt);
        v.Method("getLogonData", &NetEngineWrapper::getLogonData);
        v.Method("getLogonResponse", &NetEngineWrapper::getLogonResponse);
        v.Method("getHost", &NetEngineWrapper::getHost);
        v.Method("getPort", &NetEngineWrapper::getPort);
        v.StaticMethod("shutdown", &NetEngineWrapper::shutdown);
        v.StaticMethod("getSystemTime", &NetEngineWrapper::getSystemTime);
    }

    // The engine's queue of tasks for the main thread; the handler wrappers hold it, not the engine.
    struct TaskList {
        std::mutex lock;
        std::deque<UITask> actionList;
        // Called from network threads. It holds the lock only to append and never runs the task,
        // so a slow handler does not hold up the network.
        void put(UITask task) {
            std::lock_guard l(lock);
            actionList.push_back(std::move(task));
        }
    };

private:
    std::shared_ptr<TaskList> tasks;
    // Set in the constructor and not replaced afterwards, so methods use it without a lock.
    // getChannel shares ownership, which is why the destructor stops the channel explicitly
    // instead of relying on its release.
    std::shared_ptr<IChannel> channel;
};

}  // namespace netengine
