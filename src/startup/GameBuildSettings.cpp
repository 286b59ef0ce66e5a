/*
 * Supplies the build settings that live on a template's component and builds URLs from them.
 * Instance finds the component and keeps a handle, which the static getters go through.
 */
#include "startup/GameBuildSettings.h"

#include <stdexcept>
#include <string>

#include "engine/GameObject.h"
#include "engine/Resources.h"

namespace startup {

engine::Handle<GameBuildSettings> GameBuildSettings::_instance;

GameBuildSettings* GameBuildSettings::Instance() {
    // A failed lookup throws before the handle is set, so the next call tries again.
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

std::string GameBuildSettings::loginURL() {
    GameBuildSettings* s = Instance();
    // The mode is not consulted: a dev build gets the release address here too.
    return s->_loginURL.empty() ? s->_serverURLDis + "androidFullInfo" : s->_loginURL;
}

std::string GameBuildSettings::fallbackURL(int index) {
    GameBuildSettings* s = Instance();
    return FallbackURLFor(s->_fallbackAddresses, s->_fallbackPort, index);
}

std::string GameBuildSettings::FallbackURLFor(const std::vector<std::string>& addresses, int port, int index) {
    if (addresses.empty()) return "";
    // With two addresses, index 0 gives the first and 5 the second; a single address serves every
    // index.
    const std::string& address = index == 0 || addresses.size() < 2 ? addresses[0] : addresses[1];
    return "http://" + address + ":" + std::to_string(port) + "/androidFullInfo";
}

}  // namespace startup
