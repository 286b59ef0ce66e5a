/*
 * Works the base URL out afresh on each call from shared static strings, so a change to one of
 * them shows at the next call.
 */
#include "startup/WebURLUtil.h"

#include "startup/GameBuildSettings.h"
#include "startup/TextLength.h"

namespace startup {

std::string WebURLUtil::serverURLDev;
std::string WebURLUtil::serverURLAlpha;
std::string WebURLUtil::serverURLDis;
std::string WebURLUtil::testServerURL;
std::string WebURLUtil::specialServerURL;

namespace {

// The URL with "/" at its end, stored back.
const std::string& Slashed(std::string& url) {
    if (url.empty() || url.back() != '/') url += '/';
    return url;
}

std::string& FromSettings(std::string& field, std::string GameBuildSettings::*member) {
    // Once filled, the field is not read from the settings again until something empties it.
    if (field.empty()) field = GameBuildSettings::Instance()->*member;
    return field;
}

}  // namespace

std::string WebURLUtil::serverURL() {
    if (CharacterCount(specialServerURL) > 9) return Slashed(specialServerURL);
    if (CharacterCount(testServerURL) > 9) return Slashed(testServerURL);
    using M = GameBuildSettings::BuildMode;
    switch (GameBuildSettings::mode()) {
        case M::dev: return FromSettings(serverURLDev, &GameBuildSettings::_serverURLDev);
        case M::alpha: return FromSettings(serverURLAlpha, &GameBuildSettings::_serverURLAlpha);
        case M::dis: return FromSettings(serverURLDis, &GameBuildSettings::_serverURLDis);
    }
    return "";
}

}  // namespace startup
