// The facades as Lua calls them: each reaches its Java class and method with the argument kinds
// and values of the class table, handles are made once, the activity is read once, and Lua sees
// the classes and members it is given.
#include "FacadeCases.h"
#include "PlatformFixture.h"
#include "startup/Analytics.h"

namespace platformtest {
namespace {

// Works row by row: JavaCalls() empties the recorder after reading it, so a row is compared with
// its own calls alone. Reads of the activity field are left out there; otherwise the first row
// that needs the activity would show an entry that later rows lack.
TEST_F(PlatformTest, FacadeCallsFromLuaReachTheirJavaMethods) {
    for (const auto& c : FacadeCases()) {
        // A chunk that fails ends the test, while a wrong call list below is noted and the loop
        // goes on, so one run can show several mismatches.
        ASSERT_EQ(Run(c.lua), "") << c.lua;
        EXPECT_EQ(JavaCalls(), c.java) << c.lua;
    }
    // A failed Java lookup is logged and not raised in Lua, so an empty result from Run does not
    // prove that the call resolved. The error count covers that for the whole table.
    EXPECT_EQ(log.Count(engine::LogLevel::Error), 0u) << "every call resolved against the table";
}

// Calls the C++ side directly, without Lua, and expects the same Java methods that the Lua facade
// reaches. Both events are read back in one go, so their order is checked too.
TEST_F(PlatformTest, StartUpEventsGoThroughTheAnalyticsFacade) {
    startup::Analytics::RecordSimple("~ServerReq_OK");
    startup::Analytics::RecordSeg("~ServerReq_Failed", "type", "Timeout Response");
    const std::string countly = "com.larkvane.vq.countly.CountlyUtil.";
    EXPECT_EQ(JavaCalls(), (std::vector<std::string>{
                               countly + "LV_Countly_RecordSimpleEvent(String:~ServerReq_OK)",
                               countly + "LV_Countly_RecordSegEvent(String:~ServerReq_Failed, String:type, String:Timeout Response)",
                           }));
}

// Counts lookups over two steps. The two RecordSimple calls pass only strings, so they need one
// class lookup and no activity. The next four calls pass the activity and cross from Countly to
// Helpshift, yet the activity is read once, which shows that the facades share it. After five
// Countly calls its class has still been looked up once.
TEST_F(PlatformTest, HandlesAreMadeOnceAndTheActivityIsReadOnce) {
    const std::string countly = "com.larkvane.vq.countly.CountlyUtil";
    ASSERT_EQ(Run("CountlyUtil.RecordSimple('a') CountlyUtil.RecordSimple('b')"), "");
    EXPECT_EQ(rec->ClassLookups(countly), 1);
    EXPECT_EQ(ActivityReads(), 0);
    ASSERT_EQ(Run("CountlyUtil.Init('u') CountlyUtil.Init('u') CountlyUtil.GoRating('t') HelpshiftUtil.Init()"), "");
    EXPECT_EQ(ActivityReads(), 1);
    EXPECT_EQ(rec->ClassLookups(kMain), 1);
    EXPECT_EQ(rec->ClassLookups(countly), 1);
}

// Sets answers for five Java methods and leaves the others unset, so the table covers both a
// passed-on answer and the default: "" for text and false for a boolean. Eval goes through
// tostring, so a boolean compares as "true" or "false", and a nil would show as "nil" and not pass
// for "".
TEST_F(PlatformTest, ResultsReachLuaUnchanged) {
    const std::string vq = "com.larkvane.vq.";
    rec->SetResult(vq + "adjust.AdjustUtil", "getADID", "adid-1");
    rec->SetResult(vq + "pgs.GooglePlayGame", "IsSignedIn", true);
    rec->SetResult(vq + "pgs.GooglePlayGame", "GetName", "Ann");
    rec->SetResult(vq + "iap.IapUtil", "Purchase", true);
    rec->SetResult(vq + "huawei.HuaweiPayUtil", "getNotReadyStr", "HMS core missing");
    struct Case {
        std::string expr, value;
    } cases[] = {
        {"AdjustUtil.GetADID()", "adid-1"},
        {"AdjustUtil.GetGoogleADID()", ""},
        {"AdjustUtil.GetIDFA()", "0"},
        {"HuaweiAdjustUtil.GetADID()", ""},
        {"HuaweiAdjustUtil.GetGoogleADID()", ""},
        {"HuaweiAdjustUtil.GetIDFA()", ""},
        {"GameService.IsSignedIn()", "true"},
        {"GameService.GetUserName()", "Ann"},
        {"IAPManager.Purchase('gem')", "true"},
        {"HuaweiUtil.IsReady()", "false"},
        {"HuaweiUtil.GetNotReadyStr()", "HMS core missing"},
        {"IAPManager.platform", "Android"},
        {"T3PayUtil.platform", "Android"},
    };
    for (auto& c : cases) EXPECT_EQ(Eval(c.expr), c.value) << c.expr;
}

// A class that is missing and a method that throws must look alike to Lua: the chunk runs on and
// gets the default. As false could also be a real answer, the log lines are what tell a failure
// from a refusal.
TEST_F(PlatformTest, JavaFailuresAnswerTheDefaultAndNeverReachLua) {
    const std::string vq = "com.larkvane.vq.";
    // Removed before the first Countly call, because a class handle is made once and then kept.
    rec->RemoveClass(vq + "countly.CountlyUtil");
    rec->Throw(vq + "pgs.GooglePlayGame", "IsSignedIn", "java.lang.SecurityException: no permission");
    rec->Throw(vq + "iap.IapUtil", "Purchase", "java.lang.IllegalStateException: billing gone");
    EXPECT_EQ(Run("CountlyUtil.RecordSimple('a')"), "");
    EXPECT_EQ(Eval("GameService.IsSignedIn()"), "false");
    EXPECT_EQ(Eval("IAPManager.Purchase('gem')"), "false");
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "Java class " + vq + "countly.CountlyUtil not found"));
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "SecurityException: no permission"));
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "IllegalStateException: billing gone"));
    // GetUserID belongs to the same Java class whose IsSignedIn has just thrown, so the exception
    // must not spoil later calls on that class.
    EXPECT_EQ(Eval("GameService.GetUserID()"), "") << "the bridge goes on";
}

// Checks the type of each name as Lua sees it. The names that end in Android, and HsUserInfoData,
// must be nil. IsLoggedIn is a boolean because it is read as a property, not called. If a facade
// table itself were absent, indexing it would raise an error and Eval would return "error: ...",
// which matches no expected type.
TEST_F(PlatformTest, LuaSeesTheFacadesAndNotTheirTwins) {
    struct Case {
        std::string expr, type;
    } cases[] = {
        {"CountlyUtil.New", "function"},
        {"FirebaseUtil.New", "function"},
        {"GameService.New", "function"},
        {"HelpshiftUtil.New", "function"},
        {"NotificationManager.New", "function"},
        {"AdjustUtil.Purchase", "function"},
        {"HuaweiAdjustUtil.Common", "function"},
        {"AppsflyerUtil.Common2", "function"},
        {"FacebookUtil.ShareGame", "function"},
        {"FacebookUtil.IsLoggedIn", "boolean"},
        {"AppleSignIn.RequestSignIn", "function"},
        {"IAPManager.Consume", "function"},
        {"HuaweiUtil.SignOut", "function"},
        {"T3PayUtil.Purchase", "function"},
        {"AndroidSystem", "nil"},
        {"CountlyUtilAndroid", "nil"},
        {"GameServiceAndroid", "nil"},
        {"NotificationManagerAndroid", "nil"},
        {"IAPManagerAndroid", "nil"},
        {"HsUserInfoData", "nil"},
    };
    for (auto& c : cases) EXPECT_EQ(Eval("type(" + c.expr + ")"), c.type) << c.expr;
    // The instance field of the attribution singletons.
    auto* adjust = engine::GameObject::Create("Adjust")->AddComponent<platform::AdjustUtil>();
    // Finds through Lua the component that C++ has just added, and writes to it. The check below
    // reads the C++ field, so the write must land in the object itself and not in a Lua copy.
    ASSERT_EQ(Run("a = GameObject.Find('Adjust'):GetComponent('AdjustUtil') a.isSandbox = true"), "");
    EXPECT_TRUE(adjust->isSandbox);
}

// Loads the same scene and runs the same Lua in both passes. The application identifier is the
// difference that decides whether Java is reached.
TEST_F(PlatformTest, TheHuaweiAttributionActsOnlyInTheHuaweiStoreBuild) {
    const std::string hw = "com.larkvane.vq.adjust.HuaweiAdjustUtil.";
    const std::string scene = R"([{"name": "HuaweiAdjust", "components": [
        {"type": "HuaweiAdjustUtil", "fields": {"isSandbox": true}}]}])";
    for (bool huaweiBuild : {false, true}) {
        // An INSTANCE left from the pass before would make the component of the new scene a later
        // copy, and later copies remove themselves.
        ResetPlatform();
        // Set before the scene loads, because Init is called during the load.
        eng->MutableInfo().identifier = huaweiBuild ? "com.larkvane.vq.huawei" : "com.larkvane.vq";
        LoadScene(huaweiBuild ? "Huawei" : "Store", scene);
        ASSERT_EQ(Run("HuaweiAdjustUtil.Purchase('tok', 4.99, 'sku') HuaweiAdjustUtil.Common('ev')"), "");
        std::vector<std::string> expected;
        // In the other build the list stays empty, yet the chunk above must still run without an
        // error: the calls do nothing. In the Huawei build Init comes first, and its boolean:true
        // is the isSandbox value from the scene.
        if (huaweiBuild)
            expected = {hw + "Init(" + kActivity + ", boolean:true)", hw + "Purchase(String:tok, double:4.99)",
                        hw + "Common(String:ev)"};
        EXPECT_EQ(JavaCalls(), expected) << (huaweiBuild ? "Huawei-store build" : "other build");
    }
}

}  // namespace
}  // namespace platformtest
