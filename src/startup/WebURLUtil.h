#pragma once
// The version service's base URLs. The three of the build modes come from the build settings
// (an empty field is filled from them on first use); the loading page empties the test and the
// special server URL when it starts.
#include <string>

namespace startup {

class WebURLUtil {
public:
    static std::string serverURLDev;
    static std::string serverURLAlpha;
    static std::string serverURLDis;
    // Set by the test-device server chooser.
    static std::string testServerURL;
    // Set by the update flow when a reply names a special server; kept for the next run.
    static std::string specialServerURL;

    // The special server, else the test server (each with "/" appended and stored back), else the
    // build mode's base URL; empty for an unknown mode.
    static std::string serverURL();
    static std::string serverInfoURL() { return serverURL() + "androidFullInfo"; }

    template <class V> static void Describe(V& v) {
        v.StaticProperty("serverURL", &WebURLUtil::serverURL, nullptr);
        v.StaticProperty("serverInfoURL", &WebURLUtil::serverInfoURL, nullptr);
    }
};

}  // namespace startup
