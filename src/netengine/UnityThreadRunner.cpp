/*
 * Brings work from other threads onto the main thread. `Run` queues an action on the current
 * instance, and each `Update` runs the queued batch and then drains the registered producers. The
 * current instance is a file-level pointer guarded by `InstanceLock`, and the main thread is known
 * by an id recorded in `InitilizeInstance` or `Awake`.
 */
#include "netengine/UnityThreadRunner.h"

#include <algorithm>
#include <stdexcept>

#include "engine/Debug.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Object.h"
#include "netengine/LogUtils.h"
#include "netengine/NetEngineWrapper.h"

namespace netengine {

namespace {

ILogger& logger() { return ClassLogger<UnityThreadRunner>(); }

// Worker threads reach the instance through Run while the main thread may destroy it.
std::mutex& InstanceLock() {
    // Never freed, so the lock stays usable by late threads and destructors while other statics
    // are torn down at exit.
    static auto* m = new std::mutex();
    return *m;
}
UnityThreadRunner* _instance = nullptr;
// A default id matches no running thread, so `Run` turns nobody away until the main thread has
// been recorded.
std::atomic<std::thread::id> _unityThreadID{};

// Stops exceptions here, so one failing action does not keep the rest of the frame's work from
// running.
void RunGuarded(const Action& action) {
    try {
        action();
    } catch (const std::exception& e) {
        logger().error("ignore exception while handle task:{0}", e.what());
    } catch (...) {
        logger().error("ignore exception while handle task:{0}", "unknown error");
    }
}

}  // namespace

void UnityThreadRunner::RecordMainThread() { _unityThreadID.store(std::this_thread::get_id()); }

UnityThreadRunner::~UnityThreadRunner() {
    std::lock_guard lock(InstanceLock());
    // A spare copy that dies must not unhook the living instance, hence the comparison.
    if (_instance == this) _instance = nullptr;
}

UnityThreadRunner* UnityThreadRunner::Instance() {
    {
        std::lock_guard lock(InstanceLock());
        if (_instance && engine::Object::Alive(_instance)) return _instance;
    }
    // The lock is released for the search and the creation: `Awake` takes the same non-recursive
    // lock, so holding it while a component is added could deadlock.
    UnityThreadRunner* found = nullptr;
    if (auto* eng = engine::Engine::Current()) {
        for (auto& go : eng->Objects()) {
            if (!engine::Object::Alive(go.get())) continue;
            if (auto* r = go->GetComponent<UnityThreadRunner>()) {
                found = r;
                break;
            }
        }
    }
    if (!found) found = engine::GameObject::Create("UnityThreadRunner")->AddComponent<UnityThreadRunner>();
    std::lock_guard lock(InstanceLock());
    _instance = found;
    return found;
}

void UnityThreadRunner::InitilizeInstance() {
    Instance();
    RecordMainThread();
}

void UnityThreadRunner::Awake() {
    RecordMainThread();
    {
        std::lock_guard lock(InstanceLock());
        // A second copy does not displace a living instance.
        if (!_instance || !engine::Object::Alive(_instance)) _instance = this;
    }
    engine::Object::DontDestroyOnLoad(gameObject());
}

void UnityThreadRunner::registTaskProductor(TaskProductor* productor) {
    if (!productor) return;
    std::lock_guard lock(productorsLock_);
    // Listing a producer twice would drain it twice per frame. The list does not own its entries,
    // so a producer has to be unregistered before it dies.
    if (std::find(taskProductors.begin(), taskProductors.end(), productor) != taskProductors.end()) {
        logger().error("ignore duplicate task productor:{0}", fmt::ptr(productor));
        return;
    }
    taskProductors.push_back(productor);
}

void UnityThreadRunner::unregistTaskProductor(TaskProductor* productor) {
    std::lock_guard lock(productorsLock_);
    taskProductors.erase(std::remove(taskProductors.begin(), taskProductors.end(), productor), taskProductors.end());
}

void UnityThreadRunner::Forget(TaskProductor* productor) {
    std::lock_guard lock(InstanceLock());
    // Reads the pointer directly because `Instance` could create a runner merely to unregister
    // from it. Holding the lock also makes the runner's destructor wait until this call is done.
    if (_instance) _instance->unregistTaskProductor(productor);
}

void UnityThreadRunner::pauseTask() {
    // `Update` holds this lock for its whole run, so a pause from another thread returns only
    // after the current frame's work. An action may still pause from inside `Update`, as the lock
    // is recursive.
    std::lock_guard lock(lock_);
    logger().info("Pause from getting tasks from productor.");
    pause.store(true);
}

void UnityThreadRunner::resumeTask() {
    std::lock_guard lock(lock_);
    logger().info("Resume from getting tasks from productor.");
    pause.store(false);
}

void UnityThreadRunner::Run(Action action) {
    if (std::this_thread::get_id() == _unityThreadID.load())
        throw std::runtime_error("This api can not be called in unity thread");
    std::lock_guard lock(InstanceLock());
    if (!_instance) throw std::runtime_error("UnityThreadRunner has no instance");
    // Both locks are held for the push: the outer one keeps the instance from being destroyed, the
    // inner one guards its queue.
    std::lock_guard qlock(_instance->queueLock_);
    _instance->_queue.push_back(std::move(action));
}

void UnityThreadRunner::Update() {
    std::lock_guard lock(lock_);
    // While paused, queued actions stay in `_queue` and run after a resume.
    if (pause.load()) return;
    std::deque<Action> actions;
    {
        std::lock_guard qlock(queueLock_);
        // Taking the batch in one swap leaves `Run` free to queue while actions execute; whatever
        // it adds now waits for the next frame.
        actions.swap(_queue);
    }
    for (auto& a : actions) RunGuarded(a);
    getAndRunTask();
}

void UnityThreadRunner::getAndRunTask() {
    std::lock_guard lock(productorsLock_);
    if (taskProductors.empty()) {
        // Logs for counts 0 to 10, which is 11 warnings in the life of this runner, and then stays
        // silent.
        if (errorCnt <= 10) {
            logger().warn("no task productor found!");
            ++errorCnt;
        }
        return;
    }
    // By position: an action may add or remove producers (create an engine, shut them down).
    for (size_t i = 0; i < taskProductors.size();) {
        TaskProductor* p = taskProductors[i];
        bool removed = false;
        for (;;) {
            Action a = p->getTask();
            if (!a) break;
            RunGuarded(a);
            // Tasks not yet fetched stay with their producers until a resume.
            if (pause.load()) {
                logger().info("paused, return from getting task");
                return;
            }
            // Checked before `p` is used again, since the action may have removed it. With [A, B]
            // and i = 0, A removing itself leaves [B]; position 0 is no longer A, so i stays 0 and
            // B is next. If B removes A at i = 1, the list ends and B's remaining tasks wait for
            // the next frame.
            if (i >= taskProductors.size() || taskProductors[i] != p) {
                removed = true;
                break;
            }
        }
        if (!removed) ++i;
    }
}

void UnityThreadRunner::OnDestroy() {
    {
        std::lock_guard lock(InstanceLock());
        // Cleared first, so a later `Run` throws and does not queue for a runner that is going
        // away. The lock is released before the shutdown because dying producers take it in
        // `Forget`.
        if (_instance == this) _instance = nullptr;
    }
    // Keeps a repeated call on the same runner from shutting the engines down again.
    if (shutDown_) return;
    shutDown_ = true;
    engine::Debug::LogError("prepare to shutdown all engines.");
    NetEngineWrapper::shutdown();
}

}  // namespace netengine
