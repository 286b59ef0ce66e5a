// Java answers on their way to Lua: each receiver method reaches its callback, in a later frame
// and in order; purchase and consume answers that come before Lua set their callback are kept
// and handed over; and the store check does not pile up connects.
#include "PlatformFixture.h"

namespace platformtest {
namespace {

// Java class name used to fake results and count calls for the store.
const std::string kIap = "com.larkvane.vq.iap.IapUtil";

// Runs with an IAPManager object in the scene, so answers posted to that name have a receiver.
class AnswersTest : public PlatformTest {
protected:
    // The store's start-up connect begins with this scene. Its calls are cleared at the end, so
    // the tests count only what they cause themselves. note joins the message directly and so
    // needs a string, not nil.
    AnswersTest() {
        LoadScene("First", R"([{"name": "IAPManager", "components": [{"type": "IAPManager"}]}])");
        EXPECT_EQ(Run("got = {} function note(tag) return function(m) got[#got + 1] = tag .. '=' .. m end end"), "");
        rec->ClearCalls();
    }
    std::string Got() { return Eval("table.concat(got, ' ')"); }
};

TEST_F(AnswersTest, EachAnswerReachesItsCallback) {
    // field is the Lua name and object the name that Java posts to. They can differ: T3PayUtil's
    // callbacks are reached through "T3PUtil".
    struct Case {
        std::string field, object, method;
    } cases[] = {
        {"IAPManager.purchaseEndAction", "IAPManager", "PurchaseEnd"},
        {"IAPManager.purchaseErrorAction", "IAPManager", "PurchaseError"},
        {"IAPManager.consumeEndAction", "IAPManager", "ConsumeEnd"},
        {"IAPManager.consumeErrorAction", "IAPManager", "ConsumeError"},
        {"IAPManager.queryEncAction", "IAPManager", "QueryProductsEnd"},
        {"HuaweiUtil.purchaseEndAction", "HuaweiUtil", "PurchaseEnd"},
        {"HuaweiUtil.purchaseErrorAction", "HuaweiUtil", "PurchaseFailed"},
        {"HuaweiUtil.queryEndAction", "HuaweiUtil", "QueryProductsEnd"},
        {"HuaweiUtil.signInSucceedAction", "HuaweiUtil", "SignInSucceed"},
        {"HuaweiUtil.signInFailedAction", "HuaweiUtil", "SignInFailed"},
        {"HuaweiUtil.signOutSucceedAction", "HuaweiUtil", "SignOutSucceed"},
        {"HuaweiUtil.signOutFailedAction", "HuaweiUtil", "SignOutFailed"},
        {"T3PayUtil.purchaseEndAction", "T3PUtil", "PurchaseEnd"},
        {"T3PayUtil.purchaseCancelAction", "T3PUtil", "PurchaseCancel"},
        {"T3PayUtil.purchaseErrorAction", "T3PUtil", "PurchaseFailed"},
    };
    // The scene holds only IAPManager, so each of the other two channels is called once before
    // anything is posted to it.
    ASSERT_EQ(Run("HuaweiUtil.SignOut() T3PayUtil.Purchase('i', 'n', 1.0, 'u', 's', 'o')"), "");
    for (const auto& c : cases) ASSERT_EQ(Run(c.field + " = note('" + c.field + "')"), "") << c.field;
    // Each answer carries its own method name as its message, so one that reached the wrong
    // callback would show up as a wrong pair.
    for (const auto& c : cases) java::PostAnswer(c.object, c.method, c.method);
    Frame();
    std::string expected;
    for (const auto& c : cases) expected += (expected.empty() ? "" : " ") + c.field + "=" + c.method;
    EXPECT_EQ(Got(), expected);
    // An answer that finds no callback logs a warning, so none here means that nothing was held
    // back.
    EXPECT_EQ(log.Count(engine::LogLevel::Warning), 0u);
}

TEST_F(AnswersTest, AnswersComeInALaterFrameInTheOrderSent) {
    // Both answers are posted while Purchase is still running, the case in which a direct call
    // would re-enter Lua.
    rec->OnCall(kIap, "Purchase", [] {
        java::PostAnswer("IAPManager", "PurchaseEnd", "order-1");
        java::PostAnswer("IAPManager", "PurchaseError", "order-2 declined");
    });
    // during stores the length of got right after Purchase returns, before a frame has passed.
    ASSERT_EQ(Run("IAPManager.purchaseEndAction = note('end') IAPManager.purchaseErrorAction = note('error') "
                  "IAPManager.Purchase('gem1') during = #got"),
              "");
    EXPECT_EQ(Eval("during"), "0") << "never inside the Java call";
    Frame();
    EXPECT_EQ(Got(), "end=order-1 error=order-2 declined");
}

TEST_F(AnswersTest, ALuaErrorInACallbackIsLoggedAndTheNextAnswerStillArrives) {
    // The error is raised before note is reached, so "bad" leaves no entry in got and shows only
    // in the log.
    ASSERT_EQ(Run("IAPManager.queryEncAction = function(m) if m == 'bad' then error('boom') end note('q')(m) end"), "");
    java::PostAnswer("IAPManager", "QueryProductsEnd", "bad");
    java::PostAnswer("IAPManager", "QueryProductsEnd", "good");
    Frame();
    EXPECT_EQ(Got(), "q=good");
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "boom"));
}

TEST_F(AnswersTest, PurchaseAnswersBeforeTheCallbackIsSetAreKeptAndHandedOver) {
    java::PostAnswer("IAPManager", "PurchaseEnd", "paid-1");
    java::PostAnswer("IAPManager", "ConsumeEnd", "used-1");
    java::PostAnswer("IAPManager", "PurchaseEnd", "paid-2");
    java::PostAnswer("IAPManager", "QueryProductsEnd", "[gem1]");  // a query can be asked again: not kept
    Frame();
    EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "IAPManager: PurchaseEnd arrived before Lua set purchaseEndAction"));
    // Four were posted: two PurchaseEnd and one ConsumeEnd are kept, and the query answer is not.
    EXPECT_EQ(platform::IAPManager::held.Kept(), 3u);

    // Setting the field hands over the kept answers before Run returns, with no frame needed. Only
    // answers for this field go; used-1 stays, although it was sent between the two.
    ASSERT_EQ(Run("IAPManager.purchaseEndAction = note('end')"), "");
    EXPECT_EQ(Got(), "end=paid-1 end=paid-2") << "in order, when the field is set";
    // The '+=' form adds a callback instead of assigning one, and it must hand over kept answers
    // too.
    ASSERT_EQ(Run("IAPManager.consumeEndAction = {'+=', note('used')}"), "");
    EXPECT_EQ(Got(), "end=paid-1 end=paid-2 used=used-1");
    EXPECT_EQ(platform::IAPManager::held.Kept(), 0u);
    java::PostAnswer("IAPManager", "PurchaseEnd", "paid-3");
    Frame();
    EXPECT_EQ(Got(), "end=paid-1 end=paid-2 used=used-1 end=paid-3") << "once set, answers go straight through";

    // The other channels keep theirs the same way.
    ASSERT_EQ(Run("HuaweiUtil.Purchase('s') T3PayUtil.Purchase('i', 'n', 1.0, 'u', 's', 'o') got = {}"), "");
    java::PostAnswer("HuaweiUtil", "PurchaseEnd", "hw-1");
    java::PostAnswer("T3PUtil", "PurchaseCancel", "t3-1");
    Frame();
    ASSERT_EQ(Run("HuaweiUtil.purchaseEndAction = note('hw') T3PayUtil.purchaseCancelAction = note('t3')"), "");
    EXPECT_EQ(Got(), "hw=hw-1 t3=t3-1");
}

TEST_F(AnswersTest, KeptAnswersAreBoundedOldestFirstOut) {
    // Two more than fit, so 1 and 2 are dropped, 3 becomes the oldest kept, and exactly kMaxKept
    // remain.
    const size_t n = platform::HeldAnswers::kMaxKept + 2;
    for (size_t i = 1; i <= n; ++i) java::PostAnswer("IAPManager", "PurchaseEnd", std::to_string(i));
    Frame();
    EXPECT_EQ(platform::IAPManager::held.Kept(), platform::HeldAnswers::kMaxKept);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "the oldest, PurchaseEnd(1), is dropped"));
    EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "the oldest, PurchaseEnd(2), is dropped"));
    ASSERT_EQ(Run("IAPManager.purchaseEndAction = note('e')"), "");
    EXPECT_EQ(Eval("#got"), std::to_string(platform::HeldAnswers::kMaxKept));
    EXPECT_EQ(Eval("got[1]"), "e=3");
}

TEST_F(AnswersTest, CheckStartsOneConnectAtATime) {
    // The start-up connect is under way: checking in a loop starts no other.
    for (int i = 0; i < 50; ++i) ASSERT_EQ(Eval("IAPManager.Check()"), "false");
    // Zero because the constructor cleared the start-up connect from the record, though that
    // connect is still pending.
    EXPECT_EQ(rec->CallsTo(kIap, "Connect").size(), 0u);
    EXPECT_EQ(rec->CallsTo(kIap, "IsConnected").size(), 50u);

    // Given up on after its time: the next check reconnects, exactly once.
    Frame(platform::IAPManagerAndroid::kConnectWait + 0.1);
    // Thirty checks spread over about three seconds. The first one connects and the rest find that
    // attempt pending, which holds only while kConnectWait is longer than the loop.
    for (int frame = 0; frame < 30; ++frame) {
        ASSERT_EQ(Eval("IAPManager.Check()"), "false");
        Frame(0.1);
    }
    EXPECT_EQ(rec->CallsTo(kIap, "Connect").size(), 1u);

    // Connected: a check makes no other call, and a later drop reconnects at once.
    rec->SetResult(kIap, "IsConnected", true);
    rec->ClearCalls();
    // Seeing the connection also ends the wait of the last attempt. Otherwise the drop below would
    // have to sit out kConnectWait before a new Connect.
    EXPECT_EQ(Eval("IAPManager.Check()"), "true");
    EXPECT_EQ(JavaCalls(), std::vector<std::string>{kIap + ".IsConnected()"});
    rec->SetResult(kIap, "IsConnected", false);
    EXPECT_EQ(Eval("IAPManager.Check()"), "false");
    EXPECT_EQ(JavaCalls(), (std::vector<std::string>{kIap + ".IsConnected()", kIap + ".Connect()"}));
}

}  // namespace
}  // namespace platformtest
