/*
 * Registers a waking object under its tag, or removes it when another object already holds that
 * tag.
 */
#include "startup/OneInstance.h"

#include "engine/GameObject.h"

namespace startup {

std::map<std::string, engine::Handle<engine::GameObject>> OneInstance::dict;

void OneInstance::Awake() {
    auto it = dict.find(tagName);
    // An entry whose handle gives null counts as free.
    if (it != dict.end() && it->second.Get() && it->second.Get() != gameObject()) {
        gameObject()->SetActive(false);
        engine::Object::Destroy(gameObject());
        return;
    }
    dict[tagName] = gameObject();
}

}  // namespace startup
