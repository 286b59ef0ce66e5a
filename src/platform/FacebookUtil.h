#pragma once
// Sign-in, link sharing and app events through the social network's SDK (Facebook): a
// first-scene singleton whose first instance initialises the SDK. Sign-in hands Lua the user id
// only; what it trusts is the game server's to decide.
#include <functional>
#include <optional>
#include <string>

#include "platform/Bridge.h"

namespace platform {

class FacebookUtil : public engine::MonoBehaviour {
public:
    // 0 no sign-in made here, 1 signed in with read permissions, 2 with publish permissions;
    // nothing sets it back, so the SDK is asked first every time.
    static int loginType;
    static engine::Handle<FacebookUtil> INSTANCE;
    static StringAction loginEndAction;
    static StringAction loginFailedAction;
    static StringAction loginPublishEndAction;
    static StringAction loginPublishFailedAction;
    static std::function<void()> _shareSuccessAction;
    static StringAction _shareFailedAction;

    static bool IsLoggedIn();
    static void LogOut();
    static void Login(StringAction loginEndAction, StringAction loginFailedAction);
    static void LoginForPublish(StringAction loginEndAction, StringAction loginFailedAction);
    static void ShareGame(std::function<void()> successAction, StringAction failedAction, const std::string& contentUrl,
                          const std::string& title, const std::string& desc, const std::string& imageUrl);
    static void LogEvent(const std::string& eventName, float sum, const std::string& keys, const std::string& values);

    // A link longer than 4 characters that reads as an absolute URI; none otherwise.
    static std::optional<std::string> LinkOf(const std::string& text);

    template <class V> static void Describe(V& v) {
        v.template Base<engine::MonoBehaviour>();
        v.StaticMethod("Login", &FacebookUtil::Login);
        v.StaticMethod("LoginForPublish", &FacebookUtil::LoginForPublish);
        v.StaticMethod("LogOut", &FacebookUtil::LogOut);
        v.StaticMethod("ShareGame", &FacebookUtil::ShareGame);
        v.StaticMethod("LogEvent", &FacebookUtil::LogEvent);
        v.StaticProperty("IsLoggedIn", &FacebookUtil::IsLoggedIn, nullptr);
    }

protected:
    void Awake() override;
};

}  // namespace platform
