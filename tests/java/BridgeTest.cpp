// The bridge over the recorder: calls reach the table's methods with the kinds passed, a wrong
// kind or count finds nothing the way a JVM lookup fails, answers come back as messages in a
// later frame, and no failure reaches the caller.
#include <gtest/gtest.h>

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "java/Java.h"
#include "java/Recorder.h"
#include "support/EngineFixture.h"

namespace {

using java::Arg;
using java::JavaClass;
using java::Recorder;

// Makes calls through JavaClass handles against a scripted Recorder and checks them from three
// sides: the call text the recorder keeps, the value handed back and the engine's log. Tests
// script results, exceptions or callbacks on rec first, call next, then look at Recorded() or log.
// The current backend is state that outlives the fixture, so it is installed in the constructor
// and replaced in the destructor. A handle stays with the backend that was current when it was
// made, so the order of installing and making handles matters.
const std::string kPgs = "com.larkvane.vq.pgs.GooglePlayGame";
const std::string kUtil = "com.larkvane.vq.util.AndroidUtil";
const std::string kMain = "com.larkvane.vq.MainActivity";

// Takes every message sent to its object.
struct Inbox : engine::MonoBehaviour {
    std::vector<std::string> got;
    // Method and argument are joined into one string so that a single vector compare checks both,
    // and the order of arrival too.
    bool OnMessage(const std::string& method, const std::string& arg) override {
        got.push_back(method + ":" + arg);
        return true;
    }
};

class BridgeTest : public testsupport::EngineTest {
protected:
    BridgeTest() {
        // Install also makes this recorder the current backend, so it has to run before a test
        // body makes its first JavaClass.
        rec = Recorder::Install();
        // The last argument is the object's own class, which recorded arguments print as
        // "Object:com.larkvane.vq.MainActivity". className() on the same object reports the
        // field's declared type instead, android.app.Activity.
        rec->SetObjectClass(kMain, "currentActivity", kMain);
    }
    ~BridgeTest() override { java::UseAbsentJavaSide(); }

    // Reading the field is itself recorded. A test that expects an empty call list must call
    // ClearCalls() after this.
    java::ObjectRef Activity() { return JavaClass(kMain).GetStatic("currentActivity"); }
    // Gives only the latest call. The empty check matters because back() on an empty vector is
    // undefined.
    std::string Recorded() const { return rec->Calls().empty() ? "" : rec->Calls().back().Text(); }

    std::shared_ptr<Recorder> rec;
};

TEST_F(BridgeTest, CallsReachTheTableWithTheKindsAndValuesPassed) {
    auto activity = Activity();
    ASSERT_TRUE(activity);
    EXPECT_EQ(activity->className(), "android.app.Activity") << "typed by the field's declared type";
    EXPECT_EQ(Recorded(), kMain + ".currentActivity()");

    struct Case {
        std::string cls, method;
        java::Args args;
        std::string recorded;
    } cases[] = {
        {kUtil, "SetBrightness", {activity, 0.8f}, kUtil + ".SetBrightness(Object:" + kMain + ", float:0.8)"},
        {kUtil, "SetWakeLock", {activity, true}, kUtil + ".SetWakeLock(Object:" + kMain + ", boolean:true)"},
        {"com.larkvane.vq.firebase.FirebaseUtil", "RecordCurrency", {2, 10.0, "gold"},
         "com.larkvane.vq.firebase.FirebaseUtil.RecordCurrency(int:2, double:10.0, String:gold)"},
        {"com.larkvane.vq.iap.T3PayUtil", "Purchase", {"item", "Gems", 0.99, "u1", "s1", "o1"},
         "com.larkvane.vq.iap.T3PayUtil.Purchase(String:item, String:Gems, double:0.99, String:u1, String:s1, String:o1)"},
        {"com.larkvane.vq.iap.IapUtil", "QueryPurchases", {}, "com.larkvane.vq.iap.IapUtil.QueryPurchases()"},
    };
    // The C++ type of each argument picks its Java kind: 0.8f goes as float, 10.0 as double, 2 as
    // int and a literal as String. Dropping the f in the SetBrightness row would ask for a
    // different method.
    for (auto& c : cases) {
        JavaClass cls(c.cls);
        cls.CallStatic(c.method, c.args);
        EXPECT_EQ(Recorded(), c.recorded);
    }
    EXPECT_EQ(log.Count(engine::LogLevel::Error), 0u);
}

TEST_F(BridgeTest, ResultsComeBackAsTheKindAskedFor) {
    rec->SetResult(kPgs, "IsSignedIn", true);
    rec->SetResult(kPgs, "GetID", "g-42");
    rec->SetResult(kUtil, "GetBrightness", 0.25f);
    // Scripted by class and method name before an object exists; the object that Ping returns
    // below answers from it.
    rec->SetResult("com.larkvane.vq.util.PingUtil", "getTime", 37);
    JavaClass pgs(kPgs), util(kUtil), ping("com.larkvane.vq.util.PingUtil");
    EXPECT_TRUE(pgs.CallStatic<bool>("IsSignedIn"));
    EXPECT_EQ(pgs.CallStatic<std::string>("GetID"), "g-42");
    EXPECT_EQ(pgs.CallStatic<std::string>("GetName"), "") << "unscripted: the default";
    EXPECT_FLOAT_EQ(util.CallStatic<float>("GetBrightness", {Activity()}), 0.25f);

    // Ping has no scripted result, yet it gives a usable object, unlike an unscripted String,
    // which comes back empty.
    auto obj = ping.CallStatic<java::ObjectRef>("Ping", {"10.0.0.1"});
    ASSERT_TRUE(obj);
    EXPECT_EQ(obj->className(), "com.larkvane.vq.util.PingUtil");
    EXPECT_EQ(obj->Call<int>("getTime"), 37);
    EXPECT_FALSE(obj->Call<bool>("getIsDone"));
    EXPECT_EQ(Recorded(), "com.larkvane.vq.util.PingUtil.getIsDone()");
}

TEST_F(BridgeTest, AWrongKindCountOrNameFindsNoMethodAndAnswersTheDefault) {
    rec->SetResult(kPgs, "IsSignedIn", true);
    auto activity = Activity();
    // Drops the record of the field read above, which would otherwise fail the check that no call
    // reached the table.
    rec->ClearCalls();
    struct Case {
        std::string cls, method;
        java::Args args;
        std::string logged;
    } cases[] = {
        // The table says float; a double is another method.
        {kUtil, "SetBrightness", {activity, 0.8}, "AndroidUtil.SetBrightness(Object, double) -> void not found"},
        {"com.larkvane.vq.firebase.FirebaseUtil", "RecordTutorial", {2.0}, "RecordTutorial(double) -> void"},
        // (double, String) in that order.
        {"com.larkvane.vq.appsflyer.AppsflyerUtil", "Purchase", {"sku", 1.5}, "Purchase(String, double) -> void"},
        {"com.larkvane.vq.countly.CountlyUtil", "LV_Countly_Init", {"uuid"}, "LV_Countly_Init(String) -> void"},
        {kPgs, "SignOut", {}, "GooglePlayGame.SignOut() -> void not found"},
    };
    for (auto& c : cases) {
        JavaClass cls(c.cls);
        cls.CallStatic(c.method, c.args);
        // The repeat shows that a failed lookup is logged once: five rows called twice make ten
        // calls but five errors.
        cls.CallStatic(c.method, c.args);
        EXPECT_TRUE(log.Contains(engine::LogLevel::Error, c.logged)) << c.logged;
    }
    // The message after << is evaluated only when the check fails, so front() is not reached on an
    // empty list.
    EXPECT_TRUE(rec->Calls().empty()) << rec->Calls().front().Text();
    EXPECT_EQ(log.Count(engine::LogLevel::Error), std::size(cases)) << "once per call site";

    // Asking for another result kind is another method too.
    JavaClass pgs(kPgs);
    // The return kind is part of the lookup, so the scripted true is not converted to text. This
    // stands after the error count above because it logs one more error.
    EXPECT_EQ(pgs.CallStatic<std::string>("IsSignedIn"), "");
    EXPECT_TRUE(log.Contains("IsSignedIn() -> String not found"));
    EXPECT_TRUE(pgs.CallStatic<bool>("IsSignedIn"));
}

TEST_F(BridgeTest, AMissingClassIsLoggedOnceAndAnswersDefaults) {
    // The class has to be gone before the handle is made, since the handle looks it up only once.
    rec->RemoveClass(kPgs);
    JavaClass pgs(kPgs), nope("com.larkvane.vq.Nope");
    EXPECT_FALSE(pgs.found());
    EXPECT_FALSE(nope.found());
    EXPECT_FALSE(pgs.CallStatic<bool>("IsSignedIn"));
    EXPECT_EQ(nope.CallStatic<std::string>("Anything", {1}), "");
    EXPECT_EQ(nope.GetStatic("field"), nullptr);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "Java class " + kPgs + " not found"));
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "Java class com.larkvane.vq.Nope not found"));
    // Five uses of two missing classes give two errors, one for each class.
    EXPECT_EQ(log.Count(engine::LogLevel::Error), 2u);
    // The handle remembers the failed lookup, so found() and CallStatic share it.
    EXPECT_EQ(rec->ClassLookups(kPgs), 1);
    EXPECT_TRUE(rec->Calls().empty());
}

TEST_F(BridgeTest, AJavaExceptionIsLoggedClearedAndAnswersTheDefault) {
    rec->SetResult(kPgs, "IsSignedIn", true);
    // The exception wins over the scripted true, so a false below can only be the default.
    rec->Throw(kPgs, "IsSignedIn", "java.lang.IllegalStateException: not ready");
    JavaClass pgs(kPgs);
    EXPECT_FALSE(pgs.CallStatic<bool>("IsSignedIn"));
    EXPECT_FALSE(pgs.CallStatic<bool>("IsSignedIn"));
    // Unlike a missing method, which is logged once, an exception is logged each time it is
    // thrown.
    EXPECT_EQ(log.Count(engine::LogLevel::Error), 2u) << "each exception is logged";
    EXPECT_TRUE(log.Contains("Java exception in " + kPgs + ".IsSignedIn: java.lang.IllegalStateException: not ready"));
    EXPECT_EQ(rec->CallsTo(kPgs, "IsSignedIn").size(), 2u) << "the call reached Java";
}

TEST_F(BridgeTest, AnswersReachTheNamedObjectInTheNextFrameInOrder) {
    auto* inbox = engine::GameObject::Create("GooglePlayGame")->AddComponent<Inbox>();
    // The callback runs while SignIn is being called. PostAnswer must only queue there, which the
    // empty inbox after the call proves.
    rec->OnCall(kPgs, "SignIn", [] {
        java::PostAnswer("GooglePlayGame", "SignInFaileds", "first");
        java::PostAnswer("GooglePlayGame", "SignInSucceed", "second");
    });
    JavaClass pgs(kPgs);
    pgs.CallStatic("SignIn", {Activity()});
    EXPECT_TRUE(inbox->got.empty()) << "never inside the Java call";
    Frame();
    EXPECT_EQ(inbox->got, (std::vector<std::string>{"SignInFaileds:first", "SignInSucceed:second"}));
}

TEST_F(BridgeTest, HandlesKeepTheBackendTheyWereMadeWith) {
    JavaClass pgs(kPgs);
    // The second recorder is now current, but rec still points to the first, and Recorded() reads
    // from that one.
    auto other = Recorder::Install();
    // A null fits the Activity parameter, so the method is still found and the argument is
    // recorded as Object:null.
    pgs.CallStatic("SignIn", {nullptr});
    EXPECT_EQ(Recorded(), kPgs + ".SignIn(Object:null)");
    EXPECT_TRUE(other->Calls().empty());
}

TEST_F(BridgeTest, WithoutAJavaSideEachMethodIsLoggedOnceAndAnswersNothing) {
    // The switch comes before the handles are made; handles made earlier would still reach the
    // recorder.
    java::UseAbsentJavaSide();
    JavaClass pgs(kPgs), util(kUtil);
    // With no Java side these classes count as found, so no "class not found" error is logged.
    EXPECT_TRUE(pgs.found());
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(pgs.CallStatic<bool>("IsSignedIn"));
        EXPECT_EQ(pgs.CallStatic<std::string>("GetID"), "");
        EXPECT_EQ(util.GetStatic("currentActivity"), nullptr);
    }
    EXPECT_EQ(log.Count(engine::LogLevel::Error), 0u);
    EXPECT_TRUE(log.Contains("Java side absent: " + kPgs + ".IsSignedIn not called"));
    int logged = 0;
    // The comparison adds 1 for each matching line and 0 for the others.
    for (auto& l : log.Lines()) logged += l.text.find("Java side absent") != std::string::npos;
    // Three members used in three rounds make nine uses but only three lines.
    EXPECT_EQ(logged, 3);
}

TEST(JavaNumberText, WritesNumbersAsJavaDoes) {
    EXPECT_EQ(java::JavaNumberText(4.99), "4.99");
    EXPECT_EQ(java::JavaNumberText(10.0), "10.0");
    EXPECT_EQ(java::JavaNumberText(1.5), "1.5");
    // A float needs the shortest digits that identify it as a float. Widened to double first,
    // 0.99f would read 0.9900000095367432.
    EXPECT_EQ(java::JavaNumberText(0.99f), "0.99");
    EXPECT_EQ(java::JavaNumberText(-3.0f), "-3.0");
}

}  // namespace
