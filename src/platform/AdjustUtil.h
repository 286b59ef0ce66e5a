/*
 * Splits attribution between a component that scripts see, a class holding the Android calls into
 * Java, and a class of iOS stubs. Apart from `isSandbox`, the component's operations and data are
 * static, so callers need no instance; the instance exists for its `Awake`, which starts the
 * service.
 */
#pragma once
// Attribution through Adjust: a first-scene singleton whose first instance starts the service.
#include <memory>
#include <string>

#include "engine/Component.h"
#include "java/Java.h"

namespace platform {

class AdjustUtilAndroid {
public:
    // Null until `mainClazz` first runs, so the Java calls go through that function and not
    // through this slot.
    static std::unique_ptr<java::JavaClass> _mainClazz;
    static java::JavaClass& mainClazz();

    static void Init(bool isSandbox);
    static void Purchase(const std::string& eventToken, double sum);
    static void Common(const std::string& eventToken);
    static void UploadUser(const std::string& eventToken, const std::string& name, const std::string& email,
                           const std::string& phone);
    static std::string GetADID();
    static std::string GetGoogleADID();
};

// Never called on Android.
class AdjustUtilIOS {
public:
    static void Init(bool) {}
    static void Purchase(const std::string&, double) {}
    static void Common(const std::string&) {}
    static void UploadUser(const std::string&, const std::string&, const std::string&, const std::string&) {}
    // A fixed "0" stands for the missing id, the same answer AdjustUtil::GetIDFA gives.
    static std::string GetADID() { return "0"; }
    static std::string GetIDFA() { return "0"; }
    static void SetDeviceToken(const std::string&) {}
};

class AdjustUtil : public engine::MonoBehaviour {
public:
    // The event sent once at start-up (a build setting).
    static constexpr const char* kStartupEventToken = "wk37pz";

    // Read once, when the winning instance wakes and passes it to `Init`; a change after that has
    // no effect.
    bool isSandbox = false;
    // Becomes empty when the instance's object is destroyed, after which the next component to
    // wake can claim it and starts the service again.
    static engine::Handle<AdjustUtil> INSTANCE;

    // The product id is not passed on.
    static void Purchase(const std::string& eventToken, double sum, const std::string& sku);
    static void Common(const std::string& eventToken);
    static void UploadUser(const std::string& eventToken, const std::string& name, const std::string& email,
                           const std::string& phone);
    static std::string GetADID();
    static std::string GetGoogleADID();
    // Answers without a call into Java.
    static std::string GetIDFA() { return "0"; }
    // Accepted and ignored, so shared scripts can call it here too.
    static void SetDeviceToken(const std::string&) {}

    // The quoted names are what visitors see, so they have to stay the same even if a C++ method
    // is renamed. `INSTANCE` and the start-up token are not exposed.
    template <class V> static void Describe(V& v) {
        v.template Base<engine::MonoBehaviour>();
        v.Field("isSandbox", &AdjustUtil::isSandbox);
        v.StaticMethod("Purchase", &AdjustUtil::Purchase);
        v.StaticMethod("Common", &AdjustUtil::Common);
        v.StaticMethod("UploadUser", &AdjustUtil::UploadUser);
        v.StaticMethod("GetADID", &AdjustUtil::GetADID);
        v.StaticMethod("GetGoogleADID", &AdjustUtil::GetGoogleADID);
        v.StaticMethod("GetIDFA", &AdjustUtil::GetIDFA);
        v.StaticMethod("SetDeviceToken", &AdjustUtil::SetDeviceToken);
    }

protected:
    void Awake() override;
};

}  // namespace platform
