#pragma once
// The main-thread pump: once per frame, before every other component, it runs the actions that
// worker threads queued with Run and drains every registered task producer.
#include <atomic>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/Component.h"
#include "netengine/Callbacks.h"

namespace netengine {

// A source of main-thread work; getTask gives the next action, or an empty one when there is none.
class TaskProductor {
public:
    virtual ~TaskProductor() = default;
    virtual Action getTask() = 0;
};

struct UITask {
    Action action;
    int32_t msgIdx = 0;  // index of the response the action delivers; 0 for every other task
};

class UnityThreadRunner final : public engine::MonoBehaviour {
public:

    ~UnityThreadRunner() override;

    // The instance; else the first one in the loaded scenes; else a new object "UnityThreadRunner".
    static UnityThreadRunner* Instance();
    // Called once after the first scene has loaded, on the main thread.
    static void InitilizeInstance();

    void registTaskProductor(TaskProductor* productor);
    void unregistTaskProductor(TaskProductor* productor);
    void pauseTask();
    void resumeTask();
    bool isPaused() const { return pause.load(); }
    // Queues one action for the next frame; only from a thread other than the main thread.
    static void Run(Action action);

    // Unregisters `productor` from the current instance, if any (producers call it as they die).
    static void Forget(TaskProductor* productor);

    int ExecutionOrder() const override { return -300; }

    template <class V> static void Describe(V& v) {
        v.template Base<engine::MonoBehaviour>();
        v.Method("registTaskProductor", &UnityThreadRunner::registTaskProductor);
        v.Method("unregistTaskProductor", &UnityThreadRunner::unregistTaskProductor);
        v.Method("pauseTask", &UnityThreadRunner::pauseTask);
        v.Method("resumeTask", &UnityThreadRunner::resumeTask);
        v.StaticMethod("Run", &UnityThreadRunner::Run);
        v.StaticProperty("Instance", &UnityThreadRunner::Instance, nullptr);
    }

protected:
    void Awake() override;
    void Update() override;
    void OnDestroy() override;

private:
    void getAndRunTask();
    static void RecordMainThread();

    std::recursive_mutex lock_;
    std::mutex queueLock_;
    std::deque<Action> _queue;
    std::atomic<bool> pause{false};
    std::recursive_mutex productorsLock_;
    std::vector<TaskProductor*> taskProductors;
    int32_t errorCnt = 0;
    bool shutDown_ = false;
};

}  // namespace netengine
