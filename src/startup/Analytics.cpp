#include "startup/Analytics.h"

#include "engine/Debug.h"

namespace startup {

Analytics::Simple Analytics::recordSimple;
Analytics::Seg Analytics::recordSeg;

void Analytics::RecordSimple(const std::string& eventName) {
    // A copy: the facade may replace the slot while it runs.
    if (Simple f = recordSimple) return f(eventName);
    engine::Debug::Log("Analytics (no service): " + eventName);
}

void Analytics::RecordSeg(const std::string& eventName, const std::string& keys, const std::string& values) {
    if (Seg f = recordSeg) return f(eventName, keys, values);
    engine::Debug::Log("Analytics (no service): " + eventName + " " + keys + "=" + values);
}

}  // namespace startup
