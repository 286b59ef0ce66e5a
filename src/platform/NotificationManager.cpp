/*
 * Requests the Firebase messaging token from Java and passes each one that arrives to the stored
 * callback.
 */
#include "platform/NotificationManager.h"

#include "platform/AndroidSystem.h"

namespace platform {

engine::Handle<NotificationManagerAndroid> NotificationManagerAndroid::INSTANCE;
StringAction NotificationManagerAndroid::receiveTokenEnd;
std::unique_ptr<java::JavaClass> NotificationManagerAndroid::_fcmClass;

java::JavaClass& NotificationManagerAndroid::fcmClass() {
    return ClassHandle(_fcmClass, "com.larkvane.vq.firebase.VQFirebaseMessagingService");
}

void NotificationManagerAndroid::Check() { EnsureReceiver(INSTANCE, kObjectName); }

void NotificationManagerAndroid::Init(StringAction receiveTokenCallback) {
    // The receiver and the callback are both in place before the request goes out, so even a quick
    // answer finds them. A second Init replaces the callback and asks again.
    Check();
    receiveTokenEnd = std::move(receiveTokenCallback);
    fcmClass().CallStatic("RequestToken", {AndroidSystem::mainActivity()});
}

void NotificationManagerAndroid::TokenReceived(const std::string& token) { Report(receiveTokenEnd, token); }

}  // namespace platform
