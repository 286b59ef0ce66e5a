/*
 * Drives coroutines one step at a time. An awaited object stores a condition and a phase in the
 * promise; Step checks both and, once they hold, calls Resume, which clears them and runs the body
 * to its next wait. A nested routine becomes a separate Coroutine linked to its parent through
 * waiter_, so the parent goes on in the same step in which the child ends. Stop destroys the
 * frame, at once or after the body suspends.
 */
#include "engine/Routine.h"

#include "engine/AsyncOperation.h"
#include "engine/Component.h"
#include "engine/Debug.h"
#include "engine/Engine.h"
#include "engine/Time.h"

namespace engine {
namespace {
int FrameNow() { return Engine::Current() ? Engine::Current()->frameCount : 0; }
bool inEndOfFrame = false;  // set while the end-of-frame routine phase runs
}

// Takes over the handle. The promise needs its owner and self before the first resume, since
// awaiting a nested routine reads them.
Coroutine::Coroutine(MonoBehaviour* owner, Routine::Handle handle) : owner_(owner), handle_(handle) {
    handle_.promise().owner = owner;
    handle_.promise().self = this;
}

Coroutine::~Coroutine() {
    if (handle_) handle_.destroy();
}

void Coroutine::Begin() { Resume(); }

void Coroutine::Resume() {
    if (done_ || !handle_) return;
    // The body may make its owner drop this routine; the extra reference keeps the object alive
    // until Resume returns. It requires the object to be held by a shared_ptr.
    auto keep = shared_from_this();
    auto& p = handle_.promise();
    // Cleared before resuming, because the next await fills them in during resume().
    p.ready = nullptr;
    p.endOfFrame = false;
    // While this is set, Stop only leaves a request, so handle_ is still valid after resume().
    running_ = true;
    handle_.resume();
    running_ = false;
    if (handle_.done()) {
        done_ = true;
        if (p.error) {
            try {
                std::rethrow_exception(p.error);
            } catch (const std::exception& e) {
                Debug::LogError(std::string("Coroutine: ") + e.what());
            } catch (...) {
                Debug::LogError("Coroutine: unknown exception");
            }
        }
    }
    if (stopRequested_) Stop();
    // A child stopped from outside while suspended does not pass here; its parent notices through
    // its ready condition at its next step.
    if (done_)
        if (auto w = waiter_.lock()) {
            waiter_.reset();
            w->Resume();
        }
}

bool Coroutine::Step(bool endOfFramePhase) {
    if (done_) return false;
    auto& p = handle_.promise();
    // A wait for the other phase is still alive, hence true.
    if (p.endOfFrame != endOfFramePhase) return true;
    bool ready = true;
    if (p.ready) {
        try {
            ready = p.ready();
        } catch (const std::exception& e) {
            Debug::LogError(std::string("Coroutine wait: ") + e.what());
            Stop();
            return false;
        }
    }
    if (!ready) return true;
    bool was = inEndOfFrame;
    inEndOfFrame = endOfFramePhase;
    Resume();
    inEndOfFrame = was;
    return !done_;
}

void Coroutine::Stop() {
    if (running_) {
        stopRequested_ = true;  // destroying a running frame is undefined; finish after it suspends
        return;
    }
    done_ = true;
    if (handle_) {
        auto h = std::exchange(handle_, {});
        h.destroy();
    }
}

bool Routine::Awaiter::await_ready() { return !routine.Valid(); }

bool Routine::Awaiter::await_suspend(Handle parent) {
    MonoBehaviour* owner = parent.promise().owner;
    if (!owner) return false;
    // The child joins the owner's list, so it is stepped and ended like any other routine.
    Coroutine* raw = owner->StartCoroutine(std::move(routine));
    // StartCoroutine has already run the first step. If the child ended there, returning false
    // lets the parent carry on without suspending.
    if (!raw || raw->IsDone()) return false;
    child = raw->shared_from_this();
    if (Coroutine* self = parent.promise().self) child->waiter_ = self->weak_from_this();
    auto c = child;
    // Keeps Step from resuming the parent while the child is still running.
    parent.promise().ready = [c] { return c->IsDone(); };
    return true;
}

void NextFrame::await_suspend(Routine::Handle h) {
    int f = FrameNow();
    // Awaited in frame 7, this holds through any further step in frame 7 and is over in frame 8.
    h.promise().ready = [f] { return FrameNow() > f; };
}

void WaitForSeconds::await_suspend(Routine::Handle h) {
    // The due time is fixed here: 0.5 seconds from time 2.0 ends at the first step at or after
    // 2.5.
    float due = Time::time() + seconds;
    h.promise().ready = [due] { return Time::time() >= due; };
}

void WaitForSecondsRealtime::await_suspend(Routine::Handle h) {
    double due = Time::realtimeSinceStartupAsDouble() + seconds;
    h.promise().ready = [due] { return Time::realtimeSinceStartupAsDouble() >= due; };
}

void WaitForEndOfFrame::await_suspend(Routine::Handle h) {
    h.promise().endOfFrame = true;
    // Without the frame check, a wait begun in this phase could end again in the same phase.
    if (inEndOfFrame) {
        int f = FrameNow();
        h.promise().ready = [f] { return FrameNow() > f; };
    }
}

void WaitUntil::await_suspend(Routine::Handle h) { h.promise().ready = predicate; }

// The predicate is copied into the condition and negated, as ready means the wait is over.
void WaitWhile::await_suspend(Routine::Handle h) {
    auto p = predicate;
    h.promise().ready = [p] { return !p(); };
}

void WaitCustom::await_suspend(Routine::Handle h) {
    auto i = instruction;
    h.promise().ready = [i] { return !i->keepWaiting(); };
}

// A null operation counts as finished, so await_suspend can use the pointer unchecked.
bool WaitOperation::await_ready() const { return !operation || operation->isDone(); }

void WaitOperation::await_suspend(Routine::Handle h) {
    auto op = operation;
    h.promise().ready = [op] { return op->isDone(); };
}

void WaitCoroutine::await_suspend(Routine::Handle h) {
    auto c = coroutine;
    h.promise().ready = [c] { return c->IsDone(); };
}

}  // namespace engine
