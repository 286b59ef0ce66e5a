/*
 * Keeps a component's name, enabled flag and coroutines. A started routine takes its first step
 * inside StartCoroutine; later steps come from the engine's routine phases, which also drop the
 * finished ones from the list.
 */
#include "engine/Component.h"

#include <algorithm>

#include "engine/Engine.h"
#include "engine/Routine.h"
#include "engine/Transform.h"

namespace engine {


void Component::SetName(std::string name) {
    // A component's name is its object's name.
    if (gameObject_ && gameObject_->GetName() != name) gameObject_->SetName(name);
    Object::SetName(std::move(name));
}

void Component::DestroyNow() {}

void Behaviour::SetEnabled(bool enabled) {
    if (enabled == enabled_) return;
    enabled_ = enabled;
    if (auto* e = Engine::Current()) e->NotifyEnabledChanged(this, enabled);
}

bool Behaviour::isActiveAndEnabled() const {
    return enabled_ && gameObject() && gameObject()->activeInHierarchy();
}

void Behaviour::DestroyNow() {}

MonoBehaviour::~MonoBehaviour() { StopAllCoroutines(); }

Coroutine* MonoBehaviour::StartCoroutine(Routine routine) {
    if (!routine.Valid()) return nullptr;
    auto co = std::make_shared<Coroutine>(this, routine.Release());
    // Listed before its first step, so a StopAllCoroutines call made within that step reaches it
    // too; the local co keeps it alive until the return.
    coroutines_.push_back(co);
    // Never cleared here: the routine phases skip a behaviour without it.
    startedRoutine_ = true;
    co->Begin();
    return co.get();
}

void MonoBehaviour::StopCoroutine(Coroutine* coroutine) {
    for (auto& c : coroutines_)
        if (c.get() == coroutine) c->Stop();
}

void MonoBehaviour::StopAllCoroutines() {
    // Stop() may run nested routines' destructors; work on a copy of the list.
    auto list = coroutines_;
    for (auto& c : list) c->Stop();
}

size_t MonoBehaviour::RunningCoroutines() const {
    return size_t(std::count_if(coroutines_.begin(), coroutines_.end(), [](auto& c) { return !c->IsDone(); }));
}

}  // namespace engine
