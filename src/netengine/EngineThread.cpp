/*
 * Runs a derived class's body on its own thread, which holds a shared pointer to the object, so
 * the object must be owned by a shared_ptr before start. start works once; threadMain publishes
 * the stop token, calls run and logs what it throws. stop only raises flags and wakes waiters,
 * leaving the body to end by itself. One mutex guards the start flag, the handle and the end flag.
 */
#include "netengine/EngineThread.h"

#include <chrono>

#include "netengine/LogUtils.h"

namespace netengine {

namespace {
thread_local std::stop_token currentToken;
}

std::atomic<int> EngineThread::liveThreads_{0};

std::stop_token CurrentStopToken() { return currentToken; }

EngineThread::~EngineThread() {
    if (_thread.joinable()) {
        // The thread itself dropped the last reference on its way out.
        if (_thread.get_id() == std::this_thread::get_id()) _thread.detach();
        else _thread.join();
    }
}

void EngineThread::start(bool /*daemon*/) {
    auto& logger = ClassLogger<EngineThread>();
    std::lock_guard lock(lock_);
    if (started_) {
        logger.warn("Thread has already been started, ignore");
        return;
    }
    started_ = true;
    // Counted before the thread exists, so the decrement in threadMain cannot come first.
    liveThreads_.fetch_add(1);
    auto self = shared_from_this();
    _thread = std::thread([self]() mutable {
        self->threadMain();
        // Nobody joins an engine thread: the object may outlive it (the started engines are
        // kept for the whole run), so the thread lets go of its handle itself.
        {
            // start holds this lock while it assigns _thread, so a body that ends at once waits
            // here until there is a handle to detach.
            std::lock_guard l(self->lock_);
            self->_thread.detach();
        }
        self.reset();
    });
    logger.debug("Thread has been started!");
}

void EngineThread::threadMain() {
    currentToken = stopSource_.get_token();
    try {
        run();
    } catch (const std::exception& e) {
        ClassLogger<EngineThread>().error("exception: {0}", e.what());
    } catch (...) {
        ClassLogger<EngineThread>().error("exception: {0}", "unknown error");
    }
    currentToken = std::stop_token();
    {
        // Set under the lock, so that jion cannot test the flag and then miss the notification.
        std::lock_guard lock(lock_);
        ended_.store(true);
    }
    cv_.notify_all();
    liveThreads_.fetch_sub(1);
}

void EngineThread::stop() {
    std::lock_guard lock(lock_);
    bStop.store(true);
    stopSource_.request_stop();
    cv_.notify_all();
}

void EngineThread::jion() {
    std::unique_lock lock(lock_);
    if (!started_) {
        ClassLogger<EngineThread>().error("thread not started!");
        return;
    }
    if (_thread.get_id() == std::this_thread::get_id()) return;
    // Waits on the flag, not the handle, since the thread detaches itself.
    cv_.wait(lock, [this] { return ended_.load(); });
}

void EngineThread::pause(int delayMSec) {
    std::unique_lock lock(lock_);
    auto token = stopSource_.get_token();
    // The predicate is always false, so only the timeout or the stop token ends the sleep.
    bool stopped = cv_.wait_for(lock, token, std::chrono::milliseconds(delayMSec), [] { return false; });
    (void)stopped;
    if (token.stop_requested()) ClassLogger<EngineThread>().error("exceptin {0}", InterruptedError().what());
}

}  // namespace netengine
