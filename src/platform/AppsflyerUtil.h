#pragma once
// Attribution through AppsFlyer: a component class used only through its static operations.
#include <memory>
#include <string>

#include "engine/Component.h"
#include "java/Java.h"

namespace platform {

class AppsflyerUtilAndroid {
public:
    static std::unique_ptr<java::JavaClass> _afClass;
    static java::JavaClass& afClass();

    static void Init();
    static void Purchase(double sum, const std::string& sku);
    static void Common(const std::string& eventName);
    static void Common2(const std::string& eventName, const std::string& value);
};

class AppsflyerUtil : public engine::MonoBehaviour {
public:
    // The Java side takes the activity alone; the device id is not passed on.
    static void Init(const std::string& uuid);
    static void Purchase(double sum, const std::string& sku) { AppsflyerUtilAndroid::Purchase(sum, sku); }
    static void Common(const std::string& eventName) { AppsflyerUtilAndroid::Common(eventName); }
    static void Common2(const std::string& eventName, const std::string& value) {
        AppsflyerUtilAndroid::Common2(eventName, value);
    }

    template <class V> static void Describe(V& v) {
        v.template Base<engine::MonoBehaviour>();
        v.StaticMethod("Init", &AppsflyerUtil::Init);
        v.StaticMethod("Purchase", &AppsflyerUtil::Purchase);
        v.StaticMethod("Common", &AppsflyerUtil::Common);
        v.StaticMethod("Common2", &AppsflyerUtil::Common2);
    }
};

}  // namespace platform
