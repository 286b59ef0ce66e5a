/*
 * Declares a facade, CountlyUtil, over two classes with matching recording methods: one that calls
 * Java and one whose bodies are empty. The facade names the Android class directly, so there is no
 * platform test at run time. Describe publishes the facade's methods under string names to a
 * visitor, which is how a caller that knows only names can reach them.
 */
#pragma once
// Analytics through Countly. Keys, values and titles pass on unchanged.
#include <memory>
#include <string>

#include "java/Java.h"

namespace platform {

class CountlyUtilAndroid {
public:
    // Starts empty and is shared by all calls; go through countlyClass() rather than reading it,
    // since the pointer may still be null.
    static std::unique_ptr<java::JavaClass> _countlyClass;
    static java::JavaClass& countlyClass();

    static void Init(const std::string& uuid);
    static void RecordSimple(const std::string& eventName);
    static void RecordSimpleSum(const std::string& eventName, double sum);
    static void RecordSeg(const std::string& eventName, const std::string& keys, const std::string& values);
    static void RecordSegSum(const std::string& eventName, const std::string& keys, const std::string& values, double sum);
    // The Java side answers CountlyRating on GameUtil's object.
    static void GoRating(const std::string& title);
};

// Never called on Android.
class CountlyUtilIOS {
public:
    // Same parameter lists as the Android class, left unnamed because the bodies ignore them.
    static void Init(const std::string&) {}
    static void RecordSimple(const std::string&) {}
    static void RecordSimpleSum(const std::string&, double) {}
    static void RecordSeg(const std::string&, const std::string&, const std::string&) {}
    static void RecordSegSum(const std::string&, const std::string&, const std::string&, double) {}
    static void GoRating(const std::string&) {}
};

class CountlyUtil {
public:
    static void Init(const std::string& uuid) { CountlyUtilAndroid::Init(uuid); }
    // Makes no Java call, so recording after Stop still goes through.
    static void Stop() {}
    static void RecordSimple(const std::string& eventName) { CountlyUtilAndroid::RecordSimple(eventName); }
    static void RecordSimpleSum(const std::string& eventName, double sum) { CountlyUtilAndroid::RecordSimpleSum(eventName, sum); }
    static void RecordSeg(const std::string& eventName, const std::string& keys, const std::string& values) {
        CountlyUtilAndroid::RecordSeg(eventName, keys, values);
    }
    static void RecordSegSum(const std::string& eventName, const std::string& keys, const std::string& values, double sum) {
        CountlyUtilAndroid::RecordSegSum(eventName, keys, values, sum);
    }
    static void GoRating(const std::string& title) { CountlyUtilAndroid::GoRating(title); }

    // V is a template parameter, so the template keyword is needed before Constructor. The quoted
    // names are independent of the C++ ones: renaming a method leaves its published name as it was
    // until the string is changed too.
    template <class V> static void Describe(V& v) {
        v.template Constructor<>();
        v.StaticMethod("Init", &CountlyUtil::Init);
        v.StaticMethod("Stop", &CountlyUtil::Stop);
        v.StaticMethod("RecordSimple", &CountlyUtil::RecordSimple);
        v.StaticMethod("RecordSimpleSum", &CountlyUtil::RecordSimpleSum);
        v.StaticMethod("RecordSeg", &CountlyUtil::RecordSeg);
        v.StaticMethod("RecordSegSum", &CountlyUtil::RecordSegSum);
        v.StaticMethod("GoRating", &CountlyUtil::GoRating);
    }
};

}  // namespace platform
