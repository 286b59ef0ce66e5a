/*
 * Resends requests that got no answer in time and fails them once their tries run out, on a thread
 * of its own. An added index joins the current bucket; at a tick, run puts that bucket at the back
 * of the wheel and passes the ones that have waited long enough to expire. The lists share
 * callbacks->lock with the request tables, and that lock has to be re-entrant because
 * ChannelMainWorker::send calls add while holding it. A timer starts once and cannot be started
 * again after stop.
 */
#include "netengine/CallbackTimer.h"

#include <algorithm>
#include <chrono>

#include "netengine/ChannelMainWorker.h"
#include "netengine/IChannel.h"
#include "netengine/LogUtils.h"

namespace netengine {

std::atomic<int> CallbackTimer::MAX_WAIT_SECOND{3};
std::atomic<int> CallbackTimer::TICK_MSEC{1000};
std::atomic<int> CallbackTimer::liveTimers_{0};

namespace {
ILogger& logger() { return ClassLogger<CallbackTimer>(); }
}  // namespace

CallbackTimer::CallbackTimer(std::shared_ptr<RequestTables> callbacks, int timeout, std::weak_ptr<IChannel> channel,
                             std::weak_ptr<ChannelMainWorker> mainWorker)
    : CallbackTimer(std::move(callbacks), std::move(channel), std::move(mainWorker)) {
    MAX_WAIT_SECOND.store(timeout);
}

CallbackTimer::CallbackTimer(std::shared_ptr<RequestTables> callbacks, std::weak_ptr<IChannel> channel,
                             std::weak_ptr<ChannelMainWorker> mainWorker)
    : callbacks(std::move(callbacks)), channel(std::move(channel)), mainWorker(std::move(mainWorker)) {}

CallbackTimer::~CallbackTimer() {
    bStop.store(true);
    sleepCv_.notify_all();
    if (worker.joinable()) {
        if (worker.get_id() == std::this_thread::get_id()) worker.detach();
        else worker.join();
    }
}

void CallbackTimer::start() {
    std::lock_guard lock(callbacks->lock);
    if (started_) return;
    started_ = true;
    // The thread owns a reference to the timer, so the destructor cannot run while run() is still
    // using the members.
    auto self = shared_from_this();
    liveTimers_.fetch_add(1);
    worker = std::thread([self]() mutable {
        self->run();
        {
            // start holds this lock while it assigns worker, so a thread that ends at once waits
            // here instead of detaching a handle that is not set yet.
            std::lock_guard l(self->callbacks->lock);
            self->worker.detach();
        }
        liveTimers_.fetch_sub(1);
        self.reset();
    });
}

void CallbackTimer::stop() {
    {
        // Setting the flag under sleepLock_ keeps it from falling between sleepTick's test and its
        // wait, where the notification would be lost.
        std::lock_guard lock(sleepLock_);
        bStop.store(true);
    }
    sleepCv_.notify_all();
}

void CallbackTimer::add(int64_t uuid) {
    std::lock_guard lock(callbacks->lock);
    list.push_front(uuid);
}

void CallbackTimer::add(int64_t uuid, int timeout) {
    std::lock_guard lock(callbacks->lock);
    int maxWait = MAX_WAIT_SECOND.load();
    // With a time-out of 5 and a wheel of 3 the index is parked with a count of 2: two ticks bring
    // it to 0, and the third moves it to the current bucket.
    if (timeout > maxWait) pendingList.emplace_back(uuid, timeout - maxWait);
    else list.push_front(uuid);
}

void CallbackTimer::clear() {
    std::lock_guard lock(callbacks->lock);
    list.clear();
    lists.clear();
}

void CallbackTimer::pauseWorker() {
    pause.store(true);
    wakeUp.Reset();
}

void CallbackTimer::resumeWorker() {
    pause.store(false);
    wakeUp.Set();
}

bool CallbackTimer::sleepTick() {
    std::unique_lock lock(sleepLock_);
    sleepCv_.wait_for(lock, std::chrono::milliseconds(TICK_MSEC.load()), [this] { return bStop.load(); });
    return !bStop.load();
}

void CallbackTimer::run() {
    while (!bStop.load()) {
        if (!sleepTick()) {
            logger().info("stopped!");
            return;
        }
        {
            std::lock_guard lock(callbacks->lock);
            lists.push_back(std::move(list));
            list = {};
            // A negative time-out would run this loop past the last bucket, and the value is every
            // channel's: whatever one channel was given, the wheel waits at least one second.
            int wait = MAX_WAIT_SECOND.load();
            if (wait < 0 && !loggedNullList_) {
                logger().info("null task list");
                loggedNullList_ = true;
            }
            wait = std::max(wait, 1);
            // With a wait of 3, a bucket pushed at tick 10 expires at tick 13. If the shared wait
            // drops from 5 to 2, six buckets are cut to two within one tick.
            while (static_cast<int>(lists.size()) > wait) {
                bool goOn = expire(lists.front());
                lists.pop_front();
                if (!goOn || bStop.load()) {
                    logger().info("stopped!");
                    return;
                }
            }
            for (auto it = pendingList.begin(); it != pendingList.end();) {
                if (it->leftCnt > 0) {
                    --it->leftCnt;
                    ++it;
                } else {
                    if (it->callbackID != 0) list.push_front(it->callbackID);
                    it = pendingList.erase(it);
                }
            }
        }
        if (pause.load()) {
            logger().info("Need pause and waiting...");
            wakeUp.WaitOne([this] { return bStop.load(); });
            logger().info("Get lock and continue to work.");
        }
    }
}

bool CallbackTimer::expire(std::list<int64_t>& bucket) {
    auto& tables = *callbacks;
    while (!bucket.empty()) {
        auto index = static_cast<int32_t>(bucket.front());
        bucket.pop_front();
        auto rec = tables.channelMessages.find(index);
        if (rec == tables.channelMessages.end()) continue;
        auto record = rec->second;
        if (record->reconnectedTimes < ChannelMessage::CHANNEL_MESSAGE_RESEND_MAXTIMES) {
            // run has emptied list by now, so the index starts a fresh round in the next bucket.
            // resend raises the count itself; without a worker it is raised here, so the request
            // still runs out of tries.
            list.push_front(index);
            if (auto w = mainWorker.lock()) w->resend(*record);
            else record->reconnectedTimes++;
            continue;
        }
        auto cb = tables.reqCallbacks.find(index);
        if (cb != tables.reqCallbacks.end() && cb->second) {
            OnResponse callback = cb->second;
            // Both entries go before the callback runs, so stopAfterFailedRequest cannot report
            // this request a second time.
            tables.reqCallbacks.erase(cb);
            tables.channelMessages.erase(index);
            CallLogged(logger(), "exception {0}", callback, false, std::nullopt, index);
            if (auto w = mainWorker.lock()) w->stopAfterFailedRequest();
            else if (auto c = channel.lock()) c->stop();
            bStop.store(true);
            return false;
        }
        // A request without a callback, such as a cancelled one, is dropped quietly and the
        // channel goes on.
        tables.channelMessages.erase(index);
    }
    return true;
}

}  // namespace netengine
