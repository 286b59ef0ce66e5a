#pragma once
// Apple sign-in does nothing on Android: nothing sets the receiver's callbacks, so no answer
// ever reaches Lua.
#include <string>

#include "platform/Bridge.h"

namespace platform {

class AppleSignIn : public AnswerReceiver<AppleSignIn> {
public:
    static constexpr const char* kObjectName = "AppleSignIn";

    static engine::Handle<AppleSignIn> _instance;
    // The receiver on "AppleSignIn", made on first read.
    static AppleSignIn* INSTANCE() { return EnsureReceiver(_instance, kObjectName); }

    static void RequestSignIn(StringAction, StringAction) {}

    void SignInEnd(const std::string& msg) { Report(successCallback, msg); }
    void SignInFailed(const std::string& msg) { Report(failedCallback, msg); }

    template <class V> static void Describe(V& v) {
        v.template Base<engine::MonoBehaviour>();
        v.StaticProperty("INSTANCE", &AppleSignIn::INSTANCE, nullptr);
        v.StaticMethod("RequestSignIn", &AppleSignIn::RequestSignIn);
        v.Method("SignInEnd", &AppleSignIn::SignInEnd);
        v.Method("SignInFailed", &AppleSignIn::SignInFailed);
    }

private:
    StringAction successCallback;
    StringAction failedCallback;
};

}  // namespace platform
