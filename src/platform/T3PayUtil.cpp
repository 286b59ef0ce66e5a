/*
 * Starts payments through one Java call and releases kept answers when Lua sets a callback.
 * Purchase makes sure the receiver exists before calling Java, since the outcome comes back to
 * that object.
 */
#include "platform/T3PayUtil.h"

namespace platform {

std::unique_ptr<java::JavaClass> T3PayUtilAndroid::_t3pClass;

engine::Handle<T3PayUtil> T3PayUtil::INSTANCE;
StringAction T3PayUtil::purchaseEndAction;
StringAction T3PayUtil::purchaseCancelAction;
StringAction T3PayUtil::purchaseErrorAction;
HeldAnswers T3PayUtil::held("T3PUtil");

java::JavaClass& T3PayUtilAndroid::t3pClass() { return ClassHandle(_t3pClass, "com.larkvane.vq.iap.T3PayUtil"); }

void T3PayUtilAndroid::Purchase(const std::string& itemID, const std::string& itemName, double amount,
                                const std::string& uid, const std::string& serverID, const std::string& orderID) {
    t3pClass().CallStatic("Purchase", {itemID, itemName, amount, uid, serverID, orderID});
}

void T3PayUtil::Check() { EnsureReceiver(INSTANCE, kObjectName); }

void T3PayUtil::Purchase(const std::string& itemID, const std::string& itemName, double amount, const std::string& uid,
                         const std::string& serverID, const std::string& orderID) {
    Check();
    T3PayUtilAndroid::Purchase(itemID, itemName, amount, uid, serverID, orderID);
}

// As in the two setters below, the new callback is stored first, because HandOver is passed the
// slot and must see the new value.
void T3PayUtil::SetPurchaseEndAction(StringAction a) {
    purchaseEndAction = std::move(a);
    held.HandOver(purchaseEndAction, "PurchaseEnd");
}

void T3PayUtil::SetPurchaseCancelAction(StringAction a) {
    purchaseCancelAction = std::move(a);
    held.HandOver(purchaseCancelAction, "PurchaseCancel");
}

void T3PayUtil::SetPurchaseErrorAction(StringAction a) {
    purchaseErrorAction = std::move(a);
    // The key is "PurchaseFailed", as in the receiver method, although the callback is called
    // purchaseErrorAction. A different key would leave kept failures undelivered.
    held.HandOver(purchaseErrorAction, "PurchaseFailed");
}

}  // namespace platform
