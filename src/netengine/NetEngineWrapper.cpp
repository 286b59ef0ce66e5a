/*
 * Passes Lua's calls on to a channel and brings the channel's callbacks back through a task queue.
 * Each handler given here is wrapped in a function that copies its arguments into a UITask and
 * puts it on the engine's list, from which getTask takes the oldest. Responses carry their message
 * index so that cancel can find them; other events carry 0. Started engines are also kept in a
 * process-wide list, which shutdown walks to stop them.
 */
#include "netengine/NetEngineWrapper.h"

#include <algorithm>
#include <vector>

#include "engine/Debug.h"
#include "netengine/BinUtils.h"
#include "netengine/LogUtils.h"
#include "netengine/TcpChannelImpl.h"

namespace netengine {

namespace {

ILogger& logger() { return ClassLogger<NetEngineWrapper>(); }

// Every engine started so far, in start order; kept for the whole run.
struct Started {
    // Recursive because it is held while channels start and stop; a call made from there back into
    // start or shutdown on the same thread must not deadlock.
    std::recursive_mutex locks;
    std::vector<std::shared_ptr<NetEngineWrapper>> engines;
};
Started& started() {
    // Never deleted, so the list and its engines are not torn down by static destruction at exit.
    static auto* s = new Started();
    return *s;
}

}  // namespace

const Bytes NetEngineWrapper::saveOpCode{1};
const Bytes NetEngineWrapper::donotsaveOpCode{0};

NetEngineWrapper::NetEngineWrapper(const std::string& host, int32_t port, int32_t timeout)
    : tasks(std::make_shared<TaskList>()), channel(std::make_shared<TcpChannelImpl>(host, port, timeout)) {
    // The runner gets a raw pointer, so the destructor has to take it back. The queue already
    // exists at this point, so getTask can be called at once.
    UnityThreadRunner::Instance()->registTaskProductor(this);
}

NetEngineWrapper::~NetEngineWrapper() {
    // Comes before the members are destroyed, since the runner would otherwise be left with a
    // dangling pointer. Wrapped handlers may outlive the engine; they share ownership of the list
    // and do not touch this object.
    UnityThreadRunner::Forget(this);
    channel->stop();
}

// Hands out tasks in the order they were queued, or a default Action when there are none. The task
// is returned, not run here, because a handler that calls cancel would deadlock on the list's
// lock.
Action NetEngineWrapper::getTask() {
    std::lock_guard lock(tasks->lock);
    if (tasks->actionList.empty()) return {};
    Action a = std::move(tasks->actionList.front().action);
    tasks->actionList.pop_front();
    return a;
}

size_t NetEngineWrapper::queuedTasks() {
    std::lock_guard lock(tasks->lock);
    return tasks->actionList.size();
}

void NetEngineWrapper::start(const Bytes& logonData) {
    auto& s = started();
    std::lock_guard lock(s.locks);
    channel->start(logonData);
    // Without a shared_ptr owner the lock gives null and the engine runs unrecorded, so shutdown
    // will not reach it. If the channel's start throws, nothing is recorded either.
    if (auto self = weak_from_this().lock()) s.engines.push_back(self);
}

void NetEngineWrapper::disconnect() { channel->disconnect(); }
void NetEngineWrapper::stop() { channel->stop(); }
void NetEngineWrapper::pause() { channel->pause(); }

namespace {

// The data arrives by reference and the task runs later, so the inner function copies it. The
// index is stored twice: as the handler's argument and as the tag that cancel searches for.
OnResponse WrapResponse(const std::shared_ptr<NetEngineWrapper::TaskList>& tasks, OnResponse onResponse) {
    return OnResponse([tasks, onResponse](bool done, const OptBytes& rawData, int32_t msgIdx) {
        tasks->put(UITask{[onResponse, done, rawData, msgIdx] { onResponse(done, rawData, msgIdx); }, msgIdx});
    });
}

}  // namespace

void NetEngineWrapper::sendRoomMsg(int32_t roomID, int32_t senderID, int32_t receiverID, bool save,
                                   const Bytes& message, OnResponse onResponse) {
    // The save flag travels as the room message's op-code, a single byte of 1 or 0.
    channel->sendRoomMsg(roomID, senderID, receiverID, save ? saveOpCode : donotsaveOpCode, message,
                         WrapResponse(tasks, std::move(onResponse)));
}

int32_t NetEngineWrapper::send(const std::string& opCode, const Bytes& message, OnResponse onResponse) {
    return channel->send(BinUtils::toBytes(opCode), message, WrapResponse(tasks, std::move(onResponse)));
}

bool NetEngineWrapper::cancel(int32_t msgIdx) {
    // A response moves from the channel to the task list, so the channel is asked first; looking
    // in the list first could miss one that moved in between. The list's lock is taken only
    // afterwards, so it is not held during the channel's call.
    bool had = channel->cancel(msgIdx);
    std::lock_guard lock(tasks->lock);
    if (had) {
        logger().debug("{0} task has been removed in Network list", msgIdx);
        return true;
    }
    auto& list = tasks->actionList;
    // Index 0 marks the tasks that are not responses; those are never cancelled.
    auto it = msgIdx == 0 ? list.end()
                          : std::find_if(list.begin(), list.end(), [&](const UITask& t) { return t.msgIdx == msgIdx; });
    if (it != list.end()) {
        list.erase(it);
        logger().debug("found {0} task in UITask list, removed!", msgIdx);
    } else {
        logger().warn("{0} task not found in UI thread!", msgIdx);
    }
    // Also returned when a queued task was just removed; true means only that the channel still
    // had the request.
    return false;
}

bool NetEngineWrapper::isPending(int32_t msgIdx) { return channel->isPending(msgIdx); }

void NetEngineWrapper::publish(const std::string& topic, const Bytes& message) {
    channel->publish(BinUtils::toBytes(topic), message);
}

// Wrapped even when Lua gave no handler: the subscription goes out all the same, and what is
// published on it fails only its own task in the pump.
void NetEngineWrapper::subscribe(const std::string& topic, OnSubscribe onSubscribe) {
    // The wrapper captures the list, not this, so a late message after the engine is gone only
    // adds to a list that the wrapper keeps alive.
    auto t = tasks;
    OnSubscribe wrapped([t, onSubscribe](const Bytes& topicBytes, const Bytes& rawData) {
        t->put(UITask{[onSubscribe, topicBytes, rawData] { onSubscribe(topicBytes, rawData); }, 0});
    });
    channel->subscribe(BinUtils::toBytes(topic), std::move(wrapped));
}

void NetEngineWrapper::unsubscribe(const std::string& topic) { channel->unSubscribe(BinUtils::toBytes(topic)); }

void NetEngineWrapper::registOnChannelLogon(OnLogon onLogon) {
    engine::Debug::Log("registOnChannelLogon:OnLogon");
    auto t = tasks;
    // The handler is wrapped in its own callback type again because that type selects the regist
    // overload.
    channel->regist(OnLogon([t, onLogon](int64_t userId, const Bytes& rawData) {
        t->put(UITask{[onLogon, userId, rawData] { onLogon(userId, rawData); }, 0});
        logger().debug("onLogon has been added to action queue!");
    }));
}

void NetEngineWrapper::registOnChannelOpen(OnOpen onOpen) {
    engine::Debug::Log("registOnChannelOpen:OnOpen");
    auto t = tasks;
    channel->regist(OnOpen([t, onOpen](bool result) {
        t->put(UITask{[onOpen, result] { onOpen(result); }, 0});
        logger().debug("OnOpen has been added to action queue!");
    }));
}

void NetEngineWrapper::registOnChannelClosed(OnClosed onClosed) {
    auto t = tasks;
    channel->regist(OnClosed([t, onClosed] { t->put(UITask{[onClosed] { onClosed(); }, 0}); }));
    logger().debug("OnClosed has been added to action queue!");
}

void NetEngineWrapper::registOnChannelRecv(OnRecv onRecv) {
    auto t = tasks;
    // The op-code may be unset; it is copied as it is, so the handler can tell unset from empty.
    channel->regist(OnRecv([t, onRecv](const OptBytes& opCode, const Bytes& messages) {
        t->put(UITask{[onRecv, opCode, messages] { onRecv(opCode, messages); }, 0});
        logger().debug("OnRecv has been added to action queue!");
    }));
}

void NetEngineWrapper::registOnRcvRoomMsg(OnRoomMsg onRoomMsg) {
    auto t = tasks;
    channel->regist(OnRoomMsg([t, onRoomMsg](int32_t roomID, int32_t senderID, int32_t receiverID,
                                             const OptBytes& opCode, const Bytes& message) {
        t->put(UITask{[onRoomMsg, roomID, senderID, receiverID, opCode, message] {
                          // Logged when the pump runs the task, not when the message arrives.
                          logger().debug("create onRoomMsg task, roomID:{0}, length:{1}", roomID, message.size());
                          onRoomMsg(roomID, senderID, receiverID, opCode, message);
                      },
                      0});
    }));
}

void NetEngineWrapper::registOnFailed(OnFailed onFailed) {
    auto t = tasks;
    channel->regist(OnFailed([t, onFailed] { t->put(UITask{[onFailed] { onFailed(); }, 0}); }));
}

void NetEngineWrapper::registOnPong(OnPong onPong) {
    auto t = tasks;
    channel->regist(OnPong([t, onPong](int64_t sequence, int64_t timestamp) {
        t->put(UITask{[onPong, sequence, timestamp] { onPong(sequence, timestamp); }, 0});
    }));
}

bool NetEngineWrapper::isConnected() { return channel->isConnect(); }
void NetEngineWrapper::setMaxErrCnt(int32_t maxErrCnt) { channel->setMaxErrCnt(maxErrCnt); }
bool NetEngineWrapper::addErrorCnt() { return channel->addErrorCnt(); }
int32_t NetEngineWrapper::getErrorCnt() { return channel->getErrorCnt(); }

// An unset value from the channel stays unset, so Lua can tell missing logon data from empty data.
std::optional<std::string> NetEngineWrapper::getLogonData() {
    auto b = channel->getLogonData();
    if (!b) return std::nullopt;
    return BinUtils::fromBytes(*b);
}

std::optional<std::string> NetEngineWrapper::getLogonResponse() {
    auto b = channel->getLogonResponse();
    if (!b) return std::nullopt;
    return BinUtils::fromBytes(*b);
}

std::string NetEngineWrapper::getHost() { return channel->getHost(); }
int32_t NetEngineWrapper::getPort() { return channel->getPort(); }

void NetEngineWrapper::shutdown() {
    auto& s = started();
    std::lock_guard lock(s.locks);
    // Walks by index, and copies the pointer below, because a nested start on this thread may add
    // to the vector and invalidate iterators. The list is not emptied, so stopped engines stay
    // alive.
    for (size_t i = 0; i < s.engines.size(); ++i) {
        auto e = s.engines[i];
        e->channel->stop();
        UnityThreadRunner::Forget(e.get());
    }
}

int64_t NetEngineWrapper::getSystemTime() { return BinUtils::UnixTimeNow(); }

}  // namespace netengine
