#include "startup/GameSettings.h"

namespace startup {

bool GameSettingsAndroid::IsTestAppInstalled() { return false; }
double GameSettingsAndroid::GetBrightness() { return 0; }
void GameSettingsAndroid::SetBrightness(double) {}
void GameSettingsAndroid::SetWakeLock(bool) {}
std::string GameSettingsAndroid::CountryCode() { return {}; }
std::string GameSettingsAndroid::Carrier() { return {}; }
void GameSettingsAndroid::RefreshImage(const std::string&) {}
std::string GameSettingsAndroid::Channel() { return {}; }

}  // namespace startup
