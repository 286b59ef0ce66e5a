#pragma once
// Push notifications (Firebase cloud messaging): the device's token arrives at the receiver
// object "FirebaseCloudMessage", as often as the Java side sends one.
#include <memory>
#include <string>

#include "java/Java.h"
#include "platform/Bridge.h"
#include "startup/DontDestroyObject.h"

namespace platform {

class NotificationManagerAndroid : public AnswerReceiver<NotificationManagerAndroid> {
public:
    static constexpr const char* kObjectName = "FirebaseCloudMessage";

    static engine::Handle<NotificationManagerAndroid> INSTANCE;
    static StringAction receiveTokenEnd;
    static std::unique_ptr<java::JavaClass> _fcmClass;
    static java::JavaClass& fcmClass();

    // Makes sure the receiver exists, keeps the callback (replacing an earlier one) and asks the
    // Java side for the token.
    static void Init(StringAction receiveTokenCallback);

    void TokenReceived(const std::string& token);

    template <class V> static void Describe(V& v) {
        v.template Base<engine::MonoBehaviour>();
        v.Method("TokenReceived", &NotificationManagerAndroid::TokenReceived);
    }

private:
    static void Check();
};

// Called by nothing on Android.
class NotificationManagerIOS : public startup::DontDestroyObject {
public:
    static void Init(StringAction) {}
    static void ClearBadge() {}
};

class NotificationManager {
public:
    static void Init(StringAction receiveTokenCallback) { NotificationManagerAndroid::Init(std::move(receiveTokenCallback)); }
    static void ClearBadge() {}

    template <class V> static void Describe(V& v) {
        v.template Constructor<>();
        v.StaticMethod("Init", &NotificationManager::Init);
        v.StaticMethod("ClearBadge", &NotificationManager::ClearBadge);
    }
};

}  // namespace platform
