/*
 * Gives each object an instance id and a shared liveness record, and passes destruction requests
 * to the current engine. Handles keep the record after the object is freed, which is how they
 * detect its death. Requests for null or dead objects, or made with no current engine, do nothing.
 */
#include "engine/Object.h"

#include <atomic>

#include "engine/Component.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/SceneManager.h"
#include "engine/Transform.h"

namespace engine {
namespace {
// Atomic, so objects constructed on different threads still get distinct ids.
std::atomic<int> nextInstanceId{1};
}

Object::Object() : instanceId_(nextInstanceId++), liveness_(std::make_shared<Liveness>()) {
    liveness_->object = this;
}

Object::~Object() {
    liveness_->alive = false;
    liveness_->object = nullptr;
}

void Object::Destroy(Object* obj, float delay) {
    if (!Alive(obj)) return;
    if (auto* e = Engine::Current()) e->QueueDestroy(obj, delay);
}

void Object::DestroyRealtime(Object* obj, float delay) {
    if (!Alive(obj)) return;
    if (auto* e = Engine::Current()) e->QueueDestroy(obj, delay, true);
}

void Object::DestroyImmediate(Object* obj) {
    if (!Alive(obj)) return;
    if (auto* e = Engine::Current()) e->DestroyImmediate(obj);
}

void Object::DontDestroyOnLoad(Object* obj) {
    if (!Alive(obj)) return;
    GameObject* go = dynamic_cast<GameObject*>(obj);
    if (!go)
        if (auto* c = dynamic_cast<Component*>(obj)) go = c->gameObject();
    if (!go) return;
    // Starts at the root, so passing a child or a component moves the whole hierarchy to the
    // persistent scene.
    Transform* root = go->transform()->root();
    std::vector<Transform*> stack{root};
    while (!stack.empty()) {
        Transform* t = stack.back();
        stack.pop_back();
        t->gameObject()->scene_ = SceneManager::DontDestroyScene();
        for (auto* c : t->Children()) stack.push_back(c);
    }
}

}  // namespace engine
