#include "luahost/Attachers.h"

namespace luahost {

engine::MonoBehaviour* MonoBehaviourAttacher::FindBehaviourByName(const std::string& name) const {
    for (auto* b : behaviourList)
        if (engine::Object::Alive(b) && b->gameObject()->GetName() == name) return b;
    return nullptr;
}

}  // namespace luahost
