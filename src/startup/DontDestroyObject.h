#pragma once
#include <vector>

#include "engine/Component.h"

namespace startup {

// Base of the components that survive scene loads until DestroyAll takes them down.
class DontDestroyObject : public engine::MonoBehaviour {
public:
    // Every one that has run, in the order they first ran; destroyed entries stay until DestroyAll.
    static std::vector<engine::Handle<DontDestroyObject>> objects;

    static void DestroyAll();

    template <class V> static void Describe(V& v) {
        v.template Base<engine::MonoBehaviour>();
        v.StaticField("objects", &DontDestroyObject::objects);
        v.StaticMethod("DestroyAll", &DontDestroyObject::DestroyAll);
    }

protected:
    // Derived classes that need Awake call this first.
    void Awake() override;
    // Called by DestroyAll before the object is destroyed at the end of the frame: from here
    // on the component is on its way out and should do no further work.
    virtual void OnDestroyAll() {}
};

}  // namespace startup
