/*
 * A flag that stays set until Reset, with waits that the caller's own predicate can also end.
 */
#pragma once
// A manual-reset event.
#include <condition_variable>
#include <mutex>

namespace netengine {

class ManualResetEvent {
public:
    explicit ManualResetEvent(bool initiallySet) : set_(initiallySet) {}
    void Set() {
        std::lock_guard lock(m_);
        set_ = true;
        cv_.notify_all();
    }
    void Reset() {
        std::lock_guard lock(m_);
        set_ = false;
    }
    // Asks abort again at least every 100 ms, as its change notifies nobody. It runs under the
    // lock, so it must not call Set or Reset.
    template <class Pred> void WaitOne(Pred abort) {
        std::unique_lock lock(m_);
        while (!set_ && !abort()) cv_.wait_for(lock, std::chrono::milliseconds(100));
    }

private:
    std::mutex m_;
    std::condition_variable cv_;
    bool set_;
};

}  // namespace netengine
