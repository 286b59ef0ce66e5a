#pragma once
// Components that carry editor-set lists of references for Lua to read.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Material.h"
#include "engine/Texture2D.h"
#include "engine/Transform.h"

namespace luahost {

template <class E> class Attacher : public engine::MonoBehaviour {
public:
    std::vector<E> behaviourList;
    // A new array each time: changing it leaves the list alone.
    std::vector<E> behaviourArray() const { return behaviourList; }

    template <class V> static void Describe(V& v) {
        v.template Base<engine::MonoBehaviour>();
        v.Field("behaviourList", &Attacher::behaviourList);
        v.Property("behaviourArray", &Attacher::behaviourArray, nullptr);
    }
};

// Scene objects are held by handle: an element destroyed meanwhile reads as nil, never as a
// dangling pointer.
class MonoBehaviourAttacher : public Attacher<engine::Handle<engine::MonoBehaviour>> {
public:
    void AddBehaviour(engine::MonoBehaviour* behaviour) { behaviourList.push_back(behaviour); }
    void RemoveBehaviour(engine::MonoBehaviour* behaviour) {
        auto it = std::find_if(behaviourList.begin(), behaviourList.end(),
                               [behaviour](const auto& h) { return h.Get() == behaviour; });
        if (it != behaviourList.end()) behaviourList.erase(it);
    }
    void RemoveAll() { behaviourList.clear(); }
    // The first live element whose object has exactly this name.
    engine::MonoBehaviour* FindBehaviourByName(const std::string& name) const;

    template <class V> static void Describe(V& v) {
        Attacher::Describe(v);
        v.Method("AddBehaviour", &MonoBehaviourAttacher::AddBehaviour);
        v.Method("RemoveBehaviour", &MonoBehaviourAttacher::RemoveBehaviour);
        v.Method("RemoveAll", &MonoBehaviourAttacher::RemoveAll);
        v.Method("FindBehaviourByName", &MonoBehaviourAttacher::FindBehaviourByName);
    }
};

class MaterialAttacher : public Attacher<std::shared_ptr<engine::Material>> {
public:
};

class TextureAttacher : public Attacher<std::shared_ptr<engine::Texture2D>> {
public:
};

class TransformAttacher : public Attacher<engine::Handle<engine::Transform>> {
public:
};

}  // namespace luahost
