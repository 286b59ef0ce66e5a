#include "startup/GameBuildSettings.h"

#include <stdexcept>
#include <string>

#include "engine/GameObject.h"
#include "engine/Resources.h"

namespace startup {

engine::Handle<GameBuildSettings> GameBuildSettings::_instance;

GameBuildSettings* GameBuildSettings::Instance() {
    if (auto* s = _instance.Get()) return s;
    engine::GameObject* t = engine::Resources::LoadTemplate(kResource);
    if (!t) throw std::runtime_error(std::string("GameBuildSettings: the built-in template ") + kResource + " is missing");
    auto* s = t->GetComponent<GameBuildSettings>();
    if (!s)
        throw std::runtime_error(std::string("GameBuildSettings: the template ") + kResource +
                                 " has no GameBuildSettings component");
    _instance = s;
    return s;
}

}  // namespace startup
