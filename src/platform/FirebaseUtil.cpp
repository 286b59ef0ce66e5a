/*
 * Forwards analytics events to static methods of a Java class, passing the arguments on in the
 * order given. Each method obtains the class through firebaseClass(), which ties the shared handle
 * to the Java class name, and returns nothing to the caller.
 */
#include "platform/FirebaseUtil.h"

#include "platform/Bridge.h"

namespace platform {

std::unique_ptr<java::JavaClass> FirebaseUtilAndroid::_firebaseClass;

java::JavaClass& FirebaseUtilAndroid::firebaseClass() {
    return ClassHandle(_firebaseClass, "com.larkvane.vq.firebase.FirebaseUtil");
}

// Here the Java method has the same name as the C++ one. The name is looked up as text, so a
// rename must be made on both sides together.
void FirebaseUtilAndroid::RecordSimpleEvent(const std::string& eventName) {
    firebaseClass().CallStatic("RecordSimpleEvent", {eventName});
}

void FirebaseUtilAndroid::RecordSumEvent(const std::string& eventName, double sum) {
    firebaseClass().CallStatic("RecordSumEvent", {eventName, sum});
}

void FirebaseUtilAndroid::RecordSegEvent(const std::string& eventName, const std::string& keys, const std::string& values) {
    firebaseClass().CallStatic("RecordSegEvent", {eventName, keys, values});
}

void FirebaseUtilAndroid::RecordTutorial(int step) { firebaseClass().CallStatic("RecordTutorial", {step}); }

void FirebaseUtilAndroid::RecordChapter(int chapter) { firebaseClass().CallStatic("RecordChapter", {chapter}); }

void FirebaseUtilAndroid::RecordLevelUp(int level) { firebaseClass().CallStatic("RecordLevelUp", {level}); }

// The braces fix the argument order, which must match the Java parameters: an int, a double, then
// a string.
void FirebaseUtilAndroid::RecordCurrency(int currencyType, double sum, const std::string& costType) {
    firebaseClass().CallStatic("RecordCurrency", {currencyType, sum, costType});
}

void FirebaseUtilAndroid::RecordFirstBuy(const std::string& sku, double sum, int levelBlur) {
    firebaseClass().CallStatic("RecordFirstBuy", {sku, sum, levelBlur});
}

}  // namespace platform
