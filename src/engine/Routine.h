#pragma once
// Frame-stepped routines as C++20 coroutines.
//
//     Routine Blink(Foo* self) {
//         co_await WaitForSeconds{0.5f};
//         co_await NextFrame{};
//     }
//     self->StartCoroutine(Blink(self));
//
// A routine is owned by the behaviour that started it and ends with it; its first step runs
// inside StartCoroutine. A routine body must not outlive what it captures by reference: pass
// the behaviour pointer, which stays valid for as long as the routine can run.
#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <utility>

namespace engine {

class MonoBehaviour;
class AsyncOperation;
class Coroutine;

// A keep-waiting object: the routine waits while keepWaiting() is true.
class CustomYieldInstruction {
public:
    virtual ~CustomYieldInstruction() = default;
    virtual bool keepWaiting() = 0;
};

class Routine {
public:
    struct promise_type {
        std::function<bool()> ready;  // empty: ready at the next step of its phase
        bool endOfFrame = false;
        std::exception_ptr error;
        MonoBehaviour* owner = nullptr;
        Coroutine* self = nullptr;

        Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() noexcept {}
        void unhandled_exception() noexcept { error = std::current_exception(); }
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : handle_(h) {}
    Routine(Routine&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            if (handle_) handle_.destroy();
            handle_ = std::exchange(o.handle_, {});
        }
        return *this;
    }
    ~Routine() {
        if (handle_) handle_.destroy();
    }
    Handle Release() { return std::exchange(handle_, {}); }
    bool Valid() const { return bool(handle_); }

    struct Awaiter;
    // Awaiting a routine runs it nested under the awaiting one, with the same owner.
    Awaiter operator co_await() &&;

private:
    Handle handle_;
};

struct Routine::Awaiter {
    Routine routine;
    std::shared_ptr<Coroutine> child;
    bool await_ready();
    bool await_suspend(Handle parent);
    void await_resume() const noexcept {}
};
inline Routine::Awaiter Routine::operator co_await() && { return Awaiter{std::move(*this), nullptr}; }

// One running routine. Stays alive while its owner keeps it or something awaits it.
class Coroutine : public std::enable_shared_from_this<Coroutine> {
public:
    Coroutine(MonoBehaviour* owner, Routine::Handle handle);
    ~Coroutine();
    Coroutine(const Coroutine&) = delete;
    Coroutine& operator=(const Coroutine&) = delete;

    bool IsDone() const { return done_; }
    MonoBehaviour* Owner() const { return owner_; }
    // Resumes when its wait is over and belongs to this phase. Returns false once done.
    bool Step(bool endOfFramePhase);
    void Stop();
    // Runs the first step (the part before the first wait).
    void Begin();

private:
    void Resume();
    MonoBehaviour* owner_;
    Routine::Handle handle_;
    std::weak_ptr<Coroutine> waiter_;  // a routine awaiting this one goes on as soon as it ends
    friend struct Routine::Awaiter;
    bool done_ = false;
    bool running_ = false;
    bool stopRequested_ = false;
};

struct WaitBase {
    bool await_ready() const noexcept { return false; }
    void await_resume() const noexcept {}
};

struct NextFrame : WaitBase {
    void await_suspend(Routine::Handle h);
};

// Scaled seconds: never over while the time scale is 0.
struct WaitForSeconds : WaitBase {
    float seconds;
    explicit WaitForSeconds(float s) : seconds(s) {}
    void await_suspend(Routine::Handle h);
};

// Unscaled seconds, read from the clock at every check.
struct WaitForSecondsRealtime : WaitBase {
    float seconds;
    explicit WaitForSecondsRealtime(float s) : seconds(s) {}
    void await_suspend(Routine::Handle h);
};

// After the render phase of this frame (or the next, when awaited at the end of a frame).
struct WaitForEndOfFrame : WaitBase {
    void await_suspend(Routine::Handle h);
};

struct WaitUntil : WaitBase {
    std::function<bool()> predicate;
    explicit WaitUntil(std::function<bool()> p) : predicate(std::move(p)) {}
    bool await_ready() const { return predicate(); }
    void await_suspend(Routine::Handle h);
};

struct WaitWhile : WaitBase {
    std::function<bool()> predicate;
    explicit WaitWhile(std::function<bool()> p) : predicate(std::move(p)) {}
    bool await_ready() const { return !predicate(); }
    void await_suspend(Routine::Handle h);
};

struct WaitCustom : WaitBase {
    std::shared_ptr<CustomYieldInstruction> instruction;
    explicit WaitCustom(std::shared_ptr<CustomYieldInstruction> i) : instruction(std::move(i)) {}
    bool await_ready() const { return !instruction || !instruction->keepWaiting(); }
    void await_suspend(Routine::Handle h);
};

struct WaitOperation : WaitBase {
    std::shared_ptr<AsyncOperation> operation;
    explicit WaitOperation(std::shared_ptr<AsyncOperation> op) : operation(std::move(op)) {}
    bool await_ready() const;
    void await_suspend(Routine::Handle h);
};

// Waits for a routine started elsewhere.
struct WaitCoroutine : WaitBase {
    std::shared_ptr<Coroutine> coroutine;
    explicit WaitCoroutine(Coroutine* c) : coroutine(c ? c->shared_from_this() : nullptr) {}
    bool await_ready() const { return !coroutine || coroutine->IsDone(); }
    void await_suspend(Routine::Handle h);
};

inline WaitOperation operator co_await(const std::shared_ptr<AsyncOperation>& op) { return WaitOperation(op); }

}  // namespace engine
