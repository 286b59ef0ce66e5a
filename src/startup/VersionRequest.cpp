// The version request record, GameSettings.versionInfoData.
#include <nlohmann/json.hpp>

#include "engine/Debug.h"
#include "engine/PlayerPrefs.h"
#include "engine/SystemInfo.h"
#include "startup/GameSettings.h"
#include "startup/TextLength.h"

namespace startup {
namespace {

// The store channels that have a channel of their own, by app identifier.
const char* ChannelOf(const std::string& identifier) {
    if (identifier == "com.larkvane.vq.official") return "official";
    if (identifier == "com.larkvane.vq.huawei") return "huawei";
    if (identifier == "com.larkvane.vq.mi") return "xiaomi";
    return nullptr;
}

}  // namespace

nlohmann::ordered_json GameSettings::versionInfoData() {
    std::string country = CountryCode(), carrier = Carrier();
    engine::Debug::Log("INFO:" + country + "/" + carrier);
    std::string accountId = engine::PlayerPrefs::GetString("AccountID", "");
    std::string accountType = engine::PlayerPrefs::GetString("AccountType", "");
    // Too short an ID, or no type: the device stands for the player.
    if (CharacterCount(accountId) < 6 || accountType.empty()) {
        accountId = UUID();
        accountType = "uuid";
    }
    nlohmann::ordered_json j;
    j["packageName"] = packageName;
    j["version"] = versionName();
    j["language"] = std::to_string(systemLanguageType());
    j["country"] = country;
    j["device"] = engine::SystemInfo::deviceModel();
    j["deviceName"] = engine::SystemInfo::deviceName();
    j["resolutions"] = "";
    j["carrier"] = carrier;
    j["platform"] = platform();
    j["os"] = engine::SystemInfo::operatingSystem();
    j["memory"] = std::to_string(engine::SystemInfo::systemMemorySize());
    if (const char* channel = ChannelOf(bundleIdentifier())) j["channel"] = channel;
    j["accountId"] = accountId;
    j["accountType"] = accountType;
    return j;
}

}  // namespace startup
