#pragma once
// Components, behaviours and the scripted-behaviour lifecycle.
#include <memory>
#include <string>
#include <vector>

#include "engine/GameObject.h"

namespace engine {

class Coroutine;
class Routine;

class Component : public Object {
public:
    GameObject* gameObject() const { return gameObject_; }
    GameObject* GetGameObject() const { return gameObject_; }
    Transform* transform() const { return transform_ ? transform_ : gameObject_ ? gameObject_->transform() : nullptr; }
    Transform* GetTransform() const { return transform(); }
    template <class T> T* GetComponent() const { return gameObject_->GetComponent<T>(); }
    template <class T> T* AddComponent() const { return gameObject_->AddComponent<T>(); }
    void SetName(std::string name) override;

    template <class V> static void Describe(V& v) {
        v.template Base<Object>();
        v.Property("gameObject", &Component::GetGameObject, nullptr);
        v.Property("transform", &Component::GetTransform, nullptr);
    }

protected:
    void DestroyNow() override;

private:
    GameObject* gameObject_ = nullptr;
    // Its object's transform, which never changes, kept here so that reaching it does not go
    // through the object: widgets and tweens do every frame.
    Transform* transform_ = nullptr;
    uint64_t creationSeq_ = 0;
    friend class GameObject;
    friend class Engine;
};

// A component with an enabled flag. Only behaviours receive the lifecycle calls.
class Behaviour : public Component {
public:
    bool GetEnabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    bool isActiveAndEnabled() const;

    // Per-type place in the update phases; lower runs first, ties in creation order.
    virtual int ExecutionOrder() const { return 0; }

    template <class V> static void Describe(V& v) {
        v.template Base<Component>();
        v.Property("enabled", &Behaviour::GetEnabled, &Behaviour::SetEnabled);
        v.Property("isActiveAndEnabled", &Behaviour::isActiveAndEnabled, nullptr);
    }

protected:
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    // These two do nothing and say so: the engine stops calling them on a behaviour whose type
    // does not override them, which spares a frame a call per behaviour. An override therefore
    // never calls them.
    virtual void Update() { noUpdate_ = true; }
    virtual void LateUpdate() { noLateUpdate_ = true; }
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    virtual void OnApplicationPause(bool /*paused*/) {}
    virtual void OnApplicationQuit() {}
    // A message sent to the object by name (SendMessage); true when this behaviour took it.
    virtual bool OnMessage(const std::string& /*method*/, const std::string& /*arg*/) { return false; }

    // Which of the virtual callbacks a type overrides is not known here; the engine calls all.
    void DestroyNow() override;

private:
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool enabledCalled_ = false;  // OnEnable delivered and not yet matched by OnDisable
    // Set by a MonoBehaviour that has started a routine: the routine phases look at these only,
    // rather than asking every behaviour of every frame what it is.
    bool startedRoutine_ = false;
    bool noUpdate_ = false, noLateUpdate_ = false;
    friend class Engine;
    friend class GameObject;
    friend class Templates;
    friend class MonoBehaviour;
};

class MonoBehaviour : public Behaviour {
public:
    ~MonoBehaviour() override;

    // Runs the routine's first step now; the routine is owned by this behaviour and ends with it.
    Coroutine* StartCoroutine(Routine routine);
    void StopCoroutine(Coroutine* coroutine);
    void StopAllCoroutines();
    size_t RunningCoroutines() const;

    template <class V> static void Describe(V& v) {
        v.template Base<Behaviour>();
        v.Method("StopAllCoroutines", &MonoBehaviour::StopAllCoroutines);
    }

private:
    std::vector<std::shared_ptr<Coroutine>> coroutines_;
    friend class Engine;
};

}  // namespace engine
