#pragma once
// Analytics events from start-up code. The analytics facade lives in the platform folder, which
// is built after this one, so start-up code records through these slots and the platform folder
// points them at its facade when it registers. Until then an event is only logged.
#include <functional>
#include <string>

namespace startup {

class Analytics {
public:
    using Simple = std::function<void(const std::string& eventName)>;
    using Seg = std::function<void(const std::string& eventName, const std::string& keys, const std::string& values)>;

    static Simple recordSimple;
    static Seg recordSeg;

    static void RecordSimple(const std::string& eventName);
    static void RecordSeg(const std::string& eventName, const std::string& keys, const std::string& values);
};

}  // namespace startup
