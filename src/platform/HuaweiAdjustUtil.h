/*
 * Pairs a thin set of static Java calls with a scene component that Lua can use. The component's
 * static Purchase and Common decide whether a call goes on to the Java wrapper, and its Awake does
 * the start-up.
 */
#pragma once
// Attribution through Adjust in the Huawei-store build only; elsewhere every operation returns
// at once without touching Java.
#include <memory>
#include <string>

#include "engine/Component.h"
#include "java/Java.h"

namespace platform {

// Nothing here checks the build. HuaweiAdjustUtil does that before each call, so new callers
// should go through it.
class HuaweiAdjustUtilAndroid {
public:
    static std::unique_ptr<java::JavaClass> _mainClazz;
    static java::JavaClass& mainClazz();

    static void Init(bool isSandbox);
    static void Purchase(const std::string& eventToken, double sum);
    static void Common(const std::string& eventToken);
};

class HuaweiAdjustUtil : public engine::MonoBehaviour {
public:
    // The app identifier of the Huawei-store build.
    static constexpr const char* kHuaweiBundleIdentifier = "com.larkvane.vq.huawei";

    // Awake reads this and passes it to Init, so it must be set before the component wakes; a
    // later change does not reach Java.
    bool isSandbox = false;
    static engine::Handle<HuaweiAdjustUtil> INSTANCE;

    static void Purchase(const std::string& eventToken, double sum, const std::string& sku);
    static void Common(const std::string& eventToken);
    // The five operations from here to SetDeviceToken have fixed inline bodies and do not reach
    // Java, even in the Huawei build.
    static void UploadUser(const std::string&, const std::string&, const std::string&, const std::string&) {}
    static std::string GetADID() { return ""; }
    static std::string GetGoogleADID() { return ""; }
    static std::string GetIDFA() { return ""; }
    static void SetDeviceToken(const std::string&) {}

    // The strings are the names scripts and scenes depend on, so a C++ rename must leave them as
    // they are.
    template <class V> static void Describe(V& v) {
        v.template Base<engine::MonoBehaviour>();
        v.Field("isSandbox", &HuaweiAdjustUtil::isSandbox);
        v.StaticMethod("Purchase", &HuaweiAdjustUtil::Purchase);
        v.StaticMethod("Common", &HuaweiAdjustUtil::Common);
        v.StaticMethod("UploadUser", &HuaweiAdjustUtil::UploadUser);
        v.StaticMethod("GetADID", &HuaweiAdjustUtil::GetADID);
        v.StaticMethod("GetGoogleADID", &HuaweiAdjustUtil::GetGoogleADID);
        v.StaticMethod("GetIDFA", &HuaweiAdjustUtil::GetIDFA);
        v.StaticMethod("SetDeviceToken", &HuaweiAdjustUtil::SetDeviceToken);
    }

protected:
    void Awake() override;

private:
    static bool IsHuaweiBuild();
};

}  // namespace platform
