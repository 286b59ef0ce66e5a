#pragma once
// The request timer: a wheel of one-second buckets. A request index is resent after each
// time-out, three times, and on its fourth expiry its callback fails and the channel stops.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <list>
#include <memory>
#include <mutex>
#include <thread>

#include "netengine/ChannelMessage.h"
#include "netengine/Event.h"

namespace netengine {

class IChannel;
class ChannelMainWorker;

class CallbackTimer : public std::enable_shared_from_this<CallbackTimer> {
public:
    // The time-out in whole seconds for every channel of the process: the last timer built sets it.
    static std::atomic<int> MAX_WAIT_SECOND;
    // Length of one tick in milliseconds; 1000 in the game, shortened by tests.
    static std::atomic<int> TICK_MSEC;

    CallbackTimer(std::shared_ptr<RequestTables> callbacks, int timeout, std::weak_ptr<IChannel> channel,
                  std::weak_ptr<ChannelMainWorker> mainWorker);
    CallbackTimer(std::shared_ptr<RequestTables> callbacks, std::weak_ptr<IChannel> channel,
                  std::weak_ptr<ChannelMainWorker> mainWorker);
    ~CallbackTimer();

    // Timer threads currently running, process-wide (lets tests prove none leak).
    static int LiveTimers() { return liveTimers_.load(); }

    void start();
    void stop();
    void add(int64_t uuid);
    void add(int64_t uuid, int timeout);
    void clear();
    void pauseWorker();
    void resumeWorker();

    void setMainWorker(std::weak_ptr<ChannelMainWorker> w) { mainWorker = std::move(w); }
    void setChannel(std::weak_ptr<IChannel> c) { channel = std::move(c); }

private:
    void run();
    // Returns false when the timer was stopped meanwhile.
    bool expire(std::list<int64_t>& bucket);
    bool sleepTick();

    std::thread worker;
    std::list<int64_t> list;
    std::deque<std::list<int64_t>> lists;
    std::list<PendingCallback> pendingList;
    std::shared_ptr<RequestTables> callbacks;
    std::atomic<bool> bStop{false};
    std::weak_ptr<IChannel> channel;
    std::weak_ptr<ChannelMainWorker> mainWorker;
    std::atomic<bool> pause{false};
    ManualResetEvent wakeUp{true};

    std::mutex sleepLock_;
    std::condition_variable sleepCv_;
    bool started_ = false;
    bool loggedNullList_ = false;  // timer thread only
    static std::atomic<int> liveTimers_;
};

}  // namespace netengine
