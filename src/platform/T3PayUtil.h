/*
 * Declares a payment request with three possible outcomes: finished, cancelled or failed. Lua
 * calls the static Purchase, which goes through the Java wrapper, and the receiver's instance
 * methods later pass the outcome text to the matching static callback by way of held. Setting a
 * callback also releases answers kept for it.
 */
#pragma once
// A further, direct payment channel. The receiver object "T3PUtil" is made by the first purchase.
#include <memory>
#include <string>

#include "java/Java.h"
#include "platform/Bridge.h"
#include "platform/HeldAnswers.h"

namespace platform {

// Only makes the Java call. T3PayUtil::Purchase is the entry to use, because it creates the
// receiver first.
class T3PayUtilAndroid {
public:
    static std::unique_ptr<java::JavaClass> _t3pClass;
    static java::JavaClass& t3pClass();

    static void Purchase(const std::string& itemID, const std::string& itemName, double amount, const std::string& uid,
                         const std::string& serverID, const std::string& orderID);
};

class T3PayUtil : public AnswerReceiver<T3PayUtil> {
public:
    // Differs from the class name. The Java side sends its answers to an object of this name, so
    // renaming the class must not change it.
    static constexpr const char* kObjectName = "T3PUtil";

    static engine::Handle<T3PayUtil> INSTANCE;
    static StringAction purchaseEndAction;
    static StringAction purchaseCancelAction;
    static StringAction purchaseErrorAction;
    static HeldAnswers held;

    static std::string platform() { return "Android"; }

    // Returns nothing; the result arrives through one of the three methods below.
    static void Purchase(const std::string& itemID, const std::string& itemName, double amount, const std::string& uid,
                         const std::string& serverID, const std::string& orderID);

    void PurchaseEnd(const std::string& msg) { held.Deliver(purchaseEndAction, "PurchaseEnd", "purchaseEndAction", msg); }
    // A cancelled payment has its own key and callback, so it is not reported as a failure.
    void PurchaseCancel(const std::string& msg) {
        held.Deliver(purchaseCancelAction, "PurchaseCancel", "purchaseCancelAction", msg);
    }
    void PurchaseFailed(const std::string& msg) {
        held.Deliver(purchaseErrorAction, "PurchaseFailed", "purchaseErrorAction", msg);
    }

    // Lua sets the callbacks through these, which hand over what was kept.
    static StringAction GetPurchaseEndAction() { return purchaseEndAction; }
    static void SetPurchaseEndAction(StringAction a);
    static StringAction GetPurchaseCancelAction() { return purchaseCancelAction; }
    static void SetPurchaseCancelAction(StringAction a);
    static StringAction GetPurchaseErrorAction() { return purchaseErrorAction; }
    static void SetPurchaseErrorAction(StringAction a);

    template <class V> static void Describe(V& v) {
        v.template Base<engine::MonoBehaviour>();
        v.StaticMethod("Purchase", &T3PayUtil::Purchase);
        // The null in the setter's place leaves this property without a setter.
        v.StaticProperty("platform", &T3PayUtil::platform, nullptr);
        // These three are properties and not fields, so that assigning one from Lua runs the
        // setter, which also hands over kept answers.
        v.StaticProperty("purchaseEndAction", &T3PayUtil::GetPurchaseEndAction, &T3PayUtil::SetPurchaseEndAction);
        v.StaticProperty("purchaseCancelAction", &T3PayUtil::GetPurchaseCancelAction, &T3PayUtil::SetPurchaseCancelAction);
        v.StaticProperty("purchaseErrorAction", &T3PayUtil::GetPurchaseErrorAction, &T3PayUtil::SetPurchaseErrorAction);
        // Answers arrive under these bound names, so a change here needs the same change on the
        // Java side.
        v.Method("PurchaseEnd", &T3PayUtil::PurchaseEnd);
        v.Method("PurchaseCancel", &T3PayUtil::PurchaseCancel);
        v.Method("PurchaseFailed", &T3PayUtil::PurchaseFailed);
    }

private:
    static void Check();
};

}  // namespace platform
