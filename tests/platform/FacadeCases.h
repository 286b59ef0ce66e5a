/*
 * Pairs short Lua chunks with the text of the Java calls they should cause, so that a test can
 * compare two lists of strings. A caller runs the rows in order, collects what arrived on the Java
 * side after each one and compares it with that row's list. The rows share one Lua state and one
 * set of facade statics, so a row states what its own call adds, not what earlier rows caused. An
 * empty list is an expectation as well: the call must run without an error and reach no Java
 * method.
 */
#pragma once
// Every facade call that reaches Java, as Lua makes it, with the Java calls it must make: class,
// method, and each argument's Java kind and value, in order. The recorder and the real JVM run
// the same table.
#include <string>
#include <vector>

namespace platformtest {

// One row of the table. Both sides are plain text, so the same row serves any runner that can
// print its calls in this format.
struct FacadeCase {
    // Run as a chunk, so it has to be a statement. A function call qualifies, but its result is
    // dropped; answers need a separate check.
    std::string lua;
    // Compared by position, so order and count matter. The kind is part of the text: 3 passed as a
    // Java double would not match int:3. Values are printed without quotes or escapes, so 'a,b'
    // appears as String:a,b and is still one argument.
    std::vector<std::string> java;  // "class.method(kind:value, ...)"
};

// The activity argument as it appears in a recorded call. An object has no printable value, so its
// class name stands after the kind. Expectations outside the table use this constant too.
inline const std::string kActivity = "Object:com.larkvane.vq.MainActivity";

// Builds a new vector on each call. A range-for directly over the result is fine, because the
// temporary lives until the loop ends.
inline std::vector<FacadeCase> FacadeCases() {
    // Shared package prefix. Classes that have a single row are spelled out from it in that row.
    const std::string vq = "com.larkvane.vq.";
    // These prefixes end in a dot, so a row adds just the method and its arguments: pgs +
    // "GetID()" gives com.larkvane.vq.pgs.GooglePlayGame.GetID().
    const std::string countly = vq + "countly.CountlyUtil.", firebase = vq + "firebase.FirebaseUtil.",
                      adjust = vq + "adjust.AdjustUtil.", af = vq + "appsflyer.AppsflyerUtil.",
                      hs = vq + "helpshift.HelpshiftUtil.", pgs = vq + "pgs.GooglePlayGame.", iap = vq + "iap.IapUtil.",
                      hwPay = vq + "huawei.HuaweiPayUtil.", hwAccount = vq + "huawei.HuaweiAccountUtil.";
    const std::string& A = kActivity;
    // Some rows show arguments that change on the way. AdjustUtil.Purchase drops 'sku',
    // AppsflyerUtil.Init passes the activity but not the id, and HuaweiUtil.Restore adds an empty
    // string, printed as String: with nothing after it, which differs from an empty argument list.
    // GameService.Register and IAPManager.Check each expect a status question first and the action
    // second. The HuaweiAdjustUtil rows expect nothing because they assume a build that is not for
    // the Huawei store.
    return {
        {"CountlyUtil.Init('uuid-1')", {countly + "LV_Countly_Init(" + A + ", String:uuid-1)"}},
        {"CountlyUtil.Stop()", {}},
        {"CountlyUtil.RecordSimple('~ServerReq_OK')", {countly + "LV_Countly_RecordSimpleEvent(String:~ServerReq_OK)"}},
        {"CountlyUtil.RecordSimpleSum('gold', 4.5)", {countly + "LV_Countly_RecordSumEvent(String:gold, double:4.5)"}},
        {"CountlyUtil.RecordSeg('~ServerReq_Failed', 'type', 'time-out')",
         {countly + "LV_Countly_RecordSegEvent(String:~ServerReq_Failed, String:type, String:time-out)"}},
        {"CountlyUtil.RecordSegSum('buy', 'a,b', '1,2', 9.99)",
         {countly + "LV_Countly_RecordSegSumEvent(String:buy, String:a,b, String:1,2, double:9.99)"}},
        {"CountlyUtil.GoRating('Rate us')", {countly + "LV_Countly_Rating(" + A + ", String:Rate us)"}},

        {"FirebaseUtil.Init()", {}},
        {"FirebaseUtil.RecordSimpleEvent('open')", {firebase + "RecordSimpleEvent(String:open)"}},
        {"FirebaseUtil.RecordSumEvent('spend', 2.5)", {firebase + "RecordSumEvent(String:spend, double:2.5)"}},
        {"FirebaseUtil.RecordSegEvent('e', 'k', 'v')", {firebase + "RecordSegEvent(String:e, String:k, String:v)"}},
        {"FirebaseUtil.RecordTutorial(3)", {firebase + "RecordTutorial(int:3)"}},
        {"FirebaseUtil.RecordChapter(4)", {firebase + "RecordChapter(int:4)"}},
        {"FirebaseUtil.RecordLevelUp(12)", {firebase + "RecordLevelUp(int:12)"}},
        {"FirebaseUtil.RecordCurrency(2, 10.0, 'gem')", {firebase + "RecordCurrency(int:2, double:10.0, String:gem)"}},
        {"FirebaseUtil.RecordFirstBuy('sku1', 0.99, 7)", {firebase + "RecordFirstBuy(String:sku1, double:0.99, int:7)"}},

        {"AdjustUtil.Purchase('tok', 4.99, 'sku')", {adjust + "Purchase(String:tok, double:4.99)"}},
        {"AdjustUtil.Common('ev1')", {adjust + "Common(String:ev1)"}},
        {"AdjustUtil.UploadUser('tok', 'Ann', 'a@b.c', '555')",
         {adjust + "UploadUser(String:tok, String:Ann, String:a@b.c, String:555)"}},
        {"AdjustUtil.GetADID()", {adjust + "getADID()"}},
        {"AdjustUtil.GetGoogleADID()", {adjust + "getGoogleADID()"}},
        {"AdjustUtil.GetIDFA()", {}},
        {"AdjustUtil.SetDeviceToken('t')", {}},
        {"HuaweiAdjustUtil.UploadUser('tok', 'Ann', 'a@b.c', '555')", {}},
        {"HuaweiAdjustUtil.SetDeviceToken('t')", {}},

        {"AppsflyerUtil.Init('uuid-1')", {af + "Init(" + A + ")"}},
        {"AppsflyerUtil.Purchase(1.5, 'sku')", {af + "Purchase(double:1.5, String:sku)"}},
        {"AppsflyerUtil.Common('ev')", {af + "Common(String:ev)"}},
        {"AppsflyerUtil.Common2('ev', 'v')", {af + "Common2(String:ev, String:v)"}},

        {"NotificationManager.Init(function(token) end)", {vq + "firebase.VQFirebaseMessagingService.RequestToken(" + A + ")"}},
        {"NotificationManager.ClearBadge()", {}},
        {"HelpshiftUtil.Init()", {hs + "LV_Helpshift_Init(" + A + ")"}},
        {"HelpshiftUtil.Login('u1', 'Ann')", {hs + "LV_Helpshift_Login(" + A + ", String:u1, String:Ann)"}},
        {"HelpshiftUtil.ShowFAQ('{}', 'paid_0', 'faq')", {hs + "LV_Helpshift_ShowFAQ(" + A + ", String:{}, String:paid_0, String:faq)"}},
        {"HelpshiftUtil.ShowConversation('{}', 'paid_0', 'Network connection')",
         {hs + "LV_Helpshift_ShowConversation(" + A + ", String:{}, String:paid_0, String:Network connection)"}},
        {"HelpshiftUtil.RegisterPushService('tok')", {hs + "LV_Helpshift_RegisterFCM(" + A + ", String:tok)"}},

        {"GameService.Register(function() end, function() end)", {pgs + "IsSignedIn()", pgs + "SignIn(" + A + ")"}},
        {"GameService.IsSignedIn()", {pgs + "IsSignedIn()"}},
        {"GameService.GetUserID()", {pgs + "GetID()"}},
        {"GameService.GetUserName()", {pgs + "GetName()"}},

        {"IAPManager.SetIapUid('g1', 'u1')", {iap + "SetIapUid(String:g1, String:u1)"}},
        {"IAPManager.Check()", {iap + "IsConnected()", iap + "Connect()"}},
        {"IAPManager.Query('gem1,gem2')", {iap + "QueryProducts(String:gem1,gem2)"}},
        {"IAPManager.Restore()", {iap + "QueryPurchases()"}},
        {"IAPManager.Purchase('gem1')", {iap + "Purchase(" + A + ", String:gem1)"}},
        {"IAPManager.Consume('tok', 'payload')", {iap + "Consume(String:tok, String:payload)"}},

        {"HuaweiUtil.IsReady()", {hwPay + "isAvailable()"}},
        {"HuaweiUtil.GetNotReadyStr()", {hwPay + "getNotReadyStr()"}},
        {"HuaweiUtil.Query('s1')", {hwPay + "QueryProducts(String:s1)"}},
        {"HuaweiUtil.Restore()", {hwPay + "QueryPurchases(String:)"}},
        {"HuaweiUtil.Purchase('s1')", {hwPay + "Purchase(String:s1)"}},
        {"HuaweiUtil.Consume('tok')", {hwPay + "Consume(String:tok)"}},
        {"HuaweiUtil.SignIn()", {hwAccount + "SignIn(" + A + ")"}},
        {"HuaweiUtil.SignOut()", {hwAccount + "SignOut()"}},

        {"T3PayUtil.Purchase('item1', 'Gems', 0.99, 'u1', 's1', 'o1')",
         {vq + "iap.T3PayUtil.Purchase(String:item1, String:Gems, double:0.99, String:u1, String:s1, String:o1)"}},
    };
}

}  // namespace platformtest
