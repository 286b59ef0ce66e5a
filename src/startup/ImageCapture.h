#pragma once
#include <functional>
#include <string>

#include "engine/Component.h"
#include "engine/Routine.h"

namespace startup {

// Saves the screen as a PNG file in the persistent folder and reports the file's path.
class ImageCapture : public engine::MonoBehaviour {
public:
    std::string fileName = "default";
    std::function<void(const std::string&)> endCallback;

    // The name becomes a file name: one with '/' or ".." is refused (std::invalid_argument).
    static void Capture(const std::string& name, std::function<void(const std::string&)> endCallback);

    template <class V> static void Describe(V& v) {
        v.template Base<engine::MonoBehaviour>();
        v.StaticMethod("Capture", &ImageCapture::Capture);
    }

private:
    static engine::Routine CaptureRoutine(ImageCapture* self);
};

class LogOutput {
public:
    // File logging is not kept on this platform.
    static void Log(const std::string& /*text*/, const std::string& /*fileName*/) {}

    template <class V> static void Describe(V& v) { v.StaticMethod("Log", &LogOutput::Log); }
};

}  // namespace startup
