#pragma once
// The build mode, read from the component on the built-in template "Build/settings".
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

    // The component of the built-in template, found on first use and kept. A missing template
    // or component raises: no build can guess its own mode.
    static GameBuildSettings* Instance();
    static BuildMode mode() { return Instance()->_mode; }
    static UploadMode uploadMode() { return Instance()->_uploadMode; }

    template <class V> static void Describe(V& v) {
        v.template Base<engine::MonoBehaviour>();
        v.Field("_mode", &GameBuildSettings::_mode);
        v.Field("_uploadMode", &GameBuildSettings::_uploadMode);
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
