#pragma once
// Sign-in through the game service (Google Play Games). Answers come to the receiver object
// "GooglePlayGame". Lua is handed the user id only; what it trusts is the game server's to decide.
#include <memory>
#include <string>

#include "java/Java.h"
#include "platform/Bridge.h"

namespace platform {

class GameServiceAndroid : public AnswerReceiver<GameServiceAndroid> {
public:
    static constexpr const char* kObjectName = "GooglePlayGame";
    // Where the last user id a sign-in reported is kept (read by Lua only).
    static constexpr const char* kIdKey = "GameServiceID";

    static engine::Handle<GameServiceAndroid> INSTANCE;
    static StringAction successAction;
    static StringAction failedAction;
    static std::unique_ptr<java::JavaClass> _pgsClass;
    static java::JavaClass& pgsClass();
    // Sign-ins already reported at once whose Java answer is still to come: that answer is not
    // reported again.
    static int _answersReportedAtOnce;

    static std::string userID();
    static std::string userName();
    static bool IsSignedIn();
    // Makes sure the receiver exists, then asks the Java side to sign in.
    static void SignIn();

    void SignInSucceed(const std::string& userID);
    void SignInFaileds(const std::string& msg);

    template <class V> static void Describe(V& v) {
        v.template Base<engine::MonoBehaviour>();
        v.Method("SignInSucceed", &GameServiceAndroid::SignInSucceed);
        v.Method("SignInFaileds", &GameServiceAndroid::SignInFaileds);
    }

private:
    static void Check();
};

class GameService {
public:
    // Reports a player already signed in at once, then asks the Java side to sign in.
    static void Register(StringAction successAction, StringAction failedAction);
    static bool IsSignedIn() { return GameServiceAndroid::IsSignedIn(); }
    static std::string GetUserID() { return GameServiceAndroid::userID(); }
    static std::string GetUserName() { return GameServiceAndroid::userName(); }

    template <class V> static void Describe(V& v) {
        v.template Constructor<>();
        v.StaticMethod("Register", &GameService::Register);
        v.StaticMethod("IsSignedIn", &GameService::IsSignedIn);
        v.StaticMethod("GetUserID", &GameService::GetUserID);
        v.StaticMethod("GetUserName", &GameService::GetUserName);
    }
};

}  // namespace platform
