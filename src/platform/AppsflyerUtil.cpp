/*
 * Forwards AppsFlyer calls to static methods of one Java class, found on first use and kept.
 */
#include "platform/AppsflyerUtil.h"

#include "platform/AndroidSystem.h"
#include "platform/Bridge.h"

namespace platform {

std::unique_ptr<java::JavaClass> AppsflyerUtilAndroid::_afClass;

java::JavaClass& AppsflyerUtilAndroid::afClass() { return ClassHandle(_afClass, "com.larkvane.vq.appsflyer.AppsflyerUtil"); }

// Passes the activity AndroidSystem read first, even if Java has replaced it since.
void AppsflyerUtilAndroid::Init() { afClass().CallStatic("Init", {AndroidSystem::mainActivity()}); }

void AppsflyerUtilAndroid::Purchase(double sum, const std::string& sku) { afClass().CallStatic("Purchase", {sum, sku}); }

void AppsflyerUtilAndroid::Common(const std::string& eventName) { afClass().CallStatic("Common", {eventName}); }

// The Java method carries the same separate name; it is not an overload of `Common`.
void AppsflyerUtilAndroid::Common2(const std::string& eventName, const std::string& value) {
    afClass().CallStatic("Common2", {eventName, value});
}

void AppsflyerUtil::Init(const std::string&) { AppsflyerUtilAndroid::Init(); }

}  // namespace platform
