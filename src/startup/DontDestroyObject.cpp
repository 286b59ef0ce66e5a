#include "startup/DontDestroyObject.h"

namespace startup {

std::vector<engine::Handle<DontDestroyObject>> DontDestroyObject::objects;

void DontDestroyObject::Awake() {
    engine::Object::DontDestroyOnLoad(gameObject());
    objects.emplace_back(this);
}

void DontDestroyObject::DestroyAll() {
    // The list is taken first: a component's OnDestroyAll may reach code that adds to it.
    auto all = std::move(objects);
    objects.clear();
    for (auto& entry : all) {
        DontDestroyObject* c = entry.Get();
        if (!c || !engine::Object::Alive(c->gameObject())) continue;
        c->OnDestroyAll();
        engine::Object::Destroy(c->gameObject());
    }
}

}  // namespace startup
