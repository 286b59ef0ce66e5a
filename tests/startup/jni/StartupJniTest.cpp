// The device utilities on a real JVM: each call resolves against the app's Java class with the
// kinds its methods declare (a float brightness, a boolean wake lock) and brings its result back.
#include "engine/Debug.h"
#include "java/jni/JvmFixture.h"
#include "startup/GameSettings.h"
#include "startup/PingAndroid.h"

namespace startupjni {
namespace {

using startup::GameSettings;
using startup::GameSettingsAndroid;

// Clears the static state of the device classes both before and after each test, since statics
// outlive a test and could carry one test's Java class or activity into the next.
class StartupJvmTest : public jnitest::JvmTest {
protected:
    StartupJvmTest() { Reset(); }
    ~StartupJvmTest() override { Reset(); }
    static void Reset() {
        GameSettingsAndroid::Reset();
        GameSettingsAndroid::activitySource = nullptr;
        startup::PingAndroid::_mainClazz.reset();
    }
};

TEST_F(StartupJvmTest, DeviceCallsResolveOnTheJvm) {
    const std::string util = "com.larkvane.vq.util.AndroidUtil";
    // Results are set as text by full method name. The setters and RefreshImage have none, as
    // nothing is read back from them.
    Result(util + ".IsAppInstalled", "true");
    Result(util + ".GetBrightness", "0.5");
    Result(util + ".getCountry", "KR");
    Result(util + ".getCarrierName", "SK Telecom");
    Result(util + ".getChannel", "official");
    EXPECT_TRUE(GameSettings::IsTestAppInstalled());
    // 0.5 and 0.75 are exact in a float, so neither the comparison nor the recorded text suffers
    // from rounding.
    EXPECT_EQ(GameSettings::GetBrightness(), 0.5);
    GameSettings::SetBrightness(0.75);
    GameSettings::SetWakeLock(true);
    EXPECT_EQ(GameSettings::CountryCode(), "KR");
    EXPECT_EQ(GameSettings::Carrier(), "SK Telecom");
    GameSettings::RefreshImage("/data/a.png");
    EXPECT_EQ(GameSettings::Channel(), "official");
    const std::string a = "Object:com.larkvane.vq.MainActivity";
    // The record is in call order, so the calls above and this list must change together. Each
    // argument shows the kind it was passed as, and getCountry is the only call without the
    // activity.
    EXPECT_EQ(Recorded(), (std::vector<std::string>{
                              util + ".IsAppInstalled(" + a + ", String:lvtestdevice)",
                              util + ".GetBrightness(" + a + ")",
                              util + ".SetBrightness(" + a + ", float:0.75)",
                              util + ".SetWakeLock(" + a + ", boolean:true)",
                              util + ".getCountry()",
                              util + ".getCarrierName(" + a + ")",
                              util + ".RefreshImage(" + a + ", String:/data/a.png)",
                              util + ".getChannel(" + a + ")",
                          }));
    EXPECT_EQ(log.Count(engine::LogLevel::Error), 0u) << "every call resolved on the JVM";
}

TEST_F(StartupJvmTest, ThePingObjectAnswersItsInstanceCalls) {
    // The answers are given as text and must come back as the types the methods return, "true" as
    // a bool and "12" as the number 12.
    Result("com.larkvane.vq.util.PingUtil.getIsDone", "true");
    Result("com.larkvane.vq.util.PingUtil.getTime", "12");
    startup::PingAndroid p("198.51.100.9");
    EXPECT_TRUE(p.isDone());
    EXPECT_EQ(p.time(), 12);
    EXPECT_EQ(log.Count(engine::LogLevel::Error), 0u);
}

}  // namespace
}  // namespace startupjni
