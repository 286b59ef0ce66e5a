/*
 * Fetches the main activity from Java once and keeps it.
 */
#include "platform/AndroidSystem.h"

#include "platform/Bridge.h"

namespace platform {

std::unique_ptr<java::JavaClass> AndroidSystem::_mainClazz;
java::ObjectRef AndroidSystem::_mainActivity;
bool AndroidSystem::_mainActivityRead = false;

java::JavaClass& AndroidSystem::mainClazz() { return ClassHandle(_mainClazz, "com.larkvane.vq.MainActivity"); }

const java::ObjectRef& AndroidSystem::mainActivity() {
    // A separate flag marks the read, so even an empty result is kept and not fetched again.
    if (!_mainActivityRead) {
        _mainActivity = mainClazz().GetStatic("currentActivity");
        _mainActivityRead = true;
    }
    return _mainActivity;
}

}  // namespace platform
