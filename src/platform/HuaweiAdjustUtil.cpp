/*
 * Forwards Adjust start-up, purchase and event calls to static methods of one Java class. The
 * component's Awake sends Init. Purchase and Common look only at the app identifier and not at
 * INSTANCE, so Init comes before the events only if the scene has woken the component first.
 */
#include "platform/HuaweiAdjustUtil.h"

#include "engine/Application.h"
#include "platform/AndroidSystem.h"
#include "platform/Bridge.h"

namespace platform {

std::unique_ptr<java::JavaClass> HuaweiAdjustUtilAndroid::_mainClazz;
engine::Handle<HuaweiAdjustUtil> HuaweiAdjustUtil::INSTANCE;

java::JavaClass& HuaweiAdjustUtilAndroid::mainClazz() {
    return ClassHandle(_mainClazz, "com.larkvane.vq.adjust.HuaweiAdjustUtil");
}

void HuaweiAdjustUtilAndroid::Init(bool isSandbox) {
    mainClazz().CallStatic("Init", {AndroidSystem::mainActivity(), isSandbox});
}

void HuaweiAdjustUtilAndroid::Purchase(const std::string& eventToken, double sum) {
    mainClazz().CallStatic("Purchase", {eventToken, sum});
}

void HuaweiAdjustUtilAndroid::Common(const std::string& eventToken) { mainClazz().CallStatic("Common", {eventToken}); }

// Compares the whole identifier anew on each call, so "com.larkvane.vq.huawei.test" would not
// count as the Huawei build.
bool HuaweiAdjustUtil::IsHuaweiBuild() { return engine::Application::identifier() == kHuaweiBundleIdentifier; }

void HuaweiAdjustUtil::Awake() {
    // An instance that fails the claim stops here and sends no Init of its own.
    if (!ClaimSingleton(INSTANCE, this)) return;
    if (IsHuaweiBuild()) HuaweiAdjustUtilAndroid::Init(isSandbox);
}

// The third argument is not sent on: Java gets the token and the sum.
void HuaweiAdjustUtil::Purchase(const std::string& eventToken, double sum, const std::string&) {
    if (IsHuaweiBuild()) HuaweiAdjustUtilAndroid::Purchase(eventToken, sum);
}

void HuaweiAdjustUtil::Common(const std::string& eventToken) {
    if (IsHuaweiBuild()) HuaweiAdjustUtilAndroid::Common(eventToken);
}

}  // namespace platform
