#pragma once
// The one source of time. The app reads the monotonic clock; tests advance a manual one.
#include <atomic>
#include <chrono>

namespace engine {

class Clock {
public:
    virtual ~Clock() = default;
    // Seconds since the clock's own origin.
    virtual double Now() const = 0;
};

class MonotonicClock final : public Clock {
public:
    MonotonicClock() : origin_(std::chrono::steady_clock::now()) {}
    double Now() const override {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - origin_).count();
    }

private:
    std::chrono::steady_clock::time_point origin_;
};

class ManualClock final : public Clock {
public:
    double Now() const override { return now_.load(); }
    void Advance(double seconds) { now_.store(now_.load() + seconds); }
    void Set(double seconds) { now_.store(seconds); }

private:
    std::atomic<double> now_{0.0};
};

}  // namespace engine
