#include "startup/DontDestroyObject.h"

namespace startup {

std::vector<engine::Handle<DontDestroyObject>> DontDestroyObject::objects;

void DontDestroyObject::Awake() {
    engine::Object::DontDestroyOnLoad(gameObject());
    objects.emplace_back(this);
}

void DontDestroyObject::DestroyAll() {
    for (auto& entry : objects) {
        DontDestroyObject* c = entry.Get();
        if (c && engine::Object::Alive(c->gameObject())) engine::Object::Destroy(c->gameObject());
    }
    objects.clear();
}

}  // namespace startup
