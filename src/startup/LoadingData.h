#pragma once
// Start-up state kept for Lua.

namespace startup {

class LoadingData {
public:
    // Set by the loading page and the development boot; only Lua reads it.
    static bool forceBundle;

    template <class V> static void Describe(V& v) { v.StaticField("forceBundle", &LoadingData::forceBundle); }
};

}  // namespace startup
