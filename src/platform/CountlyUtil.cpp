/*
 * Forwards analytics events to static methods of a Java class, one Java call for each C++ method.
 * The calls go through countlyClass(), which pairs the shared static handle with the Java class
 * name. Init and GoRating also pass the main activity; the recording calls pass only event data.
 * Nothing is returned to the caller.
 */
#include "platform/CountlyUtil.h"

#include "platform/AndroidSystem.h"
#include "platform/Bridge.h"

namespace platform {

std::unique_ptr<java::JavaClass> CountlyUtilAndroid::_countlyClass;

java::JavaClass& CountlyUtilAndroid::countlyClass() {
    return ClassHandle(_countlyClass, "com.larkvane.vq.countly.CountlyUtil");
}

void CountlyUtilAndroid::Init(const std::string& uuid) {
    countlyClass().CallStatic("LV_Countly_Init", {AndroidSystem::mainActivity(), uuid});
}

void CountlyUtilAndroid::RecordSimple(const std::string& eventName) {
    countlyClass().CallStatic("LV_Countly_RecordSimpleEvent", {eventName});
}

// Java names are plain strings the compiler cannot check, and they differ from the C++ ones: this
// maps to RecordSumEvent, not RecordSimpleSum.
void CountlyUtilAndroid::RecordSimpleSum(const std::string& eventName, double sum) {
    countlyClass().CallStatic("LV_Countly_RecordSumEvent", {eventName, sum});
}

void CountlyUtilAndroid::RecordSeg(const std::string& eventName, const std::string& keys, const std::string& values) {
    countlyClass().CallStatic("LV_Countly_RecordSegEvent", {eventName, keys, values});
}

void CountlyUtilAndroid::RecordSegSum(const std::string& eventName, const std::string& keys, const std::string& values,
                                      double sum) {
    countlyClass().CallStatic("LV_Countly_RecordSegSumEvent", {eventName, keys, values, sum});
}

void CountlyUtilAndroid::GoRating(const std::string& title) {
    countlyClass().CallStatic("LV_Countly_Rating", {AndroidSystem::mainActivity(), title});
}

}  // namespace platform
