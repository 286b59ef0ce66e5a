/*
 * Offers event recording through a facade, FirebaseUtil, whose methods hand their arguments
 * straight to the Android class. That class makes the Java calls, while a third class has the same
 * recording methods with empty bodies. The facade can be described to a visitor under string
 * names. No call has to come first, since Init is empty.
 */
#pragma once
// Analytics through Firebase; no call passes the activity.
#include <memory>
#include <string>

#include "java/Java.h"

namespace platform {

class FirebaseUtilAndroid {
public:
    // Null at start and handed to ClassHandle on each use; callers should take the class from
    // firebaseClass(), not from this pointer.
    static std::unique_ptr<java::JavaClass> _firebaseClass;
    static java::JavaClass& firebaseClass();

    // Empty, so calling it has no effect and leaving it out changes nothing.
    static void Init() {}
    static void RecordSimpleEvent(const std::string& eventName);
    static void RecordSumEvent(const std::string& eventName, double sum);
    static void RecordSegEvent(const std::string& eventName, const std::string& keys, const std::string& values);
    static void RecordTutorial(int step);
    static void RecordChapter(int chapter);
    static void RecordLevelUp(int level);
    static void RecordCurrency(int currencyType, double sum, const std::string& costType);
    static void RecordFirstBuy(const std::string& sku, double sum, int levelBlur);
};

// Never called on Android.
class FirebaseUtilIOS {
public:
    // Mirrors the Android class's signatures, so a facade call would compile unchanged against
    // either class.
    static void Init() {}
    static void RecordSimpleEvent(const std::string&) {}
    static void RecordSumEvent(const std::string&, double) {}
    static void RecordSegEvent(const std::string&, const std::string&, const std::string&) {}
    static void RecordTutorial(int) {}
    static void RecordChapter(int) {}
    static void RecordLevelUp(int) {}
    static void RecordCurrency(int, double, const std::string&) {}
    static void RecordFirstBuy(const std::string&, double, int) {}
};

// Holds no state of its own; its methods are static and only choose which platform class receives
// the call. A new event therefore needs a method in both platform classes, a forwarder here and an
// entry in Describe.
class FirebaseUtil {
public:
    static void Init() { FirebaseUtilAndroid::Init(); }
    static void RecordSimpleEvent(const std::string& eventName) { FirebaseUtilAndroid::RecordSimpleEvent(eventName); }
    static void RecordSumEvent(const std::string& eventName, double sum) { FirebaseUtilAndroid::RecordSumEvent(eventName, sum); }
    static void RecordSegEvent(const std::string& eventName, const std::string& keys, const std::string& values) {
        FirebaseUtilAndroid::RecordSegEvent(eventName, keys, values);
    }
    // Step, chapter and level numbers go on as they are, with no range check and no memory of
    // earlier values, so a repeated number is sent again.
    static void RecordTutorial(int step) { FirebaseUtilAndroid::RecordTutorial(step); }
    static void RecordChapter(int chapter) { FirebaseUtilAndroid::RecordChapter(chapter); }
    static void RecordLevelUp(int level) { FirebaseUtilAndroid::RecordLevelUp(level); }
    static void RecordCurrency(int currencyType, double sum, const std::string& costType) {
        FirebaseUtilAndroid::RecordCurrency(currencyType, sum, costType);
    }
    static void RecordFirstBuy(const std::string& sku, double sum, int levelBlur) {
        FirebaseUtilAndroid::RecordFirstBuy(sku, sum, levelBlur);
    }

    // Works with any V that offers Constructor and StaticMethod. A method left out here still
    // compiles and works from C++, but the visitor never learns of it.
    template <class V> static void Describe(V& v) {
        v.template Constructor<>();
        v.StaticMethod("Init", &FirebaseUtil::Init);
        v.StaticMethod("RecordSimpleEvent", &FirebaseUtil::RecordSimpleEvent);
        v.StaticMethod("RecordSumEvent", &FirebaseUtil::RecordSumEvent);
        v.StaticMethod("RecordSegEvent", &FirebaseUtil::RecordSegEvent);
        v.StaticMethod("RecordTutorial", &FirebaseUtil::RecordTutorial);
        v.StaticMethod("RecordChapter", &FirebaseUtil::RecordChapter);
        v.StaticMethod("RecordLevelUp", &FirebaseUtil::RecordLevelUp);
        v.StaticMethod("RecordCurrency", &FirebaseUtil::RecordCurrency);
        v.StaticMethod("RecordFirstBuy", &FirebaseUtil::RecordFirstBuy);
    }
};

}  // namespace platform
