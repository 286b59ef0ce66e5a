#pragma once
// The frame loop and the registry of every live engine object.
//
// One frame: input and time; messages posted since the last frame; Start for new behaviours; Update (per-type execution order, then
// creation order); routine steps; LateUpdate; render hooks; end-of-frame routine steps;
// deferred destroys. An exception from one callback or routine step is logged and the frame
// goes on.
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/Clock.h"

namespace engine {

class Object;
class GameObject;
class Behaviour;
class MonoBehaviour;
class Coroutine;
class AsyncOperation;

struct AppInfo {
    std::string appFolder;        // holds Resources/, StreamingAssets/, Scenes/
    std::string persistentDataPath;
    std::string productName = "vqhost";
    std::string identifier = "com.larkvane.vq";
    std::string version = "1.0.0";
    std::string platform = "Android";
    std::string systemLanguage = "English";
    int targetFrameRate = 30;
    int screenWidth = 1920;
    int screenHeight = 1080;
    // Device facts; empty names are filled from the machine (SystemInfo).
    std::string deviceName;
    std::string deviceModel;
    std::string absoluteURL;          // the URL the app was launched with, if any
    int internetReachability = 2;     // a NetworkReachability value
};

class Engine {
public:
    explicit Engine(AppInfo info = {}, std::shared_ptr<Clock> clock = nullptr);
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // The engine of this process; throws when none exists.
    static Engine& Get();
    // Inline: components read the clock through it every frame.
    static Engine* Current() { return current_; }

    void Step();
    // Delivers OnApplicationQuit to every behaviour, then the quit hooks.
    void Quit();
    void Pause(bool paused);

    const AppInfo& Info() const { return info_; }
    AppInfo& MutableInfo() { return info_; }
    Clock& GetClock() const { return *clock_; }

    bool QuitRequested() const { return quitRequested_; }
    void RequestQuit() { quitRequested_ = true; }
    bool IsQuitting() const { return quitting_; }

    // Called after OnApplicationQuit, in the order added (settings save, thread shutdown).
    void AddQuitHook(std::function<void()> hook) { quitHooks_.push_back(std::move(hook)); }
    // Called in the render phase of every frame.
    int AddRenderHook(std::function<void()> hook);
    void RemoveRenderHook(int id);
    // Called at the start of every frame after time is read (the terminal feeds input here).
    void AddInputHook(std::function<void()> hook) {
        inputHooks_.push_back(std::make_shared<const std::function<void()>>(std::move(hook)));
    }

    // Keeps an asynchronous operation ticking once per frame until it is done.
    void Track(std::shared_ptr<AsyncOperation> op);

    // Time state read by Time::. A frame advances game time by at most maximumDeltaTime, so
    // a stalled process (stopped, swapped out) does not fire delays or end timed loops early.
    float time = 0, deltaTime = 0, unscaledTime = 0, unscaledDeltaTime = 0, timeScale = 1;
    float maximumDeltaTime = 1.0f / 3;
    int frameCount = 0;
    double RealtimeSinceStartup() const { return clock_->Now() - startTime_; }

    // Object registry (used by GameObject, Component and the scene manager).
    GameObject* Adopt(std::unique_ptr<GameObject> go);
    void RegisterBehaviour(Behaviour* b);
    // `realtime`: the delay runs on the unscaled clock rather than on game time.
    void QueueDestroy(Object* obj, float delay, bool realtime = false);
    void DestroyImmediate(Object* obj);
    const std::vector<std::unique_ptr<GameObject>>& Objects() const { return objects_; }
    uint64_t NextSequence() { return ++sequence_; }
    // Calls Awake/OnEnable/OnDisable as an object's hierarchy activity changes.
    void NotifyActiveChanged(Behaviour* b, bool activeNow);
    void NotifyEnabledChanged(Behaviour* b, bool enabled);
    void AwakeIfNeeded(Behaviour* b);
    // Destroys every object that is not marked to survive scene loads (scene unload).
    void DestroySceneObjects(const void* scene);

    // Runs `fn`, logging an exception instead of letting it end the frame.
    template <class F> static void Guard(const char* what, F&& fn) {
        try {
            fn();
        } catch (const std::exception& e) {
            LogGuardFailure(what, e.what());
        } catch (...) {
            LogGuardFailure(what, "unknown exception");
        }
    }
    static void LogGuardFailure(const char* what, const char* text);

    // Builds a tree without lifecycle calls, then wakes it as a whole (templates, scenes).
    void SuspendAwake() { ++suspendAwake_; }
    bool AwakeSuspended() const { return suspendAwake_ > 0; }
    void ResumeAwake(GameObject* root);

    // Hands (method, arg) to every behaviour of the object; false when none took it.
    static bool SendMessage(GameObject* target, const std::string& method, const std::string& arg);
    // The same to the active object of that name; a missing object is logged.
    static bool SendMessageTo(const std::string& objectName, const std::string& method, const std::string& arg);
    // Queues a message to the object of that name for the start of the next frame, in the order
    // posted. Any thread may post (platform answers arrive on their own threads); delivery is
    // on the main thread, never inside the poster's call.
    static void PostMessage(std::string objectName, std::string method, std::string arg);

private:
    inline static Engine* current_ = nullptr;
    void StartPhase();
    void UpdatePhase(bool late);
    void RoutinePhase(bool endOfFrame);
    void DestroyPhase();
    void DeliverPostedMessages();
    void SortBehaviours();
    void CarryOutDestroy(Object* obj);
    static void DestroyBehaviour(Behaviour* b);
    void Collect();

    AppInfo info_;
    std::shared_ptr<Clock> clock_;
    double startTime_ = 0;
    double lastFrameClock_ = 0;
    bool quitRequested_ = false;
    bool quitting_ = false;
    uint64_t sequence_ = 0;

    std::vector<std::unique_ptr<GameObject>> objects_;
    std::vector<Behaviour*> behaviours_;
    // Each walk over the behaviours takes its own list, so a callback that starts another walk
    // (Pause or Quit from inside Update) never replaces the list under the one in progress.
    // The lists are kept for reuse: a frame allocates none in steady state.
    class Walk;
    std::vector<std::unique_ptr<std::vector<Behaviour*>>> walkLists_;
    size_t walkDepth_ = 0;
    bool behavioursDirty_ = false;
    struct PendingDestroy {
        Object* obj;
        std::shared_ptr<struct Liveness> live;
        double due;  // game time, or real time since start-up when `realtime`
        bool realtime;
    };
    std::vector<PendingDestroy> pendingDestroy_;
    std::vector<std::shared_ptr<AsyncOperation>> operations_;
    std::vector<std::function<void()>> quitHooks_;
    // Shared, so that a frame calls each through a copy of its pointer (a hook may add hooks
    // or remove itself) rather than a copy of the function, which could allocate every frame.
    using Hook = std::shared_ptr<const std::function<void()>>;
    std::vector<std::pair<int, Hook>> renderHooks_;
    std::vector<Hook> inputHooks_;
    int nextHookId_ = 1;
    int suspendAwake_ = 0;
    bool collectNeeded_ = false;
};

}  // namespace engine
