#pragma once
// The keyed per-frame dispatcher: per-frame actions, delayed actions in scaled and in real time,
// pause actions and the one back-key action, each registered under a text key.
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "startup/DontDestroyObject.h"

namespace startup {

class MonoBehaviourDelegate final : public DontDestroyObject {
public:
    using Action = std::function<void()>;
    using PauseAction = std::function<void(bool)>;

    struct UpdateAction {
        std::string name;
        Action action;
    };
    struct DelayAction {
        float start = 0;
        float delay = 0;
        Action action;
    };

    // The dispatcher; the first use (or the first after its object is gone) creates it.
    static MonoBehaviourDelegate* INSTANCE();

    static void SetUpdate(const std::string& key, Action updateAction);
    static void RemoveUpdate(const std::string& key);
    static void SetDelayAction(const std::string& key, Action action, float delay);
    static void SetRealTimeDelayAction(const std::string& key, Action action, float delay);
    static void SetOnApplicationPause(const std::string& key, PauseAction onApplicationPauseAction);
    static void SetBackClickAction(const std::string& key, Action backClickAction);
    static void RemoveBackClickAction(const std::string& key);

    // The one dispatcher, or none (no object is created by asking).
    static MonoBehaviourDelegate* Existing();

    // Runs before the Lua-bound behaviours and everything else but the network pump.
    int ExecutionOrder() const override { return -200; }

    template <class V> static void Describe(V& v) {
        v.template Base<DontDestroyObject>();
        v.StaticMethod("SetUpdate", &MonoBehaviourDelegate::SetUpdate);
        v.StaticMethod("RemoveUpdate", &MonoBehaviourDelegate::RemoveUpdate);
        v.StaticMethod("SetDelayAction", &MonoBehaviourDelegate::SetDelayAction);
        v.StaticMethod("SetRealTimeDelayAction", &MonoBehaviourDelegate::SetRealTimeDelayAction);
        v.StaticMethod("SetOnApplicationPause", &MonoBehaviourDelegate::SetOnApplicationPause);
        v.StaticMethod("SetBackClickAction", &MonoBehaviourDelegate::SetBackClickAction);
        v.StaticMethod("RemoveBackClickAction", &MonoBehaviourDelegate::RemoveBackClickAction);
    }

    // The frame step (public for the benchmark and for hosts that drive it by hand).
    void Step();

protected:
    void Update() override { Step(); }
    void OnApplicationPause(bool paused) override;
    void OnDestroyAll() override;

private:
    // The per-frame table keeps its entries contiguous for the walk; the index finds a key.
    using DelayTable = std::unordered_map<std::string, DelayAction>;

    void Replace(size_t index, Action action);
    void RunDelays(DelayTable& table, bool realTime);
    void EraseUpdate(const std::string& key);

    static engine::Handle<MonoBehaviourDelegate> _instance;

    // The per-frame table as parallel arrays, so that the walk reads actions back to back;
    // the index finds a key's slot.
    std::vector<Action> updateActionDict;
    std::vector<std::string> updateActionKeys_;
    std::unordered_map<std::string, size_t> updateIndex_;
    std::vector<std::string> updateActionToRemove;
    std::vector<UpdateAction> updateActionToAdd;
    Action backClickAction;
    std::string backClickActionKey;
    DelayTable delayActionDict;
    DelayTable realTimeDelayActionDict;
    std::vector<std::string> toRemove;
    std::vector<DelayAction> toInvoke;
    std::unordered_map<std::string, PauseAction> onApplicationPauseActionDict;

    // The slot whose action is running during the walk. Replacing that action is deferred until
    // it returns, so the running callable is never destroyed under itself.
    size_t running_ = SIZE_MAX;
    Action deferred_;
    bool hasDeferred_ = false;
    // Set by DestroyAll: the object lives to the end of the frame, but calls nothing more and
    // the next registration reaches a fresh dispatcher.
    bool retired_ = false;
};

}  // namespace startup
