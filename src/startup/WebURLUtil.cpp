#include "startup/WebURLUtil.h"

#include "startup/GameBuildSettings.h"

namespace startup {

std::string WebURLUtil::serverURLDev;
std::string WebURLUtil::serverURLAlpha;
std::string WebURLUtil::serverURLDis;
std::string WebURLUtil::testServerURL;
std::string WebURLUtil::specialServerURL;

namespace {

size_t Characters(const std::string& s) {
    size_t n = 0;
    for (unsigned char c : s) n += (c & 0xC0) != 0x80;
    return n;
}

// The URL with "/" at its end, stored back.
const std::string& Slashed(std::string& url) {
    if (url.empty() || url.back() != '/') url += '/';
    return url;
}

std::string& FromSettings(std::string& field, std::string GameBuildSettings::*member) {
    if (field.empty()) field = GameBuildSettings::Instance()->*member;
    return field;
}

}  // namespace

std::string WebURLUtil::serverURL() {
    if (Characters(specialServerURL) > 9) return Slashed(specialServerURL);
    if (Characters(testServerURL) > 9) return Slashed(testServerURL);
    using M = GameBuildSettings::BuildMode;
    switch (GameBuildSettings::mode()) {
        case M::dev: return FromSettings(serverURLDev, &GameBuildSettings::_serverURLDev);
        case M::alpha: return FromSettings(serverURLAlpha, &GameBuildSettings::_serverURLAlpha);
        case M::dis: return FromSettings(serverURLDis, &GameBuildSettings::_serverURLDis);
    }
    return "";
}

}  // namespace startup
