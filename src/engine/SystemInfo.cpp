/*
 * Answers device facts from the app's settings where these name the device, and otherwise asks the
 * system on each request; a failed system call yields "unknown" or 0.
 */
#include "engine/SystemInfo.h"

#include <sys/utsname.h>
#include <unistd.h>

#include "engine/Engine.h"

namespace engine {
namespace {
int qualityLevel = 0;
}

std::string SystemInfo::deviceName() {
    if (auto* e = Engine::Current(); e && !e->Info().deviceName.empty()) return e->Info().deviceName;
    char name[256] = {};
    // The last byte is kept out of the call and stays zero, so a name that was cut off still ends.
    if (gethostname(name, sizeof name - 1) != 0 || !name[0]) return "unknown";
    return name;
}

std::string SystemInfo::deviceModel() {
    if (auto* e = Engine::Current(); e && !e->Info().deviceModel.empty()) return e->Info().deviceModel;
    utsname u{};
    if (uname(&u) != 0) return "unknown";
    return std::string(u.sysname) + " " + u.machine;
}

std::string SystemInfo::operatingSystem() {
    utsname u{};
    if (uname(&u) != 0) return "unknown";
    return std::string(u.sysname) + " " + u.release;
}

int SystemInfo::systemMemorySize() {
    long pages = sysconf(_SC_PHYS_PAGES), page = sysconf(_SC_PAGESIZE);
    if (pages <= 0 || page <= 0) return 0;
    // Widened before multiplying so that the product fits: 1048576 pages of 4096 bytes give 4096.
    return int((static_cast<long long>(pages) * page) / (1024 * 1024));
}

int QualitySettings::GetQualityLevel() { return qualityLevel; }
void QualitySettings::SetQualityLevel(int index) { qualityLevel = index; }

}  // namespace engine
