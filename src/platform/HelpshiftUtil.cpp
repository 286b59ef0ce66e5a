/*
 * Sends support-desk requests to static methods of a Java class. Each call passes the main
 * activity first and then its own strings unchanged, through the handle that helpshiftClass() ties
 * to the class name.
 */
#include "platform/HelpshiftUtil.h"

#include "platform/AndroidSystem.h"
#include "platform/Bridge.h"

namespace platform {

std::unique_ptr<java::JavaClass> HelpshiftUtilAndroid::_helpshiftClass;

java::JavaClass& HelpshiftUtilAndroid::helpshiftClass() {
    return ClassHandle(_helpshiftClass, "com.larkvane.vq.helpshift.HelpshiftUtil");
}

void HelpshiftUtilAndroid::Init() { helpshiftClass().CallStatic("LV_Helpshift_Init", {AndroidSystem::mainActivity()}); }

void HelpshiftUtilAndroid::Login(const std::string& uid, const std::string& name) {
    helpshiftClass().CallStatic("LV_Helpshift_Login", {AndroidSystem::mainActivity(), uid, name});
}

// The user info crosses as JSON text and is not parsed here, so malformed text reaches the Java
// side as it is.
void HelpshiftUtilAndroid::ShowFAQ(const std::string& userInfoJson, const std::string& hsTag, const std::string& issueType) {
    helpshiftClass().CallStatic("LV_Helpshift_ShowFAQ", {AndroidSystem::mainActivity(), userInfoJson, hsTag, issueType});
}

void HelpshiftUtilAndroid::ShowConversation(const std::string& userInfoJson, const std::string& hsTag,
                                            const std::string& issueType) {
    helpshiftClass().CallStatic("LV_Helpshift_ShowConversation",
                                {AndroidSystem::mainActivity(), userInfoJson, hsTag, issueType});
}

// The Java method goes by another name, RegisterFCM, so a search for the C++ name will not find
// it.
void HelpshiftUtilAndroid::RegisterPushService(const std::string& token) {
    helpshiftClass().CallStatic("LV_Helpshift_RegisterFCM", {AndroidSystem::mainActivity(), token});
}

}  // namespace platform
