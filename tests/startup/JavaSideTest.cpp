// The device calls that go to the app's Java side, against the bridge's recorder: classes,
// methods and argument kinds, results, quitting, the brightness boost and the ping bridge.
#include "StartupFixture.h"
#include "engine/GameObject.h"
#include "engine/PlayerPrefs.h"
#include "java/Recorder.h"
#include "startup/GameSettings.h"
#include "startup/GameSystem.h"
#include "startup/MobileOrientation.h"
#include "startup/PingAndroid.h"

namespace startuptest {
namespace {

using startup::GameSettings;
using startup::GameSettingsAndroid;

// Expected calls are compared as text, so these names must match the Java classes letter for
// letter.
const std::string kUtil = "com.larkvane.vq.util.AndroidUtil";
const std::string kMain = "com.larkvane.vq.MainActivity";
// The recorder writes an object argument as its kind followed by its class name, which is how the
// activity shows up in the expected calls.
const std::string kActivity = "Object:" + kMain;

class JavaSideTest : public StartupTest {
protected:
    // The statics are reset before the recorder is installed, so no handle cached by an earlier
    // test is used in place of one looked up here.
    JavaSideTest() {
        Reset();
        rec = java::Recorder::Install();
        // Gives the activity read from the static field a class, so that it is recorded as an
        // object of that class.
        rec->SetObjectClass(kMain, "currentActivity", kMain);
    }
    ~JavaSideTest() override {
        Reset();
        // Takes the recorder out again, so that later tests in the same process do not call into
        // this one.
        java::UseAbsentJavaSide();
    }
    // These statics live as long as the process, so they are cleared both before and after each
    // test.
    static void Reset() {
        GameSettingsAndroid::Reset();
        GameSettingsAndroid::activitySource = nullptr;
        startup::PingAndroid::_mainClazz.reset();
    }
    // The calls since the last look, without the reads of the activity.
    std::vector<std::string> Calls() {
        std::vector<std::string> out;
        for (auto& c : rec->Calls())
            if (c.member != "currentActivity") out.push_back(c.Text());
        // Clearing here makes each look return only what happened since the previous one. The
        // activity reads that were left out are cleared as well.
        rec->ClearCalls();
        return out;
    }

    std::shared_ptr<java::Recorder> rec;
};

TEST_F(JavaSideTest, DeviceCallsReachTheUtilityClassWithTheirKinds) {
    // Each row pairs one call with the exact text it must leave in the recorder. Brightness goes
    // in as a double, for example, and has to arrive as float:0.25.
    struct Case {
        std::function<void()> call;
        std::string java;
    } cases[] = {
        {[] { GameSettings::IsTestAppInstalled(); }, kUtil + ".IsAppInstalled(" + kActivity + ", String:lvtestdevice)"},
        {[] { GameSettings::GetBrightness(); }, kUtil + ".GetBrightness(" + kActivity + ")"},
        {[] { GameSettings::SetBrightness(0.25); }, kUtil + ".SetBrightness(" + kActivity + ", float:0.25)"},
        {[] { GameSettings::SetWakeLock(true); }, kUtil + ".SetWakeLock(" + kActivity + ", boolean:true)"},
        {[] { GameSettings::CountryCode(); }, kUtil + ".getCountry()"},
        {[] { GameSettings::Carrier(); }, kUtil + ".getCarrierName(" + kActivity + ")"},
        {[] { GameSettings::RefreshImage("/data/shot.png"); }, kUtil + ".RefreshImage(" + kActivity + ", String:/data/shot.png)"},
        {[] { GameSettings::Channel(); }, kUtil + ".getChannel(" + kActivity + ")"},
        {[] { startup::GameSystem::carrier(); }, kUtil + ".getCarrierName(" + kActivity + ")"},
        {[] { startup::GameSystem::country(); }, kUtil + ".getCountry()"},
    };
    for (auto& c : cases) {
        c.call();
        // The whole list is compared, so an extra Java call fails the row just as a missing one
        // does.
        EXPECT_EQ(Calls(), std::vector<std::string>{c.java});
    }
    // The count covers all ten rows, including the two made through GameSystem, and is not
    // affected by clearing the calls after each row.
    EXPECT_EQ(rec->ClassLookups(kUtil), 1) << "one handle, made on first use";
    EXPECT_EQ(rec->CallsTo(kMain, "currentActivity").size(), 0u) << "cleared above";
    EXPECT_EQ(log.Count(engine::LogLevel::Error), 0u) << "every call resolved against the class table";
}

TEST_F(JavaSideTest, ResultsComeBackAsTheJavaSideGaveThem) {
    rec->SetResult(kUtil, "IsAppInstalled", true);
    rec->SetResult(kUtil, "GetBrightness", 0.7f);
    rec->SetResult(kUtil, "getCountry", "DE");
    rec->SetResult(kUtil, "getCarrierName", "Vodafone");
    rec->SetResult(kUtil, "getChannel", "official");
    EXPECT_TRUE(GameSettings::IsTestAppInstalled());
    // 0.7f widened to double is about 0.69999999, not 0.7, so the expected value has to take the
    // same route through float.
    EXPECT_EQ(GameSettings::GetBrightness(), double(0.7f)) << "the float widened";
    EXPECT_EQ(GameSettings::CountryCode(), "DE");
    EXPECT_EQ(startup::GameSystem::country(), "DE");
    EXPECT_EQ(startup::GameSystem::carrier(), "Vodafone");
    EXPECT_EQ(GameSettings::Channel(), "official");
    // Calls() is not used in this test because it would clear the record this count relies on.
    EXPECT_EQ(rec->CallsTo(kMain, "currentActivity").size(), 1u) << "the activity is read once";
}

TEST_F(JavaSideTest, TheActivityComesFromItsSourceWhenOneIsSet) {
    int asked = 0;
    GameSettingsAndroid::activitySource = [&] {
        ++asked;
        // An empty reference is passed on as a null object; it does not make the code fall back to
        // reading currentActivity.
        return java::ObjectRef();
    };
    GameSettings::SetWakeLock(false);
    EXPECT_EQ(Calls(), std::vector<std::string>{kUtil + ".SetWakeLock(Object:null, boolean:false)"});
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(rec->CallsTo(kMain, "currentActivity").empty());
}

TEST_F(JavaSideTest, OnAnIPhoneTheEmptyTwinAnswers) {
    eng->MutableInfo().platform = "IPhonePlayer";
    // Prepares true on purpose: a call that still reached Java would return it and fail the next
    // check.
    rec->SetResult(kUtil, "IsAppInstalled", true);
    EXPECT_FALSE(GameSettings::IsTestAppInstalled());
    EXPECT_EQ(GameSettings::GetBrightness(), 0);
    EXPECT_EQ(GameSettings::CountryCode(), "");
    GameSettings::SetBrightness(0.5);
    GameSettings::SetWakeLock(true);
    // Asks the recorder directly, because the fixture's Calls() would hide a read of the activity.
    EXPECT_TRUE(rec->Calls().empty());
}

TEST_F(JavaSideTest, QuittingSavesTheSettingsAndExitsThroughJava) {
    // Set but not saved here, so the value can only survive the reopening below if quitting saves
    // it.
    engine::PlayerPrefs::SetString("AccountID", "kept-after-quit");
    GameSettings::QuitGame();
    EXPECT_TRUE(log.Contains(engine::LogLevel::Log, "Quit Vantrel"));
    // The recorder notes the exit without carrying it out, so the test goes on in the same
    // process.
    EXPECT_EQ(Calls(), std::vector<std::string>{"java.lang.System.exit(int:0)"});
    engine::PlayerPrefs::Close();  // what was not saved is gone now
    // Reopening reads the settings back from the data path, which separates what was written to
    // disk from what was only in memory.
    engine::PlayerPrefs::Open(eng->Info().persistentDataPath);
    EXPECT_EQ(engine::PlayerPrefs::GetString("AccountID"), "kept-after-quit");
}

TEST_F(JavaSideTest, TheBrightnessIsBoostedOncePerProcessAndHeldAtOne) {
    rec->SetResult(kUtil, "GetBrightness", 0.5f);
    // Both components start in the same frame, yet one read and one write are expected. The test
    // counts on inited being false when it begins.
    engine::GameObject::Create("first")->AddComponent<startup::MobileOrientation>();
    engine::GameObject::Create("second")->AddComponent<startup::MobileOrientation>();
    Frame();
    EXPECT_EQ(Calls(), (std::vector<std::string>{kUtil + ".GetBrightness(" + kActivity + ")",
                                                 kUtil + ".SetBrightness(" + kActivity + ", float:0.6)"}));
    engine::GameObject::Create("later")->AddComponent<startup::MobileOrientation>();
    Frame();
    EXPECT_TRUE(Calls().empty()) << "once per process";

    startup::MobileOrientation::inited = false;  // a new process on a bright screen
    // The first boost took 0.5 to 0.6. A raise of the same 0.1 from here would give 1.05, so the
    // value sent is held at 1.0.
    rec->SetResult(kUtil, "GetBrightness", 0.95f);
    engine::GameObject::Create("bright")->AddComponent<startup::MobileOrientation>();
    Frame();
    EXPECT_EQ(Calls(), (std::vector<std::string>{kUtil + ".GetBrightness(" + kActivity + ")",
                                                 kUtil + ".SetBrightness(" + kActivity + ", float:1.0)"}));
}

TEST_F(JavaSideTest, ThePingBridgeAsksItsJavaObject) {
    const std::string ping = "com.larkvane.vq.util.PingUtil";
    rec->SetResult(ping, "getIsDone", true);
    rec->SetResult(ping, "getTime", 42);
    // The address is from a range reserved for documentation. Only the recorder receives it, so no
    // network is involved.
    startup::PingAndroid p("203.0.113.5");
    ASSERT_TRUE(p.pingObj);
    EXPECT_TRUE(p.isDone());
    EXPECT_EQ(p.time(), 42);
    p.DestroyPing();
    // The list ends with getTime although DestroyPing was called before it was read, so destroying
    // the ping must make no Java call.
    EXPECT_EQ(Calls(), (std::vector<std::string>{ping + ".Ping(String:203.0.113.5)", ping + ".getIsDone()",
                                                 ping + ".getTime()"}));
    startup::PingAndroid again("203.0.113.6");
    // The second bridge creates its own Java object but reuses the class handle made by the first.
    EXPECT_EQ(rec->ClassLookups(ping), 1);
}

}  // namespace
}  // namespace startuptest
