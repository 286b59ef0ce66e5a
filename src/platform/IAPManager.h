#pragma once
// Consumable purchases through the app store: a first-scene singleton that also receives the
// store's answers on its own scene object (named in the first scene, as the Java side knows it).
#include <memory>
#include <string>

#include "java/Java.h"
#include "platform/Bridge.h"
#include "platform/HeldAnswers.h"

namespace platform {

class IAPManagerAndroid {
public:
    // A connect that has not made the store connected within this many seconds (real time) is
    // taken to have failed; until then Check starts no other.
    static constexpr double kConnectWait = 5.0;

    static std::unique_ptr<java::JavaClass> _iapClass;
    static java::JavaClass& iapClass();
    // Real time of the last connect started; below zero when none is under way.
    static double _connectStartedAt;

    static void Init();
    static void Connect();
    static bool Check();
    static void SetIapUid(const std::string& guid, const std::string& uid);
    static void Query(const std::string& skus);
    static void Restore();
    static bool Purchase(const std::string& sku);
    static void Consume(const std::string& token, const std::string& payload);
};

// Never reached on Android.
class IAPManagerIOS {
public:
    static void Query(const std::string&) {}
    static void Restore() {}
    static bool Purchase(const std::string&) { return true; }
    static void Consume(const std::string&, const std::string&) {}
};

class IAPManager : public AnswerReceiver<IAPManager> {
public:
    static StringAction purchaseEndAction;
    static StringAction purchaseErrorAction;
    static StringAction consumeEndAction;
    static StringAction consumeErrorAction;
    static StringAction queryEncAction;  // this spelling is the one Lua writes
    static engine::Handle<IAPManager> instance;
    static bool isInited;
    static HeldAnswers held;

    static std::string platform() { return "Android"; }

    static void SetIapUid(const std::string& guid, const std::string& uid) { IAPManagerAndroid::SetIapUid(guid, uid); }
    // Whether the store is connected; when it is not, also starts a connect (unless one is under way).
    static bool Check() { return IAPManagerAndroid::Check(); }
    static void Query(const std::string& skus) { IAPManagerAndroid::Query(skus); }
    static void Restore() { IAPManagerAndroid::Restore(); }
    // The Java side's answer to the request; the outcome arrives later.
    static bool Purchase(const std::string& sku) { return IAPManagerAndroid::Purchase(sku); }
    static void Consume(const std::string& token, const std::string& payload) { IAPManagerAndroid::Consume(token, payload); }

    void PurchaseEnd(const std::string& msg);
    void PurchaseError(const std::string& msg);
    void ConsumeEnd(const std::string& msg);
    void ConsumeError(const std::string& msg);
    void QueryProductsEnd(const std::string& msg);

    // Lua sets the purchase and consume callbacks through these, which hand over what was kept.
    static StringAction GetPurchaseEndAction() { return purchaseEndAction; }
    static void SetPurchaseEndAction(StringAction a);
    static StringAction GetPurchaseErrorAction() { return purchaseErrorAction; }
    static void SetPurchaseErrorAction(StringAction a);
    static StringAction GetConsumeEndAction() { return consumeEndAction; }
    static void SetConsumeEndAction(StringAction a);
    static StringAction GetConsumeErrorAction() { return consumeErrorAction; }
    static void SetConsumeErrorAction(StringAction a);

    template <class V> static void Describe(V& v) {
        v.template Base<engine::MonoBehaviour>();
        v.StaticMethod("SetIapUid", &IAPManager::SetIapUid);
        v.StaticMethod("Check", &IAPManager::Check);
        v.StaticMethod("Query", &IAPManager::Query);
        v.StaticMethod("Restore", &IAPManager::Restore);
        v.StaticMethod("Purchase", &IAPManager::Purchase);
        v.StaticMethod("Consume", &IAPManager::Consume);
        v.StaticProperty("platform", &IAPManager::platform, nullptr);
        v.StaticProperty("purchaseEndAction", &IAPManager::GetPurchaseEndAction, &IAPManager::SetPurchaseEndAction);
        v.StaticProperty("purchaseErrorAction", &IAPManager::GetPurchaseErrorAction, &IAPManager::SetPurchaseErrorAction);
        v.StaticProperty("consumeEndAction", &IAPManager::GetConsumeEndAction, &IAPManager::SetConsumeEndAction);
        v.StaticProperty("consumeErrorAction", &IAPManager::GetConsumeErrorAction, &IAPManager::SetConsumeErrorAction);
        v.StaticField("queryEncAction", &IAPManager::queryEncAction);
        v.Method("PurchaseEnd", &IAPManager::PurchaseEnd);
        v.Method("PurchaseError", &IAPManager::PurchaseError);
        v.Method("ConsumeEnd", &IAPManager::ConsumeEnd);
        v.Method("ConsumeError", &IAPManager::ConsumeError);
        v.Method("QueryProductsEnd", &IAPManager::QueryProductsEnd);
    }

protected:
    void Awake() override;
};

}  // namespace platform
