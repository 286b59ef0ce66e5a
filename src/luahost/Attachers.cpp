/*
 * Scans the list in order, so a repeated name yields the earliest live behaviour and no match
 * yields null.
 */
#include "luahost/Attachers.h"

namespace luahost {

engine::MonoBehaviour* MonoBehaviourAttacher::FindBehaviourByName(const std::string& name) const {
    for (const auto& h : behaviourList)
        if (auto* b = h.Get(); b && b->gameObject()->GetName() == name) return b;
    return nullptr;
}

}  // namespace luahost
