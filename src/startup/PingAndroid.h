#pragma once
// A bridge to the app's Java ping class. Nothing in the host uses it.
#include <memory>
#include <string>

#include "java/Java.h"

namespace startup {

class PingAndroid {
public:
    static constexpr const char* kPingClass = "com.larkvane.vq.util.PingUtil";
    static std::unique_ptr<java::JavaClass> _mainClazz;

    java::ObjectRef pingObj;

    // Starts a ping of the address on the Java side and keeps its object.
    explicit PingAndroid(const std::string& address);
    bool isDone() const;
    int time() const;
    void DestroyPing() {}
};

}  // namespace startup
