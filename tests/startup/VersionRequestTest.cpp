// The version request record, exactly as the service receives it, and the base URLs.
#include "StartupFixture.h"
#include "engine/ComponentRegistry.h"
#include "engine/SystemInfo.h"
#include "java/Recorder.h"
#include "startup/GameBuildSettings.h"
#include "startup/GameSettings.h"
#include "startup/WebURLUtil.h"

namespace startuptest {
namespace {

using startup::GameSettings;
using startup::WebURLUtil;

// The class name under which the recorder's answers are filed; it has to match the name the code
// under test asks for.
const std::string kUtil = "com.larkvane.vq.util.AndroidUtil";

class VersionRequestTest : public StartupTest {
protected:
    VersionRequestTest() {
        startup::GameSettingsAndroid::Reset();
        // The recorder takes the place of the Java side. The country and carrier set here are the
        // ones that turn up in the request record.
        rec = java::Recorder::Install();
        rec->SetObjectClass("com.larkvane.vq.MainActivity", "currentActivity", "com.larkvane.vq.MainActivity");
        rec->SetResult(kUtil, "getCountry", "DE");
        rec->SetResult(kUtil, "getCarrierName", "Vodafone");
        ResetUrls();
    }
    ~VersionRequestTest() override {
        ResetUrls();
        startup::GameSettingsAndroid::Reset();
        java::UseAbsentJavaSide();
    }
    // These addresses are static and not covered by StartupTest::Reset. serverURL() also writes to
    // some of them, so they are cleared before and after each test to keep one test's server out
    // of the next.
    static void ResetUrls() {
        for (auto* s : {&WebURLUtil::serverURLDev, &WebURLUtil::serverURLAlpha, &WebURLUtil::serverURLDis,
                        &WebURLUtil::testServerURL, &WebURLUtil::specialServerURL})
            s->clear();
    }
    // A new engine for an app of this identifier, on the same folders and settings store.
    void App(const std::string& identifier) {
        // A copy, since the engine that owns the original is destroyed a few lines below.
        engine::AppInfo info = eng->Info();
        info.identifier = identifier;
        info.version = "2.4.1";
        info.deviceName = "Ann's phone";
        info.deviceModel = "Pixel 7";
        // The store is closed before its engine goes and opened again once the new one exists. The
        // old engine is released first, so two are never alive together.
        engine::PlayerPrefs::Close();
        eng.reset();
        eng = std::make_unique<engine::Engine>(info, clock);
        engine::PlayerPrefs::Open(eng->Info().persistentDataPath);
    }
    // The record is spelled out as text and not compared as JSON, because the order of the keys
    // counts too. Numbers such as the language and the memory size are sent as texts. With no
    // channel the key is left out altogether, not sent empty. System and memory are read from the
    // machine running the test.
    static std::string Expected(const std::string& channel, const std::string& id, const std::string& type) {
        std::string os = engine::SystemInfo::operatingSystem();
        std::string memory = std::to_string(engine::SystemInfo::systemMemorySize());
        return R"({"packageName":"com.larkvane.vq","version":"2.4.1","language":"11","country":"DE",)"
               R"("device":"Pixel 7","deviceName":"Ann's phone","resolutions":"","carrier":"Vodafone",)"
               R"("platform":"Android","os":")" + os + R"(","memory":")" + memory + "\"," +
               (channel.empty() ? "" : R"("channel":")" + channel + "\",") + R"("accountId":")" + id +
               R"(","accountType":")" + type + "\"}";
    }

    std::shared_ptr<java::Recorder> rec;
};

TEST_F(VersionRequestTest, TheRecordsTextAndKeyOrder) {
    // The channel comes from what follows the base package name, and the whole rest has to match:
    // ".official" has a channel, ".official.beta" has none. It is looked up and not copied, as the
    // third row shows.
    struct Case {
        std::string identifier, channel;
    } cases[] = {
        {"com.larkvane.vq.official", "official"},
        {"com.larkvane.vq.huawei", "huawei"},
        {"com.larkvane.vq.mi", "xiaomi"},
        {"com.larkvane.vq", ""},
        {"com.larkvane.vq.official.beta", ""},
    };
    for (const auto& c : cases) {
        App(c.identifier);
        engine::PlayerPrefs::SetString("AccountID", "g-123456");
        engine::PlayerPrefs::SetString("AccountType", "android");
        EXPECT_EQ(GameSettings::versionInfoData().dump(), Expected(c.channel, "g-123456", "android")) << c.identifier;
    }
    EXPECT_TRUE(log.Contains(engine::LogLevel::Log, "INFO:DE/Vodafone"));
    EXPECT_EQ(GameSettings::versionInfoText(), GameSettings::versionInfoData().dump()) << "Lua's text form";
}

TEST_F(VersionRequestTest, AShortIdOrNoTypeSendsTheDevice) {
    App("com.larkvane.vq");
    // The stored account is sent if its id has at least six characters and its type is not empty.
    // Otherwise both members are replaced together, so a device id does not go out under an
    // account type.
    struct Case {
        std::string id, type;
        bool device;
    } cases[] = {
        {"12345", "fb", true},  // five characters are too few
        {"123456", "", true},
        {"", "", true},
        {"123456", "fb", false},
        {"ñ23456", "fb", false},  // characters, not bytes
    };
    for (const auto& c : cases) {
        engine::PlayerPrefs::SetString("AccountID", c.id);
        engine::PlayerPrefs::SetString("AccountType", c.type);
        auto j = GameSettings::versionInfoData();
        if (c.device) {
            // Building the record has already made and stored the device id, so this call returns
            // the same one.
            EXPECT_EQ(j["accountId"], GameSettings::UUID()) << c.id;
            EXPECT_EQ(j["accountType"], "uuid") << c.id;
        } else {
            EXPECT_EQ(j["accountId"], c.id);
            EXPECT_EQ(j["accountType"], c.type);
        }
    }
    engine::PlayerPrefs::SetString("language", "3");
    EXPECT_EQ(GameSettings::versionInfoData()["language"], "3");
}

TEST_F(VersionRequestTest, TheServerUrlPrefersTheSpecialThenTheTestServerThenTheBuildMode) {
    engine::ComponentRegistry::Register<startup::GameBuildSettings>();
    dir.Write("app/Resources/Build/settings.prefab", R"({"name": "settings", "components": [{"type": "GameBuildSettings",
        "fields": {"_mode": "alpha", "_serverURLDev": "https://dev.example/", "_serverURLAlpha": "https://alpha.example/",
                   "_serverURLDis": "https://dis.example/"}}]})");
    EXPECT_EQ(WebURLUtil::serverURL(), "https://alpha.example/");
    EXPECT_EQ(WebURLUtil::serverURLAlpha, "https://alpha.example/") << "taken from the build settings";
    // The path is joined on directly, which is why a base URL has to end in a slash.
    EXPECT_EQ(WebURLUtil::serverInfoURL(), "https://alpha.example/androidFullInfo");
    WebURLUtil::testServerURL = "123456789";  // 9 characters: not a URL
    EXPECT_EQ(WebURLUtil::serverURL(), "https://alpha.example/");
    // Long enough to count as a URL, but without a closing slash. The slash is added and the
    // result written back to the static.
    WebURLUtil::testServerURL = "http://test.example";
    EXPECT_EQ(WebURLUtil::serverURL(), "http://test.example/");
    EXPECT_EQ(WebURLUtil::testServerURL, "http://test.example/") << "stored back";
    WebURLUtil::specialServerURL = "http://special.example/x";
    // The test server is still set here, so this also shows that the special one goes first.
    EXPECT_EQ(WebURLUtil::serverInfoURL(), "http://special.example/x/androidFullInfo");

    // The static functions read this same kept object, so changing its fields takes effect on the
    // next call.
    auto* s = startup::GameBuildSettings::Instance();
    // Without a login URL of its own, login goes to the dis server even though the mode is alpha.
    EXPECT_EQ(startup::GameBuildSettings::loginURL(), "https://dis.example/androidFullInfo");
    s->_loginURL = "https://login.example/androidFullInfo";
    EXPECT_EQ(startup::GameBuildSettings::loginURL(), "https://login.example/androidFullInfo");
    EXPECT_EQ(startup::GameBuildSettings::fallbackURL(0), "http://203.0.113.30:8030/androidFullInfo");
    EXPECT_EQ(startup::GameBuildSettings::fallbackURL(1), "http://203.0.113.31:8030/androidFullInfo");
    s->_mode = static_cast<startup::GameBuildSettings::BuildMode>(7);
    // Both overrides have to be emptied first, or they would answer before the mode is looked at.
    WebURLUtil::specialServerURL.clear();
    WebURLUtil::testServerURL.clear();
    EXPECT_EQ(WebURLUtil::serverURL(), "") << "an unknown mode has no server";
}

}  // namespace
}  // namespace startuptest
