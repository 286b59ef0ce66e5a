/*
 * Answers for the app and the device from the engine, the stored settings and a twin class per
 * platform. UUID and systemLanguageType look in PlayerPrefs first and fall back on a new GUID or
 * the device language; UUID also stores what it made, until RemoveRegisterInfo blanks it. The
 * device calls at the end ask OnIPhone each time and pass straight on to the twin it selects.
 */
#include "startup/GameSettings.h"

#include <cctype>
#include <climits>
#include <random>

#include "engine/Debug.h"
#include "engine/PlayerPrefs.h"
#include "engine/SystemInfo.h"
#include "startup/TextLength.h"

namespace startup {
namespace {

// Everything that is not an iPhone, desktop included, takes the Android twin in the calls below.
bool OnIPhone() { return engine::Application::platform() == engine::RuntimePlatform::IPhonePlayer; }

// A whole decimal integer, with optional surrounding white space and sign, that fits 32 bits.
bool ParseInt(const std::string& s, int& out) {
    size_t i = 0, end = s.size();
    while (i < end && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
    while (end > i && std::isspace(static_cast<unsigned char>(s[end - 1]))) --end;
    bool negative = false;
    // At most one sign is taken: "-5" gives -5, while "--5" fails at the digit test.
    if (i < end && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    // Empty text, blanks alone or a lone sign end here, since no digit is left.
    if (i == end) return false;
    long long v = 0;
    for (; i < end; ++i) {
        if (!std::isdigit(static_cast<unsigned char>(s[i]))) return false;
        v = v * 10 + (s[i] - '0');
        // Checked after each digit, so v cannot overflow however long the text is. The limit is
        // one above INT_MAX to let "-2147483648" through; the check after the sign is applied
        // turns down the positive 2147483648.
        if (v > 2147483648LL) return false;
    }
    if (negative) v = -v;
    if (v > INT_MAX || v < INT_MIN) return false;
    // Written only on success, so a caller's default survives a text that fails to parse.
    out = int(v);
    return true;
}

}  // namespace

std::string GameSettings::packageName = "com.larkvane.vq";

std::string GameSettings::platform() {
    switch (engine::Application::platform()) {
        case engine::RuntimePlatform::Android: return "Android";
        case engine::RuntimePlatform::IPhonePlayer: return "IOS";
        default: return "Standalone";
    }
}

std::string GameSettings::versionName() { return engine::Application::version(); }
std::string GameSettings::bundleIdentifier() { return engine::Application::identifier(); }

std::string GameSettings::UUID() {
    std::string stored = engine::PlayerPrefs::GetString("OpenUUID", "0");
    // The default "0" and the blank left by RemoveRegisterInfo are both too short to pass, so
    // either leads to a new id. A GUID has 36 characters and is returned as stored.
    if (CharacterCount(stored) > 9) return stored;
    std::string made = NewGuid();
    engine::PlayerPrefs::SetString("OpenUUID", made);
    return made;
}

std::string GameSettings::NewGuid() {
    // Seeded once, at the first call; later calls continue the same sequence, so two ids made in
    // one run differ.
    static std::mt19937_64 gen{std::random_device{}()};
    uint64_t hi = gen(), lo = gen();
    // A random GUID: version 4, RFC 4122 variant.
    hi = (hi & ~0xF000ull) | 0x4000ull;
    // The top two bits of lo become binary 10, so the fourth group starts with 8, 9, a or b: f123
    // turns into b123. The line before sets the third group's first digit to 4 in the same way:
    // abcd turns into 4bcd.
    lo = (lo & ~(0xC000ull << 48)) | (0x8000ull << 48);
    // 32 digits, 4 hyphens and the terminating zero.
    char text[37];
    std::snprintf(text, sizeof text, "%08x-%04x-%04x-%04x-%012llx", unsigned(hi >> 32), unsigned((hi >> 16) & 0xFFFF),
                  unsigned(hi & 0xFFFF), unsigned(lo >> 48), static_cast<unsigned long long>(lo & 0xFFFFFFFFFFFFull));
    return text;
}

std::string GameSettings::systemLanguage() { return engine::SystemLanguageName(engine::Application::systemLanguage()); }

int GameSettings::LanguageTypeOf(engine::SystemLanguage language) {
    using L = engine::SystemLanguage;
    switch (language) {
        case L::German: return 1;
        case L::Russian: return 2;
        case L::French: return 3;
        case L::Dutch: return 4;
        case L::Norwegian: return 5;
        case L::Portuguese: return 6;
        case L::Japanese: return 7;
        case L::Turkish: return 8;
        case L::Spanish: return 9;
        case L::Italian: return 10;
        // Chinese without a stated script counts as simplified.
        case L::ChineseSimplified:
        case L::Chinese: return 12;
        case L::ChineseTraditional: return 13;
        case L::Korean: return 14;
        case L::Thai: return 15;
        case L::Vietnamese: return 16;
        default: return 11;
    }
}

int GameSettings::systemLanguageType() {
    int stored = 0;
    // A stored text that is not an integer counts as unset.
    if (ParseInt(engine::PlayerPrefs::GetString("language", "0"), stored) && stored > 0) return stored;
    return LanguageTypeOf(engine::Application::systemLanguage());
}

int GameSettings::targetFrameRate() { return engine::Application::targetFrameRate(); }
void GameSettings::SetTargetFrameRate(int fps) { engine::Application::SetTargetFrameRate(fps); }

// Blanks the keys instead of deleting them. The empty "OpenUUID" fails the length test in UUID, so
// the next read makes a new id.
void GameSettings::RemoveRegisterInfo() {
    engine::PlayerPrefs::SetString("AccountType", "");
    engine::PlayerPrefs::SetString("AccountID", "");
    engine::PlayerPrefs::SetString("OpenUUID", "");
}

void GameSettings::CopyToClipboard(const std::string&) {}
void GameSettings::ToRate() {}
void GameSettings::OpenURL(const std::string& url) { engine::Application::OpenURL(url); }
void GameSettings::SetQuality(int index) { engine::QualitySettings::SetQualityLevel(index); }

void GameSettings::QuitGame() {
    try {
        engine::Debug::Log("Quit Vantrel");
        // Must come before the exit call, which ends the process and gives no later chance to
        // save.
        engine::PlayerPrefs::Save();
        java::JavaClass("java.lang.System").CallStatic("exit", {0});
    } catch (const std::exception& e) {
        engine::Debug::LogError(std::string("GameSettings :: Quit has exception ") + e.what());
    }
}

bool GameSettings::IsTestAppInstalled() {
    return OnIPhone() ? GameSettingsIOS::IsTestAppInstalled() : GameSettingsAndroid::IsTestAppInstalled();
}
double GameSettings::GetBrightness() {
    return OnIPhone() ? GameSettingsIOS::GetBrightness() : GameSettingsAndroid::GetBrightness();
}
void GameSettings::SetBrightness(double brightness) {
    OnIPhone() ? GameSettingsIOS::SetBrightness(brightness) : GameSettingsAndroid::SetBrightness(brightness);
}
void GameSettings::SetWakeLock(bool isEnabled) {
    OnIPhone() ? GameSettingsIOS::SetWakeLock(isEnabled) : GameSettingsAndroid::SetWakeLock(isEnabled);
}
std::string GameSettings::CountryCode() {
    return OnIPhone() ? GameSettingsIOS::CountryCode() : GameSettingsAndroid::CountryCode();
}
std::string GameSettings::Carrier() { return OnIPhone() ? GameSettingsIOS::Carrier() : GameSettingsAndroid::Carrier(); }
std::string GameSettings::Channel() { return OnIPhone() ? GameSettingsIOS::Channel() : GameSettingsAndroid::Channel(); }
void GameSettings::RefreshImage(const std::string& imagePath) {
    OnIPhone() ? GameSettingsIOS::RefreshImage(imagePath) : GameSettingsAndroid::RefreshImage(imagePath);
}

}  // namespace startup
