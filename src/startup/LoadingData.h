#pragma once
// Start-up state kept for Lua.
#include <memory>

#include "startup/VersionInfoData.h"

namespace startup {

class LoadingData {
public:
    // Set by the loading page and the development boot; only Lua reads it.
    static bool forceBundle;
    // The reply of the last answered version request (a special server's replaces the first).
    static std::shared_ptr<VersionInfoData> versionInfoData;

    template <class V> static void Describe(V& v) {
        v.StaticField("forceBundle", &LoadingData::forceBundle);
        v.StaticField("versionInfoData", &LoadingData::versionInfoData);
    }
};

}  // namespace startup
