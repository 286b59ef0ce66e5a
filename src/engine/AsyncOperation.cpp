/*
 * Ends an operation once, by success or failure, and then calls its handlers: Complete and Fail
 * both go through Finish, and whichever comes second does nothing.
 */
#include "engine/AsyncOperation.h"

#include "engine/Debug.h"

namespace engine {

void AsyncOperation::OnCompleted(std::function<void(AsyncOperation&)> handler) {
    if (!handler) return;
    if (done_) {
        handler(*this);
        return;
    }
    completed_.push_back(std::move(handler));
}

void AsyncOperation::Complete() {
    if (done_) return;
    progress_ = 1.0f;
    Finish();
}

void AsyncOperation::Fail(std::string error) {
    if (done_) return;
    error_ = error.empty() ? std::string("failed") : std::move(error);
    Finish();
}

void AsyncOperation::Finish() {
    done_ = true;
    // A handler may drop the last outside reference, so this one keeps the operation alive until
    // the loop ends. It requires the operation to be owned by a shared_ptr.
    auto keep = shared_from_this();
    // Since done_ is already set, a handler that calls OnCompleted runs the new one at once and
    // leaves this list alone.
    auto handlers = std::move(completed_);
    completed_.clear();
    for (auto& h : handlers) {
        try {
            h(*this);
        } catch (const std::exception& e) {
            Debug::LogError(std::string("AsyncOperation completed handler: ") + e.what());
        }
    }
}

bool FunctionOperation::Tick() { return step_(*this); }

}  // namespace engine
