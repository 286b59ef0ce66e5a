#pragma once
// Facts about the device. The app's settings may name the device; otherwise the machine's own
// host name and kernel stand in for it.
#include <string>

namespace engine {

class SystemInfo {
public:
    // The user-visible name of the device.
    static std::string deviceName();
    // The device's model text.
    static std::string deviceModel();
    // The operating system's name and version ("Linux 6.1.0-18-amd64").
    static std::string operatingSystem();
    // The device's memory in megabytes.
    static int systemMemorySize();

    template <class V> static void Describe(V& v) {
        v.StaticProperty("deviceName", &SystemInfo::deviceName, nullptr);
        v.StaticProperty("deviceModel", &SystemInfo::deviceModel, nullptr);
        v.StaticProperty("operatingSystem", &SystemInfo::operatingSystem, nullptr);
        v.StaticProperty("systemMemorySize", &SystemInfo::systemMemorySize, nullptr);
    }
};

// The rendering quality level: held for the platform, nothing here draws.
class QualitySettings {
public:
    static int GetQualityLevel();
    static void SetQualityLevel(int index);

    template <class V> static void Describe(V& v) {
        v.StaticMethod("GetQualityLevel", &QualitySettings::GetQualityLevel);
        v.StaticMethod("SetQualityLevel", &QualitySettings::SetQualityLevel);
    }
};

}  // namespace engine
