#pragma once
// The build mode, read from the component on the built-in template "Build/settings".
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/Reflection.h"

namespace startup {

class GameBuildSettings : public engine::MonoBehaviour {
public:
    // Development, alpha test and release.
    enum class BuildMode : int { dev = 0, alpha = 1, dis = 2 };
    enum class UploadMode : int { normal = 0, alpha = 1 };

    static constexpr const char* kResource = "Build/settings";

    BuildMode _mode = BuildMode::dev;
    UploadMode _uploadMode = UploadMode::normal;
    // Where the version service is, per build mode: https URLs ending in "/". A deployment (or a
    // test on loopback) sets them on the template.
    std::string _serverURLDev = "https://version-dev.larkvane.com/vq/";
    std::string _serverURLAlpha = "https://version-dev.larkvane.com/vq/";  // the same host as dev
    std::string _serverURLDis = "https://version.larkvane.com/vq/";
    // The release login endpoint; empty: the release base URL followed by "androidFullInfo".
    std::string _loginURL;
    // The two fixed addresses a release build asks after a name-resolution or TLS failure. They
    // are plain HTTP: the deployed service answers there, and the failure that brought the
    // request here may be the TLS set-up itself.
    std::vector<std::string> _fallbackAddresses = {"203.0.113.30", "203.0.113.31"};
    int _fallbackPort = 8030;

    // The component of the built-in template, found on first use and kept. A missing template
    // or component raises: no build can guess its own mode.
    static GameBuildSettings* Instance();
    static BuildMode mode() { return Instance()->_mode; }
    static UploadMode uploadMode() { return Instance()->_uploadMode; }
    static std::string loginURL();
    // The IP request's URL for the stored address index: 0 takes the first address, any other
    // value the second.
    static std::string fallbackURL(int index);
    static std::string FallbackURLFor(const std::vector<std::string>& addresses, int port, int index);

    template <class V> static void Describe(V& v) {
        v.template Base<engine::MonoBehaviour>();
        v.Field("_mode", &GameBuildSettings::_mode);
        v.Field("_uploadMode", &GameBuildSettings::_uploadMode);
        v.Field("_serverURLDev", &GameBuildSettings::_serverURLDev);
        v.Field("_serverURLAlpha", &GameBuildSettings::_serverURLAlpha);
        v.Field("_serverURLDis", &GameBuildSettings::_serverURLDis);
        v.Field("_loginURL", &GameBuildSettings::_loginURL);
        v.Field("_fallbackAddresses", &GameBuildSettings::_fallbackAddresses);
        v.Field("_fallbackPort", &GameBuildSettings::_fallbackPort);
    }

private:
    static engine::Handle<GameBuildSettings> _instance;
};

}  // namespace startup

template <> struct engine::Reflect<startup::GameBuildSettings::BuildMode> {
    template <class V> static void Describe(V& v) {
        using M = startup::GameBuildSettings::BuildMode;
        v.Value("dev", M::dev);
        v.Value("alpha", M::alpha);
        v.Value("dis", M::dis);
    }
};

template <> struct engine::Reflect<startup::GameBuildSettings::UploadMode> {
    template <class V> static void Describe(V& v) {
        using M = startup::GameBuildSettings::UploadMode;
        v.Value("normal", M::normal);
        v.Value("alpha", M::alpha);
    }
};
