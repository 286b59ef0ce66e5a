/*
 * Declares the Java call wrappers and the receiver component that Lua talks to. A request goes
 * from a static method of HuaweiUtil to HuaweiUtilAndroid and on to Java, and its outcome comes
 * back later as a call with one text on an instance method of the receiver. Purchase outcomes go
 * through the held store, while query and account outcomes go through Report. The callbacks are
 * static, so they belong to the class and not to a particular receiver object.
 */
#pragma once
// Huawei's payment service and account sign-in. The receiver object "HuaweiUtil" is made by the
// first request that needs it.
#include <memory>
#include <string>

#include "java/Java.h"
#include "platform/Bridge.h"
#include "platform/HeldAnswers.h"

namespace platform {

// These wrappers do not create the receiver. Requests that expect an answer should be made through
// HuaweiUtil, which does so first.
class HuaweiUtilAndroid {
public:
    static std::unique_ptr<java::JavaClass> _huaweiPayClass;
    static std::unique_ptr<java::JavaClass> _huaweiAccountClass;
    static java::JavaClass& huaweiPayClass();
    static java::JavaClass& huaweiAccountClass();

    static bool IsReady();
    static std::string GetNotReadyStr();
    static void Query(const std::string& skus);
    static void Restore();
    // Returns nothing: whether the purchase worked is learned only from PurchaseEnd or
    // PurchaseFailed.
    static void Purchase(const std::string& sku);
    static void Consume(const std::string& token);
    static void SignIn();
    static void SignOut();
};

class HuaweiUtil : public AnswerReceiver<HuaweiUtil> {
public:
    // EnsureReceiver gets this name for the scene object, and the Java side addresses its answers
    // by object name, so the two must stay equal.
    static constexpr const char* kObjectName = "HuaweiUtil";

    // The two purchase callbacks should be replaced through their setters; a direct assignment
    // skips the hand-over of kept answers.
    static StringAction purchaseEndAction;
    static StringAction purchaseErrorAction;
    static StringAction queryEndAction;
    static StringAction signInSucceedAction;
    static StringAction signInFailedAction;
    static StringAction signOutSucceedAction;
    static StringAction signOutFailedAction;
    static engine::Handle<HuaweiUtil> INSTANCE;
    // Shared by the receiver methods and the setters. Both must use the same key for an answer,
    // such as "PurchaseEnd", or a kept answer is not found again.
    static HeldAnswers held;

    // These two make no receiver.
    static bool IsReady() { return HuaweiUtilAndroid::IsReady(); }
    static std::string GetNotReadyStr() { return HuaweiUtilAndroid::GetNotReadyStr(); }
    static void Query(const std::string& skus);
    static void Restore();
    static void Purchase(const std::string& sku);
    static void Consume(const std::string& token);
    static void SignIn();
    static void SignOut();

    // Deliver gets the current callback, the key to keep the answer under, the callback's name and
    // the message.
    void PurchaseEnd(const std::string& msg) { held.Deliver(purchaseEndAction, "PurchaseEnd", "purchaseEndAction", msg); }
    void PurchaseFailed(const std::string& msg) {
        held.Deliver(purchaseErrorAction, "PurchaseFailed", "purchaseErrorAction", msg);
    }
    // This and the four account answers below go to Report and not to held, so their callbacks
    // should be set before the request is made.
    void QueryProductsEnd(const std::string& msg) { Report(queryEndAction, msg); }
    void SignInSucceed(const std::string& msg) { Report(signInSucceedAction, msg); }
    void SignInFailed(const std::string& msg) { Report(signInFailedAction, msg); }
    void SignOutSucceed(const std::string& msg) { Report(signOutSucceedAction, msg); }
    void SignOutFailed(const std::string& msg) { Report(signOutFailedAction, msg); }

    // Lua sets the purchase callbacks through these, which hand over what was kept.
    static StringAction GetPurchaseEndAction() { return purchaseEndAction; }
    static void SetPurchaseEndAction(StringAction a);
    static StringAction GetPurchaseErrorAction() { return purchaseErrorAction; }
    static void SetPurchaseErrorAction(StringAction a);

    template <class V> static void Describe(V& v) {
        v.template Base<engine::MonoBehaviour>();
        v.StaticMethod("IsReady", &HuaweiUtil::IsReady);
        v.StaticMethod("GetNotReadyStr", &HuaweiUtil::GetNotReadyStr);
        v.StaticMethod("Query", &HuaweiUtil::Query);
        v.StaticMethod("Restore", &HuaweiUtil::Restore);
        v.StaticMethod("Purchase", &HuaweiUtil::Purchase);
        v.StaticMethod("Consume", &HuaweiUtil::Consume);
        v.StaticMethod("SignIn", &HuaweiUtil::SignIn);
        v.StaticMethod("SignOut", &HuaweiUtil::SignOut);
        // Bound as properties so that an assignment from Lua runs the setter and its hand-over; a
        // plain field would only store the callback.
        v.StaticProperty("purchaseEndAction", &HuaweiUtil::GetPurchaseEndAction, &HuaweiUtil::SetPurchaseEndAction);
        v.StaticProperty("purchaseErrorAction", &HuaweiUtil::GetPurchaseErrorAction, &HuaweiUtil::SetPurchaseErrorAction);
        // Plain fields are enough for these five, because setting them has no kept answers to
        // release.
        v.StaticField("queryEndAction", &HuaweiUtil::queryEndAction);
        v.StaticField("signInSucceedAction", &HuaweiUtil::signInSucceedAction);
        v.StaticField("signInFailedAction", &HuaweiUtil::signInFailedAction);
        v.StaticField("signOutSucceedAction", &HuaweiUtil::signOutSucceedAction);
        v.StaticField("signOutFailedAction", &HuaweiUtil::signOutFailedAction);
        // The bound names of these seven methods are the ones answers arrive under, so they must
        // match what the Java side sends.
        v.Method("PurchaseEnd", &HuaweiUtil::PurchaseEnd);
        v.Method("PurchaseFailed", &HuaweiUtil::PurchaseFailed);
        v.Method("QueryProductsEnd", &HuaweiUtil::QueryProductsEnd);
        v.Method("SignInSucceed", &HuaweiUtil::SignInSucceed);
        v.Method("SignInFailed", &HuaweiUtil::SignInFailed);
        v.Method("SignOutSucceed", &HuaweiUtil::SignOutSucceed);
        v.Method("SignOutFailed", &HuaweiUtil::SignOutFailed);
    }

private:
    static void Check();
};

}  // namespace platform
