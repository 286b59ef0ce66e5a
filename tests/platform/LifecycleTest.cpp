// The objects behind the facades: the first scene's singletons start their services once and
// later copies remove themselves; receivers are made by the first request that needs them, made
// again when destroyed, and keep their callbacks.
#include "PlatformFixture.h"
#include "java/FacebookSdk.h"

namespace platformtest {
namespace {

// An array of objects, which LoadScene wraps in {"objects": ...}. Object names matter, since a
// Java answer is addressed by object name: an answer for the store goes to "IAPManager". The order
// matters as well, as the expected calls list Adjust before the store.
const std::string kFirstScene = R"([
    {"name": "Adjust", "components": [{"type": "AdjustUtil", "fields": {"isSandbox": true}}]},
    {"name": "HuaweiAdjust", "components": [{"type": "HuaweiAdjustUtil"}]},
    {"name": "Facebook", "components": [{"type": "FacebookUtil"}]},
    {"name": "IAPManager", "components": [{"type": "IAPManager"}]}
])";

// Loads the singletons, notes their addresses, then loads a scene with copies and checks that
// nothing started again and that the addresses are the same. HuaweiAdjust makes no Java call in
// this build, though its instance is still set.
TEST_F(PlatformTest, FirstSceneSingletonsStartOnceAndLaterCopiesRemoveThemselves) {
    const std::string vq = "com.larkvane.vq.";
    LoadScene("First", kFirstScene);
    EXPECT_EQ(JavaCalls(), (std::vector<std::string>{
                               vq + "adjust.AdjustUtil.Init(" + kActivity + ", boolean:true)",
                               vq + "adjust.AdjustUtil.Common(String:wk37pz)",
                               vq + "iap.IapUtil.Init(" + kActivity + ")",
                               vq + "iap.IapUtil.Connect()",
                           }));
    EXPECT_EQ(java::FacebookSdk::Calls(), std::vector<std::string>{"Init"});
    EXPECT_TRUE(platform::IAPManager::isInited);
    auto* adjust = platform::AdjustUtil::INSTANCE.Get();
    auto* store = platform::IAPManager::instance.Get();
    auto* facebook = platform::FacebookUtil::INSTANCE.Get();
    auto* huawei = platform::HuaweiAdjustUtil::INSTANCE.Get();
    // Stops here if one is null. The comparisons further down would otherwise pass with null on
    // both sides.
    ASSERT_TRUE(adjust && store && facebook && huawei);

    // The first scene again (or any scene with copies): the copies go, the first ones stay.
    LoadScene("Again", R"([
        {"name": "Adjust", "components": [{"type": "AdjustUtil", "fields": {"isSandbox": false}}]},
        {"name": "HuaweiAdjust", "components": [{"type": "HuaweiAdjustUtil"}]},
        {"name": "Facebook", "components": [{"type": "FacebookUtil"}]},
        {"name": "IAPManager", "components": [{"type": "IAPManager"}]}
    ])");
    // Gives the copies a frame to go before objects are counted.
    Frame();
    // The first look emptied the recorder, so this sees the second load alone. The Facebook list
    // is not emptied by reading, so there a single "Init" must still be the whole list.
    EXPECT_TRUE(JavaCalls().empty()) << "neither Init, the start-up event nor Connect again";
    EXPECT_EQ(java::FacebookSdk::Calls(), std::vector<std::string>{"Init"});
    EXPECT_EQ(platform::AdjustUtil::INSTANCE.Get(), adjust);
    EXPECT_EQ(platform::IAPManager::instance.Get(), store);
    EXPECT_EQ(platform::FacebookUtil::INSTANCE.Get(), facebook);
    EXPECT_EQ(platform::HuaweiAdjustUtil::INSTANCE.Get(), huawei);
    // The copy carried isSandbox false, so true here shows that it did not write over the first
    // instance.
    EXPECT_TRUE(adjust->isSandbox) << "the first instance's setting stays in force";
    for (const char* name : {"Adjust", "HuaweiAdjust", "Facebook", "IAPManager"}) EXPECT_EQ(Objects(name), 1) << name;
}

// The answer is addressed by object name and method name, so it arrives only if the singleton sits
// on an object called IAPManager. It is handed over in a later frame, hence the Frame() before the
// check.
TEST_F(PlatformTest, TheStoreSingletonReceivesTheStoreAnswersOnItsOwnObject) {
    LoadScene("First", kFirstScene);
    ASSERT_EQ(Run("got = {} IAPManager.queryEncAction = function(m) got[#got + 1] = m end"), "");
    java::PostAnswer("IAPManager", "QueryProductsEnd", "[gem1]");
    Frame();
    EXPECT_EQ(Eval("got[1]"), "[gem1]");
}

// Takes each receiver through one cycle: absent, requested twice but made once, answered,
// destroyed, requested again, answered again. The object name is what answers are sent to and can
// differ from the facade's name, as T3PUtil does for T3PayUtil.
TEST_F(PlatformTest, ReceiversAreMadeOnDemandOnceAndAgainAfterBeingDestroyed) {
    struct Case {
        std::string object, setCallback, request, answer;
    } cases[] = {
        // Callbacks set apart from the requests: they outlive a destroyed receiver.
        {"HuaweiUtil", "HuaweiUtil.queryEndAction = note", "HuaweiUtil.Query('s')", "QueryProductsEnd"},
        {"T3PUtil", "T3PayUtil.purchaseCancelAction = note", "T3PayUtil.Purchase('i', 'n', 1.0, 'u', 's', 'o')",
         "PurchaseCancel"},
        // Callbacks given with each request.
        {"GooglePlayGame", "", "GameService.Register(nil, note)", "SignInFaileds"},
        {"FirebaseCloudMessage", "", "NotificationManager.Init(note)", "TokenReceived"},
    };
    for (const auto& c : cases) {
        // A new table for each case, so answers from the case before cannot count here. The note
        // function looks up the global got when it runs.
        ASSERT_EQ(Run("got = {} note = function(m) got[#got + 1] = m end"), "");
        EXPECT_EQ(Objects(c.object), 0) << c.object;
        ASSERT_EQ(Run(c.setCallback), "");
        ASSERT_EQ(Run(c.request), "") << c.request;
        ASSERT_EQ(Run(c.request), "") << c.request;
        EXPECT_EQ(Objects(c.object), 1) << c.object << " is made once";
        java::PostAnswer(c.object, c.answer, "first");
        Frame();

        // Destroyed from outside the facade, which must notice on the next request that its
        // receiver is gone. The count is taken after a frame, once the removal has gone through.
        engine::Object::Destroy(engine::GameObject::Find(c.object));
        Frame();
        EXPECT_EQ(Objects(c.object), 0);
        ASSERT_EQ(Run(c.request), "");
        EXPECT_EQ(Objects(c.object), 1) << c.object << " is made again";
        java::PostAnswer(c.object, c.answer, "again");
        Frame();
        // The request ran twice before the first answer, yet "first" appears once, so repeating a
        // request does not add a second callback. "again" shows that the new receiver still
        // reaches one: set earlier for the first two cases, passed anew for the last two.
        EXPECT_EQ(Eval("table.concat(got, ',')"), "first,again") << c.object;
    }
}

// Makes five receivers in different ways, with nil callbacks where the call takes them, then loads
// an empty scene. As that scene brings no objects, whatever is counted afterwards lived through
// the load.
TEST_F(PlatformTest, ReceiversSurviveSceneLoads) {
    ASSERT_EQ(Run("HuaweiUtil.SignIn() T3PayUtil.Purchase('i', 'n', 1.0, 'u', 's', 'o') "
                  "NotificationManager.Init(nil) GameService.Register(nil, nil) a = AppleSignIn.INSTANCE"),
              "");
    LoadScene("Next", "[]");
    Frame();
    for (const char* name : {"HuaweiUtil", "T3PUtil", "FirebaseCloudMessage", "GooglePlayGame", "AppleSignIn"})
        EXPECT_EQ(Objects(name), 1) << name;
}

// Both checks get their answer directly from the Java call, so no receiver is needed to wait for
// one.
TEST_F(PlatformTest, ReadyChecksMakeNoReceiver) {
    ASSERT_EQ(Run("HuaweiUtil.IsReady() HuaweiUtil.GetNotReadyStr()"), "");
    EXPECT_EQ(Objects("HuaweiUtil"), 0);
}

// Reading INSTANCE is enough to make the object, and a second read gives the same one. The
// callbacks would set x to 1 or 2, so x staying nil after the direct calls and after a posted
// answer shows that neither ran. No Java call is made either.
TEST_F(PlatformTest, AppleSignInIsMadeOnFirstReadAndAnswersNothing) {
    EXPECT_EQ(Objects("AppleSignIn"), 0);
    ASSERT_EQ(Run("a = AppleSignIn.INSTANCE b = AppleSignIn.INSTANCE "
                  "AppleSignIn.RequestSignIn(function() x = 1 end, function() x = 2 end) "
                  "a:SignInEnd('m') a:SignInFailed('m')"),
              "");
    EXPECT_EQ(Objects("AppleSignIn"), 1);
    EXPECT_EQ(Eval("a == b"), "true");
    EXPECT_EQ(Eval("x"), "nil");
    java::PostAnswer("AppleSignIn", "SignInEnd", "token");
    Frame();
    EXPECT_EQ(Eval("x"), "nil");
    EXPECT_TRUE(JavaCalls().empty());
}

}  // namespace
}  // namespace platformtest
