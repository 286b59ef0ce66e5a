#pragma once
// An operation that finishes over later frames: progress 0..1, done flag, completion handlers.
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class AsyncOperation : public std::enable_shared_from_this<AsyncOperation> {
public:
    virtual ~AsyncOperation() = default;

    bool isDone() const { return done_; }
    float progress() const { return progress_; }
    int priority = 0;
    bool allowSceneActivation = true;

    // Runs at once when already done, else once on completion.
    void OnCompleted(std::function<void(AsyncOperation&)> handler);

    // Advanced by the engine once per frame while tracked; returns true when done.
    virtual bool Tick() { return done_; }

    void SetProgress(float p) { progress_ = p; }
    // Marks the operation done and calls the completion handlers; each runs even if one throws.
    void Complete();
    // Done without its result: progress stays where it was and error() says why.
    void Fail(std::string error);
    // Empty unless the operation failed.
    const std::string& error() const { return error_; }

    template <class V> static void Describe(V& v) {
        v.Property("isDone", &AsyncOperation::isDone, nullptr);
        v.Property("progress", &AsyncOperation::progress, nullptr);
        v.Field("priority", &AsyncOperation::priority);
        v.Field("allowSceneActivation", &AsyncOperation::allowSceneActivation);
    }

private:
    void Finish();
    bool done_ = false;
    float progress_ = 0;
    std::string error_;
    std::vector<std::function<void(AsyncOperation&)>> completed_;
};

// Done when a predicate holds, checked once per frame.
class FunctionOperation : public AsyncOperation {
public:
    explicit FunctionOperation(std::function<bool(FunctionOperation&)> step) : step_(std::move(step)) {}
    bool Tick() override;

private:
    std::function<bool(FunctionOperation&)> step_;
};

}  // namespace engine
