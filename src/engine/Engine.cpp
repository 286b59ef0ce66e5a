/*
 * Runs the frame loop and the life of game objects and their behaviours. Step updates the clocks,
 * then takes input, posted messages, Start, Update, async operations, routines, LateUpdate, render
 * hooks, end-of-frame routines and destruction, in that order. Callbacks may create or destroy
 * objects at nearly any point, so loops go by index or over a snapshot. Destroying only marks
 * objects dead; Collect frees them later, which keeps pointers held by a running walk readable.
 */
#include "engine/Engine.h"

#include <algorithm>
#include <mutex>
#include <stdexcept>

#include "engine/AsyncOperation.h"
#include "engine/Component.h"
#include "engine/Debug.h"
#include "engine/GameObject.h"
#include "engine/Input.h"
#include "engine/Routine.h"
#include "engine/SceneManager.h"
#include "engine/Transform.h"

namespace engine {
namespace {

struct PostedMessage {
    std::string object, method, arg;
};
// Guards posted, which PostMessage appends to and each frame empties with one swap.
std::mutex postedMutex;
std::vector<PostedMessage> posted;
}  // namespace

// A snapshot of the behaviours for one walk, on a list of its own.
class Engine::Walk {
public:
    explicit Walk(Engine& e) : e_(e) {
        // Each nesting depth has its own list, reused by later walks. If an Update calls Pause,
        // the outer walk keeps list 0 and the inner one fills list 1. The lists sit behind
        // unique_ptr, so growing walkLists_ does not move them.
        if (e.walkDepth_ == e.walkLists_.size()) e.walkLists_.push_back(std::make_unique<std::vector<Behaviour*>>());
        list_ = e.walkLists_[e.walkDepth_++].get();
        list_->assign(e.behaviours_.begin(), e.behaviours_.end());
    }
    ~Walk() {
        list_->clear();
        --e_.walkDepth_;
    }
    Walk(const Walk&) = delete;
    Walk& operator=(const Walk&) = delete;
    auto begin() const { return list_->begin(); }
    auto end() const { return list_->end(); }

private:
    Engine& e_;
    std::vector<Behaviour*>* list_;
};

Engine::Engine(AppInfo info, std::shared_ptr<Clock> clock)
    : info_(std::move(info)), clock_(clock ? std::move(clock) : std::make_shared<MonotonicClock>()) {
    // Thrown before current_ is assigned, so the running engine stays current.
    if (current_) throw std::logic_error("an engine already exists in this process");
    current_ = this;
    startTime_ = lastFrameClock_ = clock_->Now();
    SceneManager::Reset();
    Input::Reset();
    std::lock_guard lock(postedMutex);
    posted.clear();  // meant for an engine that is gone
}

Engine::~Engine() {
    // Destroy everything, letting OnDestroy handlers run; they may create or destroy more.
    for (int round = 0; round < 8; ++round) {
        bool any = false;
        for (size_t i = 0; i < objects_.size(); ++i) {
            GameObject* go = objects_[i].get();
            // Roots only: CarryOutDestroy takes the whole subtree with them.
            if (go->IsAlive() && !go->GetLiveness()->dying && !go->transform()->parent()) {
                CarryOutDestroy(go);
                any = true;
            }
        }
        collectNeeded_ = true;
        Collect();
        if (!any) break;
    }
    // These are raw pointers into the components that objects_ owns, so they go first.
    behaviours_.clear();
    objects_.clear();
    operations_.clear();
    SceneManager::Reset();
    // Cleared last, so destructors run by the lines above can still reach the engine.
    current_ = nullptr;
}

Engine& Engine::Get() {
    if (!current_) throw std::logic_error("no engine is running");
    return *current_;
}


void Engine::LogGuardFailure(const char* what, const char* text) {
    Debug::LogError(std::string(what) + ": " + text);
}

void Engine::Step() {
    double now = clock_->Now();
    unscaledDeltaTime = float(now - lastFrameClock_);
    lastFrameClock_ = now;
    unscaledTime = float(now - startTime_);
    // The cap applies after scaling: a 0.5 s frame at timeScale 2 with a maximum of 0.1 advances
    // game time by 0.1, not 1.0. The unscaled values are not capped.
    deltaTime = std::min(unscaledDeltaTime * timeScale, maximumDeltaTime);
    time += deltaTime;
    ++frameCount;

    // Hooks may add hooks: call through copies, never references into a vector that may grow.
    for (size_t i = 0; i < inputHooks_.size(); ++i) {
        Hook hook = inputHooks_[i];
        Guard("input", *hook);
    }
    Input::BeginFrame();
    DeliverPostedMessages();

    // Start comes before Update in the same frame. A behaviour created during Update waits for the
    // next frame, since UpdatePhase skips what has not started.
    StartPhase();
    UpdatePhase(false);
    for (size_t i = 0; i < operations_.size(); ++i) {
        auto op = operations_[i];
        if (!op->isDone()) {
            bool finished = false;
            Guard("async operation", [&] { finished = op->Tick(); });
            // Tick may have completed the operation itself, hence the second check.
            if (finished && !op->isDone()) op->Complete();
        }
    }
    std::erase_if(operations_, [](auto& op) { return op->isDone(); });
    RoutinePhase(false);
    UpdatePhase(true);
    for (size_t i = 0; i < renderHooks_.size(); ++i) {
        // The copy shares ownership of the function, so a hook that removes itself is not freed
        // while it runs.
        Hook hook = renderHooks_[i].second;
        Guard("render", *hook);
    }
    RoutinePhase(true);
    DestroyPhase();
    Input::EndFrame();
}

void Engine::SortBehaviours() {
    if (!behavioursDirty_) return;
    std::sort(behaviours_.begin(), behaviours_.end(), [](Behaviour* a, Behaviour* b) {
        // Orders are read only when the list is sorted, so a changed value has no effect until
        // another behaviour registers.
        int oa = a->ExecutionOrder(), ob = b->ExecutionOrder();
        if (oa != ob) return oa < ob;
        // std::sort is not stable; the creation number settles ties and keeps the order the same
        // from run to run.
        return a->creationSeq_ < b->creationSeq_;
    });
    behavioursDirty_ = false;
}

void Engine::StartPhase() {
    SortBehaviours();
    for (Behaviour* b : Walk(*this)) {
        if (b->started_ || !b->IsAlive() || !b->awoken_ || !b->isActiveAndEnabled()) continue;
        // Set before the call, so Start is not repeated if it fails or leads back here.
        b->started_ = true;
        Guard("Start", [b] { b->Start(); });
    }
}

void Engine::UpdatePhase(bool late) {
    SortBehaviours();
    for (Behaviour* b : Walk(*this)) {
        if ((late ? b->noLateUpdate_ : b->noUpdate_) || !b->IsAlive() || !b->started_ || !b->isActiveAndEnabled())
            continue;
        if (late)
            Guard("LateUpdate", [b] { b->LateUpdate(); });
        else
            Guard("Update", [b] { b->Update(); });
    }
}

void Engine::RoutinePhase(bool endOfFrame) {
    for (Behaviour* b : Walk(*this)) {
        if (!b->startedRoutine_) continue;
        auto* mb = static_cast<MonoBehaviour*>(b);  // only a MonoBehaviour starts routines
        if (!mb->IsAlive() || mb->coroutines_.empty()) continue;
        // Index loop: steps may start further routines on the same behaviour.
        for (size_t i = 0; i < mb->coroutines_.size() && mb->IsAlive(); ++i) {
            // A step may grow the vector and move its elements; this copy keeps the running
            // coroutine alive.
            std::shared_ptr<Coroutine> co = mb->coroutines_[i];
            co->Step(endOfFrame);
        }
        // Finished routines leave only after the loop, so its index stays right.
        if (mb->IsAlive()) std::erase_if(mb->coroutines_, [](auto& c) { return c->IsDone(); });
    }
}

void Engine::DestroyPhase() {
    for (size_t i = 0; i < pendingDestroy_.size();) {
        auto& p = pendingDestroy_[i];
        // The liveness record is checked before obj is touched, because an earlier Collect may
        // have freed the object.
        if (!p.live->alive) {
            // The last entry fills the gap and i stays put: removing a from a, b, c leaves c, b,
            // and c is examined next.
            pendingDestroy_[i] = pendingDestroy_.back();
            pendingDestroy_.pop_back();
        } else if (p.due <= (p.realtime ? RealtimeSinceStartup() : double(time))) {
            // The entry is removed before the destroy, whose handlers may queue more and so
            // invalidate p.
            Object* obj = p.obj;
            pendingDestroy_[i] = pendingDestroy_.back();
            pendingDestroy_.pop_back();
            CarryOutDestroy(obj);
        } else {
            ++i;
        }
    }
    // Runs before Collect, so objects destroyed by a scene change are freed in this frame.
    SceneManager::ProcessPending();
    Collect();
}

GameObject* Engine::Adopt(std::unique_ptr<GameObject> go) {
    objects_.push_back(std::move(go));
    return objects_.back().get();
}

void Engine::RegisterBehaviour(Behaviour* b) {
    behaviours_.push_back(b);
    behavioursDirty_ = true;
}

void Engine::QueueDestroy(Object* obj, float delay, bool realtime) {
    // A negative delay counts as zero, which means the next DestroyPhase. Queuing an object twice
    // is harmless: the later entry finds it dead and is dropped.
    delay = std::max(0.0f, delay);
    // Game time keeps its float sum, so that a delay ends on the frame it always did.
    double due = realtime ? RealtimeSinceStartup() + delay : double(time + delay);
    pendingDestroy_.push_back({obj, obj->GetLiveness(), due, realtime});
}

void Engine::DestroyImmediate(Object* obj) { CarryOutDestroy(obj); }

void Engine::AwakeIfNeeded(Behaviour* b) {
    if (suspendAwake_ > 0 || !b->IsAlive()) return;
    GameObject* go = b->gameObject();
    if (!go || go->IsTemplate() || !go->activeInHierarchy()) return;
    if (!b->awoken_) {
        b->awoken_ = true;
        Guard("Awake", [b] { b->Awake(); });
    }
    // Checked afresh, because Awake may have destroyed, disabled or deactivated the behaviour.
    if (b->IsAlive() && b->enabled_ && !b->enabledCalled_ && go->activeInHierarchy()) {
        b->enabledCalled_ = true;
        Guard("OnEnable", [b] { b->OnEnable(); });
    }
}

void Engine::NotifyActiveChanged(Behaviour* b, bool activeNow) {
    if (activeNow) {
        AwakeIfNeeded(b);
        return;
    }
    if (b->enabledCalled_) {
        b->enabledCalled_ = false;
        Guard("OnDisable", [b] { b->OnDisable(); });
    }
    // Deactivating the object stops its coroutines; clearing the enabled flag alone, in
    // NotifyEnabledChanged, does not.
    if (auto* mb = dynamic_cast<MonoBehaviour*>(b)) mb->StopAllCoroutines();
}

void Engine::NotifyEnabledChanged(Behaviour* b, bool enabled) {
    // Before Awake only the flag changes; AwakeIfNeeded reads it later and delivers OnEnable then.
    if (!b->awoken_ || !b->gameObject()->activeInHierarchy() || suspendAwake_ > 0) return;
    if (enabled && !b->enabledCalled_) {
        b->enabledCalled_ = true;
        Guard("OnEnable", [b] { b->OnEnable(); });
    } else if (!enabled && b->enabledCalled_) {
        b->enabledCalled_ = false;
        Guard("OnDisable", [b] { b->OnDisable(); });
    }
}

void Engine::ResumeAwake(GameObject* root) {
    if (suspendAwake_ > 0) --suspendAwake_;
    // Suspensions nest, and only the call that brings the count to zero wakes its tree.
    if (suspendAwake_ > 0 || !root) return;
    std::vector<GameObject*> order;
    std::vector<GameObject*> stack{root};
    while (!stack.empty()) {
        GameObject* go = stack.back();
        stack.pop_back();
        order.push_back(go);
        auto& kids = go->transform()->Children();
        // Pushed in reverse, so children pop in their own order: a root with children A and B,
        // where A has A1, gives root, A, A1, B. The full order is fixed before the first Awake can
        // rearrange the tree.
        for (auto it = kids.rbegin(); it != kids.rend(); ++it) stack.push_back((*it)->gameObject());
    }
    for (GameObject* go : order) {
        if (!go->IsAlive()) continue;
        // Awake may add components, so the size is read again each time.
        for (size_t i = 0; i < go->components_.size(); ++i)
            if (auto* b = dynamic_cast<Behaviour*>(go->components_[i].get())) AwakeIfNeeded(b);
    }
}

void Engine::DestroyBehaviour(Behaviour* b) {
    if (b->enabledCalled_) {
        b->enabledCalled_ = false;
        Engine::Guard("OnDisable", [b] { b->OnDisable(); });
    }
    if (b->awoken_) Engine::Guard("OnDestroy", [b] { b->OnDestroy(); });
    // Comes after the handlers, so routines they start are stopped as well.
    if (auto* mb = dynamic_cast<MonoBehaviour*>(b)) mb->StopAllCoroutines();
}

void Engine::CarryOutDestroy(Object* obj) {
    // The dying mark stops a handler from destroying the same object again while this call is
    // under way.
    if (!Object::Alive(obj) || obj->GetLiveness()->dying) return;
    collectNeeded_ = true;
    if (auto* go = dynamic_cast<GameObject*>(obj)) {
        // Destruction goes in passes: mark the subtree as dying, run all its handlers, detach the
        // root, then mark everything dead. During the handlers the whole subtree still counts as
        // alive, so they can reach one another's objects.
        std::vector<GameObject*> subtree;
        std::vector<GameObject*> stack{go};
        while (!stack.empty()) {
            GameObject* g = stack.back();
            stack.pop_back();
            if (!g->IsAlive() || g->GetLiveness()->dying) continue;
            g->GetLiveness()->dying = true;
            subtree.push_back(g);
            for (auto* c : g->transform()->Children()) stack.push_back(c->gameObject());
        }
        for (GameObject* g : subtree)
            for (size_t i = 0; i < g->components_.size(); ++i) {
                Component* c = g->components_[i].get();
                if (c->GetLiveness()->dying || !c->IsAlive()) continue;
                c->GetLiveness()->dying = true;
                if (auto* b = dynamic_cast<Behaviour*>(c)) DestroyBehaviour(b);
            }
        go->transform()->Detach();
        for (GameObject* g : subtree) {
            for (auto& c : g->components_) {
                c->DestroyNow();
                c->MarkDead();
            }
            g->DestroyNow();
            g->MarkDead();
        }
        return;
    }
    auto* c = dynamic_cast<Component*>(obj);
    if (!c) return;
    if (dynamic_cast<Transform*>(c)) {
        Debug::LogError("Destroying the transform component is not permitted; destroy the game object instead.");
        return;
    }
    c->GetLiveness()->dying = true;
    if (auto* b = dynamic_cast<Behaviour*>(c)) DestroyBehaviour(b);
    c->DestroyNow();
    c->MarkDead();
}

void Engine::Collect() {
    if (!collectNeeded_) return;
    // Cleared first, so a destroy made by a destructor below asks for another Collect.
    collectNeeded_ = false;
    // Must precede the freeing, as these pointers do not own their behaviours.
    std::erase_if(behaviours_, [](Behaviour* b) { return !b->IsAlive(); });
    for (auto& go : objects_)
        if (go->IsAlive()) std::erase_if(go->components_, [](auto& c) { return !c->IsAlive(); });
    // Freeing may run destructors that create objects; move the dead out first.
    std::vector<std::unique_ptr<GameObject>> dead;
    for (auto& go : objects_)
        if (!go->IsAlive()) dead.push_back(std::move(go));
    std::erase_if(objects_, [](auto& go) { return go == nullptr; });
    dead.clear();
}

void Engine::DestroySceneObjects(const void* scene) {
    for (size_t i = 0; i < objects_.size(); ++i) {
        GameObject* go = objects_[i].get();
        if (go->IsAlive() && !go->IsTemplate() && go->scene() == scene && !go->transform()->parent())
            CarryOutDestroy(go);
    }
}

void Engine::Quit() {
    if (quitting_) return;
    // Set before the handlers, so a Quit call from one of them returns at once.
    quitting_ = true;
    for (Behaviour* b : Walk(*this))
        if (b->IsAlive() && b->awoken_) Guard("OnApplicationQuit", [b] { b->OnApplicationQuit(); });
    for (size_t i = 0; i < quitHooks_.size(); ++i) {
        auto hook = quitHooks_[i];
        Guard("quit", hook);
    }
}

void Engine::Pause(bool paused) {
    for (Behaviour* b : Walk(*this))
        if (b->IsAlive() && b->awoken_) Guard("OnApplicationPause", [b, paused] { b->OnApplicationPause(paused); });
}

int Engine::AddRenderHook(std::function<void()> hook) {
    int id = nextHookId_++;
    renderHooks_.emplace_back(id, std::make_shared<const std::function<void()>>(std::move(hook)));
    return id;
}

void Engine::RemoveRenderHook(int id) {
    std::erase_if(renderHooks_, [id](auto& p) { return p.first == id; });
}

void Engine::Track(std::shared_ptr<AsyncOperation> op) {
    if (op && !op->isDone()) operations_.push_back(std::move(op));
}

bool Engine::SendMessage(GameObject* target, const std::string& method, const std::string& arg) {
    if (!Object::Alive(target)) return false;
    bool taken = false;
    // OnMessage stands left of the ||, so behaviours after the one that took the message still
    // receive it.
    for (auto* b : target->GetComponents<Behaviour>())
        Guard("SendMessage", [&] { taken = b->OnMessage(method, arg) || taken; });
    return taken;
}

void Engine::PostMessage(std::string objectName, std::string method, std::string arg) {
    std::lock_guard lock(postedMutex);
    posted.push_back({std::move(objectName), std::move(method), std::move(arg)});
}

void Engine::DeliverPostedMessages() {
    // Only what was posted before this frame: a receiver that makes a call answered at once
    // hears that answer in the next frame.
    std::vector<PostedMessage> due;
    {
        // Released before delivery, so a receiver can call PostMessage without deadlock.
        std::lock_guard lock(postedMutex);
        due.swap(posted);
    }
    for (auto& m : due) SendMessageTo(m.object, m.method, m.arg);
}

bool Engine::SendMessageTo(const std::string& objectName, const std::string& method, const std::string& arg) {
    GameObject* go = GameObject::Find(objectName);
    if (!go) {
        Debug::LogWarning("SendMessage: object " + objectName + " not found!");
        return false;
    }
    if (!SendMessage(go, method, arg)) {
        Debug::LogWarning("SendMessage " + method + " has no receiver on " + objectName + "!");
        return false;
    }
    return true;
}

}  // namespace engine
