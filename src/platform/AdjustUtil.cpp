/*
 * Forwards attribution calls to static methods of one Java class. The component's static methods
 * pass through AdjustUtilAndroid, which fetches the class handle and hands over the arguments in
 * the order the Java methods take them. `Init` is called only from `Awake`, on the instance that
 * wins the singleton claim.
 */
#include "platform/AdjustUtil.h"

#include "platform/AndroidSystem.h"
#include "platform/Bridge.h"

namespace platform {

std::unique_ptr<java::JavaClass> AdjustUtilAndroid::_mainClazz;
engine::Handle<AdjustUtil> AdjustUtil::INSTANCE;

// The class is looked up on the first call, so nothing touches Java during static initialization.
java::JavaClass& AdjustUtilAndroid::mainClazz() { return ClassHandle(_mainClazz, "com.larkvane.vq.adjust.AdjustUtil"); }

void AdjustUtilAndroid::Init(bool isSandbox) {
    mainClazz().CallStatic("Init", {AndroidSystem::mainActivity(), isSandbox});
}

void AdjustUtilAndroid::Purchase(const std::string& eventToken, double sum) {
    mainClazz().CallStatic("Purchase", {eventToken, sum});
}

void AdjustUtilAndroid::Common(const std::string& eventToken) { mainClazz().CallStatic("Common", {eventToken}); }

void AdjustUtilAndroid::UploadUser(const std::string& eventToken, const std::string& name, const std::string& email,
                                   const std::string& phone) {
    mainClazz().CallStatic("UploadUser", {eventToken, name, email, phone});
}

std::string AdjustUtilAndroid::GetADID() { return mainClazz().CallStatic<std::string>("getADID"); }

std::string AdjustUtilAndroid::GetGoogleADID() { return mainClazz().CallStatic<std::string>("getGoogleADID"); }

void AdjustUtil::Awake() {
    // A copy that loses the claim leaves here, so loading the first scene again does not start the
    // service or send the start-up event a second time.
    if (!ClaimSingleton(INSTANCE, this)) return;
    // Attribution starts before any consent, as the game has always done.
    AdjustUtilAndroid::Init(isSandbox);
    // Sent after `Init`, so the service has been started before its first event.
    AdjustUtilAndroid::Common(kStartupEventToken);
}

void AdjustUtil::Purchase(const std::string& eventToken, double sum, const std::string&) {
    AdjustUtilAndroid::Purchase(eventToken, sum);
}

void AdjustUtil::Common(const std::string& eventToken) { AdjustUtilAndroid::Common(eventToken); }

void AdjustUtil::UploadUser(const std::string& eventToken, const std::string& name, const std::string& email,
                            const std::string& phone) {
    AdjustUtilAndroid::UploadUser(eventToken, name, email, phone);
}

std::string AdjustUtil::GetADID() { return AdjustUtilAndroid::GetADID(); }

std::string AdjustUtil::GetGoogleADID() { return AdjustUtilAndroid::GetGoogleADID(); }

}  // namespace platform
