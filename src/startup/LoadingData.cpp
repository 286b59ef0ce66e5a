/*
 * Defines the two static fields; no version data is held until something stores it.
 */
#include "startup/LoadingData.h"

namespace startup {

bool LoadingData::forceBundle = false;
std::shared_ptr<VersionInfoData> LoadingData::versionInfoData;

}  // namespace startup
