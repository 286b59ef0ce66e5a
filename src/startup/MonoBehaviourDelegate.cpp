/*
 * Runs registered callbacks from one component's frame update. The static setters reach the
 * current dispatcher through INSTANCE and write to its tables, and Step then works through them in
 * a fixed order: queued removals, queued additions, per-frame actions, clean-up, back key, scaled
 * delays, real-time delays. Callbacks may call the setters while Step is running, so changes to
 * the per-frame table are queued or deferred where they would disturb the walk. Once retired_ is
 * set, the passes stop and later registrations go to a new object.
 */
#include "startup/MonoBehaviourDelegate.h"

#include "engine/Debug.h"
#include "engine/GameObject.h"
#include "engine/Input.h"
#include "engine/Time.h"

namespace startup {

engine::Handle<MonoBehaviourDelegate> MonoBehaviourDelegate::_instance;

// Registrations are not carried over: a dispatcher created after DestroyAll starts with empty
// tables.
MonoBehaviourDelegate* MonoBehaviourDelegate::INSTANCE() {
    MonoBehaviourDelegate* d = Existing();
    if (!d) {
        auto* go = engine::GameObject::Create("MonoBehaviourDelegate");
        d = go->AddComponent<MonoBehaviourDelegate>();
        _instance = d;
    }
    return d;
}

MonoBehaviourDelegate* MonoBehaviourDelegate::Existing() {
    MonoBehaviourDelegate* d = _instance.Get();
    // A retired dispatcher counts as absent even while its object still exists, which is what
    // makes INSTANCE build a new one.
    return d && !d->retired_ && engine::Object::Alive(d->gameObject()) ? d : nullptr;
}

void MonoBehaviourDelegate::OnDestroyAll() { retired_ = true; }

// A known key gets its new action at once, unless that action is the one running. A new key waits
// for the start of the next Step, so updateActionDict never grows, and never moves its callables,
// while one of them is executing. If a new key is set twice before that Step, the later action
// wins.
void MonoBehaviourDelegate::SetUpdate(const std::string& key, Action updateAction) {
    auto* d = INSTANCE();
    if (auto it = d->updateIndex_.find(key); it != d->updateIndex_.end()) {
        d->Replace(it->second, std::move(updateAction));
        return;
    }
    d->updateActionToAdd.push_back({key, std::move(updateAction)});
}

// Only queued: when called from inside the walk, the key's action still runs in this frame if its
// slot lies ahead.
void MonoBehaviourDelegate::RemoveUpdate(const std::string& key) { INSTANCE()->updateActionToRemove.push_back(key); }

// The wait counts from this call, so registering a pending key again replaces its action and
// restarts its delay. An empty action cancels the key, as RunDelays drops such a record without
// calling anything.
void MonoBehaviourDelegate::SetDelayAction(const std::string& key, Action action, float delay) {
    INSTANCE()->delayActionDict[key] = DelayAction{engine::Time::time(), delay, std::move(action)};
}

void MonoBehaviourDelegate::SetRealTimeDelayAction(const std::string& key, Action action, float delay) {
    INSTANCE()->realTimeDelayActionDict[key] =
        DelayAction{engine::Time::realtimeSinceStartup(), delay, std::move(action)};
}

void MonoBehaviourDelegate::SetOnApplicationPause(const std::string& key, PauseAction onApplicationPauseAction) {
    INSTANCE()->onApplicationPauseActionDict[key] = std::move(onApplicationPauseAction);
}

// There is one slot for all keys: a new registration displaces the previous action, whoever set
// it.
void MonoBehaviourDelegate::SetBackClickAction(const std::string& key, Action backClickAction) {
    auto* d = INSTANCE();
    d->backClickAction = std::move(backClickAction);
    d->backClickActionKey = key;
}

void MonoBehaviourDelegate::RemoveBackClickAction(const std::string& key) {
    auto* d = INSTANCE();
    // A key that has since been displaced must not clear the action of its successor.
    if (key == d->backClickActionKey) d->backClickAction = nullptr;
}

void MonoBehaviourDelegate::Replace(size_t index, Action action) {
    // The walk may be inside the old action right now: keep it alive until the walk ends.
    if (index == running_) {
        // If the running action is replaced several times, the last replacement is the one Settle
        // stores.
        deferred_ = std::move(action);
        hasDeferred_ = true;
        return;
    }
    updateActionDict[index] = std::move(action);
}

// Fills the gap with the last entry, so removal does not shift the array but does change the walk
// order: erasing A from A, B, C leaves C, B. The two arrays and the index must change together,
// since a slot number is the only link between them.
void MonoBehaviourDelegate::EraseUpdate(const std::string& key) {
    auto it = updateIndex_.find(key);
    if (it == updateIndex_.end()) return;
    size_t i = it->second;
    updateIndex_.erase(it);
    // The last entry needs no move; it is simply popped below.
    if (i + 1 != updateActionDict.size()) {
        updateActionDict[i] = std::move(updateActionDict.back());
        updateActionKeys_[i] = std::move(updateActionKeys_.back());
        updateIndex_[updateActionKeys_[i]] = i;
    }
    updateActionDict.pop_back();
    updateActionKeys_.pop_back();
}

void MonoBehaviourDelegate::Step() {
    if (retired_) return;
    // 1. Queued removals leave an empty action; the entry goes in step 4.
    for (auto& key : updateActionToRemove)
        if (auto it = updateIndex_.find(key); it != updateIndex_.end()) Replace(it->second, nullptr);
    updateActionToRemove.clear();

    // 2. Queued additions.
    for (auto& add : updateActionToAdd) {
        // The key may be present already, either emptied by step 1 or added by an earlier item in
        // this queue; its slot is then reused.
        if (auto it = updateIndex_.find(add.name); it != updateIndex_.end()) {
            Replace(it->second, std::move(add.action));
        } else {
            updateIndex_.emplace(add.name, updateActionDict.size());
            updateActionDict.push_back(std::move(add.action));
            updateActionKeys_.push_back(add.name);
        }
    }
    updateActionToAdd.clear();

    // 3. Per-frame actions. A failure ends the step here; the engine logs it.
    toRemove.clear();
    // Restores the walk state on every way out. If running_ kept its slot number after an
    // exception, a later Replace on that slot would be deferred with no walk left to settle it.
    struct WalkEnd {
        MonoBehaviourDelegate* d;
        void Settle() {
            d->updateActionDict[d->running_] = std::move(d->deferred_);
            d->deferred_ = nullptr;
            d->hasDeferred_ = false;
        }
        ~WalkEnd() {
            if (d->hasDeferred_) Settle();  // the action threw after replacing itself
            d->running_ = SIZE_MAX;
        }
    } walkEnd{this};
    for (size_t i = 0; i < updateActionDict.size() && !retired_; ++i) {
        if (updateActionDict[i]) {
            running_ = i;
            updateActionDict[i]();
            // The old callable has returned by now, so it can be destroyed and its replacement
            // moved in.
            if (hasDeferred_) walkEnd.Settle();
            running_ = SIZE_MAX;
        } else {
            // Erasing here would move the last entry into this slot during the walk, so the key is
            // only noted.
            toRemove.push_back(updateActionKeys_[i]);
        }
    }

    // 4.
    for (auto& key : toRemove) EraseUpdate(key);

    // One of the per-frame actions may have called DestroyAll.
    if (retired_) return;

    // 5. Back key.
    if (engine::Input::GetKeyDown(engine::KeyCode::Escape) && backClickAction) {
        Action a = backClickAction;  // the action may replace itself
        a();
    }

    // 6 and 7.
    RunDelays(delayActionDict, false);
    RunDelays(realTimeDelayActionDict, true);
}

// Works in two passes: due actions are first moved out of the table, then called. An action may
// register new delays, and an insertion can rehash the table, which would break a loop still
// iterating over it.
void MonoBehaviourDelegate::RunDelays(DelayTable& table, bool realTime) {
    if (table.empty() || retired_) return;
    toRemove.clear();
    toInvoke.clear();
    float now = realTime ? 0.0f : engine::Time::time();
    for (auto& [key, record] : table) {
        if (!record.action) {
            toRemove.push_back(key);
            continue;
        }
        // The real-time clock is read afresh for each record, while scaled time is read once for
        // the whole pass.
        if (realTime) now = engine::Time::realtimeSinceStartup();
        // A record with start 10 and delay 2.5 fires in the first pass where now has reached 12.5,
        // not at that exact moment.
        if (now >= record.start + record.delay) {
            toInvoke.push_back(DelayAction{record.start, record.delay, std::move(record.action)});
            toRemove.push_back(key);
        }
    }
    // Each due action runs once: a failing one is logged and the others still run, and every
    // fired key is removed, so nothing that already ran runs again next frame.
    for (auto& due : toInvoke) {
        if (retired_) break;  // DestroyAll from inside a delayed action ends the old dispatcher's pass
        try {
            due.action();
        } catch (const std::exception& e) {
            engine::Debug::LogError(std::string("MonoBehaviourDelegate delayed action: ") + e.what());
        } catch (...) {
            engine::Debug::LogError("MonoBehaviourDelegate delayed action: unknown exception");
        }
    }
    for (auto& key : toRemove) table.erase(key);
    toRemove.clear();
    toInvoke.clear();
}

// The table is unordered, so pause actions must not rely on running in the order they were
// registered.
void MonoBehaviourDelegate::OnApplicationPause(bool paused) {
    // Pause actions may register further keys; walk a copy so the table may change.
    std::vector<PauseAction> actions;
    actions.reserve(onApplicationPauseActionDict.size());
    for (auto& [key, action] : onApplicationPauseActionDict)
        if (action) actions.push_back(action);
    for (auto& a : actions) {
        if (retired_) break;
        a(paused);
    }
}

}  // namespace startup
