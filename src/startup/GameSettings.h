#pragma once
// Static facts and calls about the app and the device: platform tags, version and package, the
// device UUID and the stored account keys, the language type, quitting, screen and device calls.
// The device calls go to the Android twin, which calls the app's Java utility class; the iPhone
// twin is empty.
#include <functional>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/Application.h"
#include "java/Java.h"

namespace startup {

class GameSettings {
public:
    // The package name sent to the version service; not the installed app's identifier.
    static std::string packageName;

    // "Android", "IOS" on an iPhone, "Standalone" elsewhere.
    static std::string platform();
    // Always "Android": the version service serves the Android path.
    static std::string fakePlatform() { return "Android"; }
    static std::string versionName();
    static std::string bundleIdentifier();
    // Made once per installation (and again after RemoveRegisterInfo), kept under "OpenUUID".
    static std::string UUID();
    // The version request record: a new JSON object on each read, its 14 keys in the service's
    // order, every value a text ("channel" only for the three store builds that have one).
    static nlohmann::ordered_json versionInfoData();
    // Its text, which is what Lua reads as versionInfoData.
    static std::string versionInfoText() { return versionInfoData().dump(); }
    // The engine's name of the device language.
    static std::string systemLanguage();
    // A stored "language" above 0 wins; else the device language decides (11 for any other).
    static int systemLanguageType();
    static int targetFrameRate();
    static void SetTargetFrameRate(int fps);

    static void RemoveRegisterInfo();
    static void CopyToClipboard(const std::string& text);
    static void OpenURL(const std::string& url);
    // Saves the settings and exits through the Java side; a failure is logged and the game goes on.
    static void QuitGame();
    static bool IsTestAppInstalled();
    static double GetBrightness();
    static void SetBrightness(double brightness);
    static void SetQuality(int index);
    static void SetWakeLock(bool isEnabled);
    static void ToRate();
    static std::string CountryCode();
    static std::string Carrier();
    static std::string Channel();
    static void RefreshImage(const std::string& imagePath);

    // The language type a device language leads to.
    static int LanguageTypeOf(engine::SystemLanguage language);
    // A fresh GUID: 32 lower-case hexadecimal digits in the groups 8-4-4-4-12.
    static std::string NewGuid();

    template <class V> static void Describe(V& v) {
        v.StaticField("packageName", &GameSettings::packageName);
        v.StaticProperty("platform", &GameSettings::platform, nullptr);
        v.StaticProperty("fakePlatform", &GameSettings::fakePlatform, nullptr);
        v.StaticProperty("versionName", &GameSettings::versionName, nullptr);
        v.StaticProperty("bundleIdentifier", &GameSettings::bundleIdentifier, nullptr);
        v.StaticProperty("UUID", &GameSettings::UUID, nullptr);
        v.StaticProperty("versionInfoData", &GameSettings::versionInfoText, nullptr);
        v.StaticProperty("systemLanguage", &GameSettings::systemLanguage, nullptr);
        v.StaticProperty("systemLanguageType", &GameSettings::systemLanguageType, nullptr);
        v.StaticProperty("targetFrameRate", &GameSettings::targetFrameRate, &GameSettings::SetTargetFrameRate);
        v.StaticMethod("RemoveRegisterInfo", &GameSettings::RemoveRegisterInfo);
        v.StaticMethod("CopyToClipboard", &GameSettings::CopyToClipboard);
        v.StaticMethod("OpenURL", &GameSettings::OpenURL);
        v.StaticMethod("QuitGame", &GameSettings::QuitGame);
        v.StaticMethod("IsTestAppInstalled", &GameSettings::IsTestAppInstalled);
        v.StaticMethod("GetBrightness", &GameSettings::GetBrightness);
        v.StaticMethod("SetBrightness", &GameSettings::SetBrightness);
        v.StaticMethod("SetQuality", &GameSettings::SetQuality);
        v.StaticMethod("SetWakeLock", &GameSettings::SetWakeLock);
        v.StaticMethod("ToRate", &GameSettings::ToRate);
        v.StaticMethod("CountryCode", &GameSettings::CountryCode);
        v.StaticMethod("Carrier", &GameSettings::Carrier);
        v.StaticMethod("Channel", &GameSettings::Channel);
        v.StaticMethod("RefreshImage", &GameSettings::RefreshImage);
    }
};

// One call each into the Java class com.larkvane.vq.util.AndroidUtil; "activity" is the app's
// current Java activity.
class GameSettingsAndroid {
public:
    static constexpr const char* kUtilClass = "com.larkvane.vq.util.AndroidUtil";
    // The app that marks a test device.
    static constexpr const char* kTestApp = "lvtestdevice";

    // The handle on the utility class, made on first use.
    static std::unique_ptr<java::JavaClass> _utilClass;
    // Where the activity comes from. The platform services, built after this folder, point it at
    // their one cached activity; until then it is read here, once, from the app's main activity
    // class.
    static std::function<java::ObjectRef()> activitySource;
    static java::ObjectRef activity();
    // Forgets the handles and the activity read here (a new process, for tests).
    static void Reset();

    static bool IsTestAppInstalled();
    static double GetBrightness();
    static void SetBrightness(double brightness);
    static void SetWakeLock(bool isEnabled);
    static std::string CountryCode();
    static std::string Carrier();
    static void RefreshImage(const std::string& imagePath);
    static std::string Channel();
};

// The iPhone twin: constants, and calls that do nothing.
class GameSettingsIOS {
public:
    static bool IsTestAppInstalled() { return false; }
    static double GetBrightness() { return 0; }
    static void SetBrightness(double) {}
    static void SetWakeLock(bool) {}
    static std::string CountryCode() { return {}; }
    static std::string Carrier() { return {}; }
    static void RefreshImage(const std::string&) {}
    static std::string Channel() { return {}; }
};

}  // namespace startup
