#pragma once
// Root object model: names, instance ids, liveness and checked handles.
#include <memory>
#include <stdexcept>
#include <string>

namespace engine {

class Object;

// Shared by an object and every handle to it; outlives the object so that a handle can tell.
struct Liveness {
    Object* object = nullptr;
    bool alive = true;
    bool dying = false;  // destruction under way: callbacks still see the object
};

// Raised when code uses an engine object that has been destroyed.
class DestroyedObjectError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Object {
public:
    Object();
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    const std::string& GetName() const { return name_; }
    virtual void SetName(std::string name) { name_ = std::move(name); }
    int GetInstanceID() const { return instanceId_; }
    bool IsAlive() const { return liveness_->alive; }
    const std::shared_ptr<Liveness>& GetLiveness() const { return liveness_; }

    // Deferred to the end of the frame (or after `delay` scaled seconds).
    static void Destroy(Object* obj, float delay = 0.0f);
    // Destroy after `delay` seconds of unscaled real time: due even while the time scale is 0.
    static void DestroyRealtime(Object* obj, float delay);
    static void DestroyImmediate(Object* obj);
    static void DontDestroyOnLoad(Object* obj);

    // True when `obj` is a live engine object; a null or destroyed one is false.
    static bool Alive(const Object* obj) { return obj && obj->IsAlive(); }

    template <class V> static void Describe(V& v) {
        v.Property("name", &Object::GetName, &Object::SetNameFromScript);
        v.Method("GetInstanceID", &Object::GetInstanceID);
        v.StaticMethod("Destroy", &Object::Destroy);
        v.StaticMethod("Destroy", +[](Object* obj) { Destroy(obj); });  // the delay is optional
        v.StaticMethod("DestroyImmediate", &Object::DestroyImmediate);
        v.StaticMethod("DontDestroyOnLoad", &Object::DontDestroyOnLoad);
    }
    void SetNameFromScript(const std::string& name) { SetName(name); }

protected:
    // Called once when destruction is carried out; the object is then marked dead and freed
    // by its owner.
    virtual void DestroyNow() = 0;
    void MarkDead() { liveness_->alive = false; }
    friend class Engine;

private:
    std::string name_;
    int instanceId_;
    std::shared_ptr<Liveness> liveness_;
};

// A reference that detects destruction: Get() is null once the object is gone.
template <class T>
class Handle {
public:
    Handle() = default;
    Handle(T* obj) : ptr_(obj), live_(obj ? obj->GetLiveness() : nullptr) {}  // NOLINT: implicit by design
    T* Get() const { return live_ && live_->alive ? ptr_ : nullptr; }
    T* operator->() const {
        T* p = Get();
        if (!p) throw DestroyedObjectError("The object has been destroyed but you are still trying to access it.");
        return p;
    }
    T& operator*() const { return *operator->(); }
    explicit operator bool() const { return Get() != nullptr; }
    bool operator==(const Handle& o) const { return Get() == o.Get(); }
    bool operator==(const T* o) const { return Get() == o; }
    void Reset() { ptr_ = nullptr; live_.reset(); }
    // A handle that was set and whose object is now gone.
    bool IsDestroyed() const { return live_ && !live_->alive; }

private:
    T* ptr_ = nullptr;
    std::shared_ptr<Liveness> live_;
};

}  // namespace engine
