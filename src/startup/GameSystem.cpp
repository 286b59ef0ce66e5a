/*
 * Gathers device facts, size texts and stored values for scripts. Most are read afresh from the
 * engine or GameSettings on each call; the public IP is the exception, kept in _publicIP once the
 * request begun by Init has answered.
 */
#include "startup/GameSystem.h"

#include "engine/Application.h"
#include "engine/Debug.h"
#include "engine/PlayerPrefs.h"
#include "engine/SystemInfo.h"
#include "startup/GameSettings.h"
#include "startup/WebTextRequest.h"

namespace startup {

std::string GameSystem::_publicIP;
std::string GameSystem::publicIPUrl = "http://api.ipify.org/";

void GameSystem::Init() {
    // Returns before the answer is in, so publicIP stays empty until the callback runs.
    WebTextRequest::Request(
        publicIPUrl,
        [](WebTextRequest* r) {
            _publicIP = r->text;
            engine::Debug::Log("PUBLIC IP:" + _publicIP);
        },
        nullptr, kPublicIPAttempts);
}

std::string GameSystem::deviceName() { return engine::SystemInfo::deviceName(); }
std::string GameSystem::deviceModel() { return engine::SystemInfo::deviceModel(); }

std::string GameSystem::deviceType() {
    switch (engine::Application::platform()) {
        case engine::RuntimePlatform::Android: return "Android";
        case engine::RuntimePlatform::IPhonePlayer: return "IOS";
        // Differs from GameSettings::platform, which says "Standalone" for the same platforms.
        default: return "Unknown";
    }
}

std::string GameSystem::carrier() { return GameSettings::Carrier(); }
std::string GameSystem::country() { return GameSettings::CountryCode(); }

std::string GameSystem::networkType() {
    switch (engine::Application::internetReachability()) {
        case engine::NetworkReachability::ReachableViaLocalAreaNetwork: return "WIFI";
        case engine::NetworkReachability::ReachableViaCarrierDataNetwork: return "Carrier";
        default: return "NONE";
    }
}

std::string GameSystem::FormatUtc(std::time_t t) {
    std::tm tm{};
    // Fills the caller's own tm, so no shared static buffer is involved; time 0 gives "1970-01-01
    // 00:00:00".
    gmtime_r(&t, &tm);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &tm);
    return text;
}

std::string GameSystem::time() { return FormatUtc(std::time(nullptr)); }

std::string Tools::fileLengthToString(long long fileLength) {
    // Both divisions drop the remainder: 1,572,864 bytes are 1536 KiB and give "1M", 500,000 bytes
    // give "488K", and 1023 bytes give "0K".
    long long kib = fileLength / 1024;
    long long mib = kib / 1024;
    if (mib >= 1) return std::to_string(mib) + "M";
    return std::to_string(kib % 1024) + "K";
}

std::string Tools::GetSave(const std::string& key) { return engine::PlayerPrefs::GetString(key, ""); }
void Tools::SetSave(const std::string& key, const std::string& value) { engine::PlayerPrefs::SetString(key, value); }

std::string Deeplink::URL() { return engine::Application::absoluteURL(); }

}  // namespace startup
