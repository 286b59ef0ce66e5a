/*
 * Passes items between threads through two locked queues. In BlockingQueue producers and consumers
 * wait on one condition variable and are woken only when the queue stops being empty or stops
 * being full, since nobody can be waiting for the changes in between. Close() ends the waits of
 * Offer and TryDequeue, which then report false. TaskQueue only locks and returns at once.
 */
#pragma once
// Bounded FIFO between threads. Waits end with InterruptedError when the waiting engine thread
// is stopped.
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <vector>

#include "netengine/EngineThread.h"

namespace netengine {

template <class T>
class BlockingQueue {
public:
    explicit BlockingQueue(int32_t maxSize) : maxSize(maxSize) {}

    void Enqueue(T item) {
        std::unique_lock lock(mutex_);
        Wait(lock, [this] { return static_cast<int32_t>(queue.size()) < maxSize; });
        queue.push_back(std::move(item));
        // Both kinds of waiter share cv_, so notify_all is needed: a single wake-up could reach
        // the wrong kind.
        if (queue.size() == 1) cv_.notify_all();
    }

    // Enqueue that gives up after `timeout` or once the queue is closed; never blocks for 0.
    bool Offer(T item, std::chrono::milliseconds timeout) {
        std::unique_lock lock(mutex_);
        auto room = [this] { return closing || static_cast<int32_t>(queue.size()) < maxSize; };
        if (!room()) {
            if (timeout.count() <= 0) return false;
            // A stop request also ends this wait; the result is then false, not an
            // InterruptedError.
            if (!cv_.wait_for(lock, CurrentStopToken(), timeout, room)) return false;
        }
        if (closing) return false;
        queue.push_back(std::move(item));
        if (queue.size() == 1) cv_.notify_all();
        return true;
    }

    T Dequeue() {
        std::unique_lock lock(mutex_);
        Wait(lock, [this] { return !queue.empty(); });
        return TakeFront();
    }

    bool TryDequeue(T& value) {
        std::unique_lock lock(mutex_);
        // Items queued before Close() are still handed out; false comes only once the closed queue
        // is empty.
        Wait(lock, [this] { return !queue.empty() || closing; });
        if (queue.empty()) return false;
        value = TakeFront();
        return true;
    }

    // Takes up to `max` more items without waiting.
    size_t TakeAvailable(std::vector<T>& out, size_t max) {
        std::lock_guard lock(mutex_);
        size_t n = 0;
        // Remembered before the loop, so that one wake-up after it serves the whole batch.
        bool wasFull = static_cast<int32_t>(queue.size()) == maxSize;
        while (n < max && !queue.empty()) {
            out.push_back(std::move(queue.front()));
            queue.pop_front();
            ++n;
        }
        if (wasFull && n) cv_.notify_all();
        return n;
    }

    // Returns a copy and leaves the item in place, so T must be copyable and another consumer may
    // take the same item.
    T Peek() {
        std::unique_lock lock(mutex_);
        Wait(lock, [this] { return !queue.empty(); });
        return queue.front();
    }

    T Remove() {
        std::lock_guard lock(mutex_);
        if (queue.empty()) throw std::out_of_range("BlockingQueue.Remove: the queue is empty");
        return TakeFront();
    }

    void Close() {
        std::lock_guard lock(mutex_);
        closing = true;
        cv_.notify_all();
    }

    void clear() {
        std::lock_guard lock(mutex_);
        queue.clear();
    }

    int32_t size() const {
        std::lock_guard lock(mutex_);
        return static_cast<int32_t>(queue.size());
    }

private:
    // The wait returns on a stop request even if the condition does not hold, hence the second
    // check. If it does hold, the operation goes ahead despite the stop.
    template <class P> void Wait(std::unique_lock<std::mutex>& lock, P pred) {
        auto token = CurrentStopToken();
        cv_.wait(lock, token, pred);
        if (!pred()) throw InterruptedError();
    }

    // The caller must hold mutex_ and have made sure the queue is not empty.
    T TakeFront() {
        bool wasFull = static_cast<int32_t>(queue.size()) == maxSize;
        T item = std::move(queue.front());
        queue.pop_front();
        if (wasFull) cv_.notify_all();
        return item;
    }

    std::deque<T> queue;
    int32_t maxSize;
    bool closing = false;
    mutable std::mutex mutex_;
    // The _any variant is needed for waits that take a stop token.
    std::condition_variable_any cv_;
};

// A locked FIFO without a bound or waits.
template <class T>
class TaskQueue {
public:
    void put(T task) {
        std::lock_guard lock(lock_);
        _queue.push_back(std::move(task));
    }
    std::optional<T> get() {
        std::lock_guard lock(lock_);
        if (_queue.empty()) return std::nullopt;
        T t = std::move(_queue.front());
        _queue.pop_front();
        return t;
    }
    // Swapping keeps the lock short however many tasks there are.
    std::deque<T> getAll() {
        std::lock_guard lock(lock_);
        std::deque<T> all;
        all.swap(_queue);
        return all;
    }
    int32_t size() const {
        std::lock_guard lock(lock_);
        return static_cast<int32_t>(_queue.size());
    }
    void clear() {
        std::lock_guard lock(lock_);
        _queue.clear();
    }

private:
    std::deque<T> _queue;
    mutable std::mutex lock_;
};

}  // namespace netengine
