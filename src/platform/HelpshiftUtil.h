/*
 * Gives access to support screens, login and push registration through a facade, HelpshiftUtil,
 * that forwards to the Android class. A second platform class has the same methods with empty
 * bodies. Describe lists the facade's methods for a visitor by string name.
 */
#pragma once
// The customer-support desk (Helpshift). No answers come back.
#include <memory>
#include <string>

#include "java/Java.h"

namespace platform {

class HelpshiftUtilAndroid {
public:
    // One handle for the whole process, empty at first; helpshiftClass() is the way to reach the
    // class behind it.
    static std::unique_ptr<java::JavaClass> _helpshiftClass;
    static java::JavaClass& helpshiftClass();

    static void Init();
    static void Login(const std::string& uid, const std::string& name);
    // All three parameters are strings, so the compiler will not notice a swapped hsTag and
    // issueType; keep the order the same here, in the facade and in the Java call.
    static void ShowFAQ(const std::string& userInfoJson, const std::string& hsTag, const std::string& issueType);
    static void ShowConversation(const std::string& userInfoJson, const std::string& hsTag, const std::string& issueType);
    static void RegisterPushService(const std::string& token);
};

// Never called on Android.
class HelpshiftUtilIOS {
public:
    static void Init() {}
    static void Login(const std::string&, const std::string&) {}
    static void ShowFAQ(const std::string&, const std::string&, const std::string&) {}
    static void ShowConversation(const std::string&, const std::string&, const std::string&) {}
    static void RegisterPushService(const std::string&) {}
};

class HelpshiftUtil {
public:
    // Only forwards; it keeps no flag, so a second Init reaches Java again.
    static void Init() { HelpshiftUtilAndroid::Init(); }
    static void Login(const std::string& uid, const std::string& name) { HelpshiftUtilAndroid::Login(uid, name); }
    static void ShowFAQ(const std::string& userInfoJson, const std::string& hsTag, const std::string& issueType) {
        HelpshiftUtilAndroid::ShowFAQ(userInfoJson, hsTag, issueType);
    }
    static void ShowConversation(const std::string& userInfoJson, const std::string& hsTag, const std::string& issueType) {
        HelpshiftUtilAndroid::ShowConversation(userInfoJson, hsTag, issueType);
    }
    static void RegisterPushService(const std::string& token) { HelpshiftUtilAndroid::RegisterPushService(token); }

    template <class V> static void Describe(V& v) {
        v.template Constructor<>();
        v.StaticMethod("Init", &HelpshiftUtil::Init);
        v.StaticMethod("Login", &HelpshiftUtil::Login);
        v.StaticMethod("ShowFAQ", &HelpshiftUtil::ShowFAQ);
        v.StaticMethod("ShowConversation", &HelpshiftUtil::ShowConversation);
        v.StaticMethod("RegisterPushService", &HelpshiftUtil::RegisterPushService);
    }
};

}  // namespace platform
