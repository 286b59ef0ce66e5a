/*
 * Connects to the store once at start-up, forwards purchase requests to Java and routes the
 * answers to Lua callbacks. Awake runs Init and then Connect, and later calls to Check report the
 * connection and start a new attempt when the last one has run out of time. _connectStartedAt is
 * the state Connect and Check share. Purchase and consume answers go through held, which the
 * setters empty into a newly set callback.
 */
#include "platform/IAPManager.h"

#include "engine/Time.h"
#include "platform/AndroidSystem.h"

namespace platform {

std::unique_ptr<java::JavaClass> IAPManagerAndroid::_iapClass;
// Starts below zero, so a Check made before the first Connect starts one at once.
double IAPManagerAndroid::_connectStartedAt = -1;

StringAction IAPManager::purchaseEndAction;
StringAction IAPManager::purchaseErrorAction;
StringAction IAPManager::consumeEndAction;
StringAction IAPManager::consumeErrorAction;
StringAction IAPManager::queryEncAction;
engine::Handle<IAPManager> IAPManager::instance;
bool IAPManager::isInited = false;
HeldAnswers IAPManager::held("IAPManager");

java::JavaClass& IAPManagerAndroid::iapClass() { return ClassHandle(_iapClass, "com.larkvane.vq.iap.IapUtil"); }

void IAPManagerAndroid::Init() { iapClass().CallStatic("Init", {AndroidSystem::mainActivity()}); }

void IAPManagerAndroid::Connect() {
    // Stamped before the Java call, so the wait is counted from the request and a Check that
    // follows sees it as under way.
    _connectStartedAt = engine::Time::realtimeSinceStartupAsDouble();
    iapClass().CallStatic("Connect");
}

bool IAPManagerAndroid::Check() {
    bool connected = iapClass().CallStatic<bool>("IsConnected");
    if (connected) {
        // Clears the stamp so that, if the connection drops later, the next Check reconnects
        // without waiting out an old attempt.
        _connectStartedAt = -1;
        return true;
    }
    // Called in a loop while the store is away, Check must not pile up connects: one under way
    // is given its time.
    double elapsed = engine::Time::realtimeSinceStartupAsDouble() - _connectStartedAt;
    // With a connect started at 100.0, a Check at 103.0 finds 3.0 elapsed and starts nothing,
    // while one at 105.0 finds 5.0, which is not below kConnectWait, and connects again. A
    // negative elapsed time also counts as not under way.
    bool underWay = _connectStartedAt >= 0 && elapsed >= 0 && elapsed < kConnectWait;
    if (!underWay) Connect();
    return false;
}

void IAPManagerAndroid::SetIapUid(const std::string& guid, const std::string& uid) {
    iapClass().CallStatic("SetIapUid", {guid, uid});
}

void IAPManagerAndroid::Query(const std::string& skus) { iapClass().CallStatic("QueryProducts", {skus}); }

void IAPManagerAndroid::Restore() { iapClass().CallStatic("QueryPurchases"); }

// The bool is Java's immediate reply to the request, not proof of payment; that comes through
// PurchaseEnd or PurchaseError.
bool IAPManagerAndroid::Purchase(const std::string& sku) {
    return iapClass().CallStatic<bool>("Purchase", {AndroidSystem::mainActivity(), sku});
}

void IAPManagerAndroid::Consume(const std::string& token, const std::string& payload) {
    iapClass().CallStatic("Consume", {token, payload});
}

void IAPManager::Awake() {
    if (!ClaimSingleton(instance, this)) return;
    if (isInited) return;  // once per process
    IAPManagerAndroid::Init();
    IAPManagerAndroid::Connect();
    // Set last, after both Java calls have returned. Being static, it outlives the component, so a
    // later instance that wins the claim does not start the store again.
    isInited = true;
}

void IAPManager::PurchaseEnd(const std::string& msg) { held.Deliver(purchaseEndAction, "PurchaseEnd", "purchaseEndAction", msg); }
void IAPManager::PurchaseError(const std::string& msg) {
    held.Deliver(purchaseErrorAction, "PurchaseError", "purchaseErrorAction", msg);
}
void IAPManager::ConsumeEnd(const std::string& msg) { held.Deliver(consumeEndAction, "ConsumeEnd", "consumeEndAction", msg); }
void IAPManager::ConsumeError(const std::string& msg) {
    held.Deliver(consumeErrorAction, "ConsumeError", "consumeErrorAction", msg);
}
// Goes to Report and not through held, so queryEncAction should be set before Query is called.
void IAPManager::QueryProductsEnd(const std::string& msg) { Report(queryEncAction, msg); }

// Each of these four setters stores the callback before calling HandOver, which then works with
// the new one. The key must equal the one the matching receiver method gives Deliver.
void IAPManager::SetPurchaseEndAction(StringAction a) {
    purchaseEndAction = std::move(a);
    held.HandOver(purchaseEndAction, "PurchaseEnd");
}
void IAPManager::SetPurchaseErrorAction(StringAction a) {
    purchaseErrorAction = std::move(a);
    held.HandOver(purchaseErrorAction, "PurchaseError");
}
void IAPManager::SetConsumeEndAction(StringAction a) {
    consumeEndAction = std::move(a);
    held.HandOver(consumeEndAction, "ConsumeEnd");
}
void IAPManager::SetConsumeErrorAction(StringAction a) {
    consumeErrorAction = std::move(a);
    held.HandOver(consumeErrorAction, "ConsumeError");
}

}  // namespace platform
