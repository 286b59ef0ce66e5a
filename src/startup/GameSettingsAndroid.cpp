/*
 * Forwards each device call to a static method of one Java class, passing the current activity
 * where the method needs it. Util makes the class handle on first use, and activity supplies the
 * activity from the installed source or from its own cached read.
 */
#include "startup/GameSettings.h"

namespace startup {
namespace {

std::unique_ptr<java::JavaClass> mainActivityClass;
java::ObjectRef ownActivity;
bool ownActivityRead = false;

java::JavaClass& Util() {
    if (!GameSettingsAndroid::_utilClass) GameSettingsAndroid::_utilClass = std::make_unique<java::JavaClass>(GameSettingsAndroid::kUtilClass);
    return *GameSettingsAndroid::_utilClass;
}

}  // namespace

std::unique_ptr<java::JavaClass> GameSettingsAndroid::_utilClass;
std::function<java::ObjectRef()> GameSettingsAndroid::activitySource;

java::ObjectRef GameSettingsAndroid::activity() {
    // An installed source is asked on every call and wins even after the activity was read here.
    if (activitySource) return activitySource();
    if (!ownActivityRead) {
        mainActivityClass = std::make_unique<java::JavaClass>("com.larkvane.vq.MainActivity");
        ownActivity = mainActivityClass->GetStatic("currentActivity");
        // Set last, so a read that throws is tried again; a null result counts as read and is
        // kept.
        ownActivityRead = true;
    }
    return ownActivity;
}

// Leaves activitySource installed; only the handles and the cached read start afresh.
void GameSettingsAndroid::Reset() {
    _utilClass.reset();
    mainActivityClass.reset();
    ownActivity.reset();
    ownActivityRead = false;
}

bool GameSettingsAndroid::IsTestAppInstalled() { return Util().CallStatic<bool>("IsAppInstalled", {activity(), kTestApp}); }

// The Java side works in float, so the value is widened here and narrowed in SetBrightness.
double GameSettingsAndroid::GetBrightness() { return double(Util().CallStatic<float>("GetBrightness", {activity()})); }

void GameSettingsAndroid::SetBrightness(double brightness) {
    Util().CallStatic("SetBrightness", {activity(), float(brightness)});
}

void GameSettingsAndroid::SetWakeLock(bool isEnabled) { Util().CallStatic("SetWakeLock", {activity(), isEnabled}); }

std::string GameSettingsAndroid::CountryCode() { return Util().CallStatic<std::string>("getCountry"); }

std::string GameSettingsAndroid::Carrier() { return Util().CallStatic<std::string>("getCarrierName", {activity()}); }

void GameSettingsAndroid::RefreshImage(const std::string& imagePath) {
    Util().CallStatic("RefreshImage", {activity(), imagePath});
}

std::string GameSettingsAndroid::Channel() { return Util().CallStatic<std::string>("getChannel", {activity()}); }

}  // namespace startup
