/*
 * Answers questions about the running app by reading the current engine's AppInfo at the moment of
 * the call, so nothing is cached here. Every getter but isPlaying goes through Info(), which falls
 * back to a default AppInfo when no engine is current. SetTargetFrameRate and Quit act on the
 * engine itself and do nothing without one.
 */
#include "engine/Application.h"

#include <filesystem>
#include <map>

#include "engine/Debug.h"
#include "engine/Engine.h"

namespace engine {
namespace {
const AppInfo& Info() {
    // Static, so the reference handed back without an engine stays valid after the return.
    static AppInfo none;
    auto* e = Engine::Current();
    return e ? e->Info() : none;
}
}  // namespace

std::string Application::persistentDataPath() { return Info().persistentDataPath; }
std::string Application::streamingAssetsPath() {
    // An app folder of "/app" gives "/app/StreamingAssets"; an empty one gives the relative path
    // "StreamingAssets".
    return (std::filesystem::path(Info().appFolder) / "StreamingAssets").string();
}
std::string Application::dataPath() { return Info().appFolder; }
std::string Application::version() { return Info().version; }
std::string Application::identifier() { return Info().identifier; }
std::string Application::productName() { return Info().productName; }
RuntimePlatform Application::platform() {
    // The comparison is exact and case-sensitive; an empty or unlisted platform string counts as
    // LinuxPlayer.
    return Info().platform == "Android" ? RuntimePlatform::Android
         : Info().platform == "IPhonePlayer" ? RuntimePlatform::IPhonePlayer
                                              : RuntimePlatform::LinuxPlayer;
}
static const std::map<std::string, SystemLanguage>& LanguageNames() {
    static const std::map<std::string, SystemLanguage> names{
        {"Arabic", SystemLanguage::Arabic}, {"Chinese", SystemLanguage::Chinese}, {"Dutch", SystemLanguage::Dutch},
        {"English", SystemLanguage::English}, {"French", SystemLanguage::French}, {"German", SystemLanguage::German},
        {"Indonesian", SystemLanguage::Indonesian}, {"Italian", SystemLanguage::Italian},
        {"Japanese", SystemLanguage::Japanese}, {"Korean", SystemLanguage::Korean},
        {"Portuguese", SystemLanguage::Portuguese}, {"Russian", SystemLanguage::Russian},
        {"Spanish", SystemLanguage::Spanish}, {"Thai", SystemLanguage::Thai}, {"Turkish", SystemLanguage::Turkish},
        {"Vietnamese", SystemLanguage::Vietnamese}, {"ChineseSimplified", SystemLanguage::ChineseSimplified},
        {"ChineseTraditional", SystemLanguage::ChineseTraditional}, {"Norwegian", SystemLanguage::Norwegian},
        {"Swedish", SystemLanguage::Swedish}};
    return names;
}

const char* SystemLanguageName(SystemLanguage language) {
    // The map is keyed by name, so the reverse lookup scans it. The returned pointer stays valid
    // because the static map never changes.
    for (auto& [name, value] : LanguageNames())
        if (value == language) return name.c_str();
    return "Unknown";
}

SystemLanguage Application::systemLanguage() {
    // Letter case counts: "English" is found, while "english" gives Unknown.
    auto it = LanguageNames().find(Info().systemLanguage);
    return it == LanguageNames().end() ? SystemLanguage::Unknown : it->second;
}
int Application::targetFrameRate() { return Info().targetFrameRate; }
void Application::SetTargetFrameRate(int fps) {
    if (auto* e = Engine::Current()) e->MutableInfo().targetFrameRate = fps;
}
bool Application::isPlaying() { return Engine::Current() != nullptr; }
bool Application::isMobilePlatform() { return platform() == RuntimePlatform::Android; }
NetworkReachability Application::internetReachability() {
    // The stored number is cast unchecked, so it must follow the enum's numbering: 2 becomes
    // ReachableViaLocalAreaNetwork.
    return static_cast<NetworkReachability>(Info().internetReachability);
}
std::string Application::absoluteURL() { return Info().absoluteURL; }
void Application::OpenURL(const std::string& url) { Debug::Log("Application.OpenURL: " + url); }
void Application::Quit() {
    if (auto* e = Engine::Current()) e->RequestQuit();
}

}  // namespace engine
