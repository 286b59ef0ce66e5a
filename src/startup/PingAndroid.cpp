#include "startup/PingAndroid.h"

namespace startup {

std::unique_ptr<java::JavaClass> PingAndroid::_mainClazz;

PingAndroid::PingAndroid(const std::string& address) {
    if (!_mainClazz) _mainClazz = std::make_unique<java::JavaClass>(kPingClass);
    pingObj = _mainClazz->CallStatic<java::ObjectRef>("Ping", {address});
}

// A ping the Java side did not start answers as the bridge's failed calls do.
bool PingAndroid::isDone() const { return pingObj && pingObj->Call<bool>("getIsDone"); }

int PingAndroid::time() const { return pingObj ? pingObj->Call<int>("getTime") : 0; }

}  // namespace startup
