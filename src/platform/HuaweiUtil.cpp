/*
 * Carries payment and sign-in requests to two Java classes and brings purchase answers back to Lua
 * callbacks. Each request on HuaweiUtil first runs Check, so that the receiver object is there
 * before Java can answer. The answers come in through the receiver's methods in the header. The
 * two purchase callbacks share the static held store with those methods, so an answer kept there
 * is passed on when its callback is set.
 */
#include "platform/HuaweiUtil.h"

#include "platform/AndroidSystem.h"

namespace platform {

// Payment and account calls use separate Java classes, so each has its own handle slot, filled in
// through its accessor below.
std::unique_ptr<java::JavaClass> HuaweiUtilAndroid::_huaweiPayClass;
std::unique_ptr<java::JavaClass> HuaweiUtilAndroid::_huaweiAccountClass;

StringAction HuaweiUtil::purchaseEndAction;
StringAction HuaweiUtil::purchaseErrorAction;
StringAction HuaweiUtil::queryEndAction;
StringAction HuaweiUtil::signInSucceedAction;
StringAction HuaweiUtil::signInFailedAction;
StringAction HuaweiUtil::signOutSucceedAction;
StringAction HuaweiUtil::signOutFailedAction;
engine::Handle<HuaweiUtil> HuaweiUtil::INSTANCE;
HeldAnswers HuaweiUtil::held("HuaweiUtil");

java::JavaClass& HuaweiUtilAndroid::huaweiPayClass() {
    return ClassHandle(_huaweiPayClass, "com.larkvane.vq.huawei.HuaweiPayUtil");
}

java::JavaClass& HuaweiUtilAndroid::huaweiAccountClass() {
    return ClassHandle(_huaweiAccountClass, "com.larkvane.vq.huawei.HuaweiAccountUtil");
}

bool HuaweiUtilAndroid::IsReady() { return huaweiPayClass().CallStatic<bool>("isAvailable"); }

std::string HuaweiUtilAndroid::GetNotReadyStr() { return huaweiPayClass().CallStatic<std::string>("getNotReadyStr"); }

void HuaweiUtilAndroid::Query(const std::string& skus) { huaweiPayClass().CallStatic("QueryProducts", {skus}); }

// The Java side takes one continuation text, always empty here.
void HuaweiUtilAndroid::Restore() { huaweiPayClass().CallStatic("QueryPurchases", {""}); }

void HuaweiUtilAndroid::Purchase(const std::string& sku) { huaweiPayClass().CallStatic("Purchase", {sku}); }

void HuaweiUtilAndroid::Consume(const std::string& token) { huaweiPayClass().CallStatic("Consume", {token}); }

void HuaweiUtilAndroid::SignIn() { huaweiAccountClass().CallStatic("SignIn", {AndroidSystem::mainActivity()}); }

void HuaweiUtilAndroid::SignOut() { huaweiAccountClass().CallStatic("SignOut"); }

// Runs before every request that has an answer, and may be called repeatedly with the same
// INSTANCE slot.
void HuaweiUtil::Check() { EnsureReceiver(INSTANCE, kObjectName); }

void HuaweiUtil::Query(const std::string& skus) {
    Check();
    HuaweiUtilAndroid::Query(skus);
}

void HuaweiUtil::Restore() {
    Check();
    HuaweiUtilAndroid::Restore();
}

void HuaweiUtil::Purchase(const std::string& sku) {
    Check();
    HuaweiUtilAndroid::Purchase(sku);
}

void HuaweiUtil::Consume(const std::string& token) {
    Check();
    HuaweiUtilAndroid::Consume(token);
}

void HuaweiUtil::SignIn() {
    Check();
    HuaweiUtilAndroid::SignIn();
}

void HuaweiUtil::SignOut() {
    Check();
    HuaweiUtilAndroid::SignOut();
}

// The slot is assigned first because HandOver is given the slot itself; in the other order it
// would see the previous callback. The key must be the same "PurchaseEnd" that the receiver method
// passes to Deliver.
void HuaweiUtil::SetPurchaseEndAction(StringAction a) {
    purchaseEndAction = std::move(a);
    held.HandOver(purchaseEndAction, "PurchaseEnd");
}

void HuaweiUtil::SetPurchaseErrorAction(StringAction a) {
    purchaseErrorAction = std::move(a);
    // The key follows the receiver method's name, PurchaseFailed, and not the callback's name,
    // purchaseErrorAction.
    held.HandOver(purchaseErrorAction, "PurchaseFailed");
}

}  // namespace platform
