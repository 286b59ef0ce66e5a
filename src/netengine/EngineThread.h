#pragma once
// Base of the engine's background threads (channel worker, writer, HTTP worker).
//
// A running thread keeps its own object alive, so dropping the last outside reference while it
// runs is safe; `stop` never waits for the thread, since it is called with network locks held.
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <stop_token>
#include <thread>

namespace netengine {

// Raised inside a stopped thread when a pause or a queue wait is cut short.
class InterruptedError : public std::runtime_error {
public:
    InterruptedError() : std::runtime_error("Thread was interrupted from a waiting state.") {}
};

// The stop token of the engine thread running the caller; a never-stopping token elsewhere.
std::stop_token CurrentStopToken();

class EngineThread : public std::enable_shared_from_this<EngineThread> {
public:
    EngineThread() = default;
    virtual ~EngineThread();
    EngineThread(const EngineThread&) = delete;
    EngineThread& operator=(const EngineThread&) = delete;

    // Every caller passes true: the threads never keep the process alive on their own.
    void start(bool daemon = true);
    virtual void stop();
    // Waits for the thread to end; returns at once on the thread itself.
    void jion();
    bool isStopped() const { return bStop.load(); }
    bool hasEnded() const { return ended_.load(); }

    // Engine threads currently inside their body, process-wide (lets tests prove none leak).
    static int LiveThreads() { return liveThreads_.load(); }

protected:
    virtual void run() = 0;
    // Sleeps; a stop ends the sleep early.
    void pause(int delayMSec);

    std::atomic<bool> bStop{false};

private:
    void threadMain();

    std::mutex lock_;
    std::condition_variable_any cv_;
    std::thread _thread;
    std::stop_source stopSource_;
    bool started_ = false;
    std::atomic<bool> ended_{false};
    static std::atomic<int> liveThreads_;
};

}  // namespace netengine
