// Identity, language, build mode, size texts and device facts, over the real settings store.
#include <filesystem>
#include <regex>

#include "StartupFixture.h"
#include "engine/Application.h"
#include "engine/ComponentRegistry.h"
#include "startup/GameBuildSettings.h"
#include "startup/GameSettings.h"
#include "startup/GameSystem.h"
#include "startup/MobileOrientation.h"
#include "support/WebServer.h"

namespace startuptest {
namespace {

using engine::PlayerPrefs;
using startup::GameSettings;
using startup::GameSystem;
using startup::Tools;

// Adds nothing to StartupTest. GoogleTest builds a new fixture for each test, so the settings
// store is opened and the shared statics are reset before a body runs.
class SettingsTest : public StartupTest {};

TEST_F(SettingsTest, TheUuidIsMadeOnceAndAgainAfterTheAccountIsRemoved) {
    const std::regex guid("[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}");
    // A stored id is kept from ten characters up, whatever its shape: "123456789" has nine and is
    // replaced, "1234567890" has ten and comes back unchanged. A missing key and an empty text are
    // separate rows because the store can tell them apart.
    struct Case {
        std::optional<std::string> stored;
        bool kept;
    } cases[] = {{std::nullopt, false}, {"0", false}, {"", false}, {"123456789", false},
                 {"1234567890", true}, {"a-stored-device-id", true}};
    for (auto& c : cases) {
        if (c.stored) PlayerPrefs::SetString("OpenUUID", *c.stored);
        else PlayerPrefs::DeleteKey("OpenUUID");
        std::string uuid = GameSettings::UUID();
        if (c.kept) {
            EXPECT_EQ(uuid, *c.stored);
        } else {
            EXPECT_TRUE(std::regex_match(uuid, guid)) << uuid;
            // The new id has to be written back within the same call, or the next read would make
            // another one and the device would change identity.
            EXPECT_EQ(PlayerPrefs::GetString("OpenUUID"), uuid) << "stored";
        }
        EXPECT_EQ(GameSettings::UUID(), uuid) << "the same on the next read";
    }
    PlayerPrefs::SetString("AccountType", "fb");
    PlayerPrefs::SetString("AccountID", "123456");
    std::string before = GameSettings::UUID();
    GameSettings::RemoveRegisterInfo();
    for (auto key : {"AccountType", "AccountID", "OpenUUID"}) {
        // The keys are blanked, not deleted. HasKey stays true, and the fallback "unset" would
        // come back if a key were gone.
        EXPECT_TRUE(PlayerPrefs::HasKey(key)) << key;
        EXPECT_EQ(PlayerPrefs::GetString(key, "unset"), "") << key;
    }
    // The blank left in "OpenUUID" is shorter than ten characters, so this read makes and stores a
    // fresh id.
    std::string after = GameSettings::UUID();
    EXPECT_NE(after, before);
    EXPECT_TRUE(std::regex_match(after, guid));
    EXPECT_NE(GameSettings::NewGuid(), GameSettings::NewGuid());
}

TEST_F(SettingsTest, AStoredLanguageAboveZeroWinsElseTheDeviceDecides) {
    // The stored text counts if it parses as a whole number above zero, with spaces around it
    // allowed. So " 7 " beats an English device, while "0", "-2", "x", "3.5" and a number too
    // large for 32 bits leave the choice to the device. Device names without a number of their
    // own, such as "Klingon", give 11, the same as English.
    struct Case {
        std::optional<std::string> stored;
        std::string device;
        int type;
    } cases[] = {
        {"3", "German", 3},         {" 7 ", "English", 7},      {"16", "Korean", 16},
        {"0", "Dutch", 4},          {"-2", "Norwegian", 5},     {"x", "ChineseSimplified", 12},
        {"3.5", "Chinese", 12},     {"99999999999", "ChineseTraditional", 13},
        {std::nullopt, "Swedish", 11}, {std::nullopt, "Arabic", 11}, {std::nullopt, "Klingon", 11},
        {std::nullopt, "German", 1}, {std::nullopt, "Russian", 2}, {std::nullopt, "French", 3},
        {std::nullopt, "Portuguese", 6}, {std::nullopt, "Japanese", 7}, {std::nullopt, "Turkish", 8},
        {std::nullopt, "Spanish", 9}, {std::nullopt, "Italian", 10}, {std::nullopt, "English", 11},
        {std::nullopt, "Thai", 15}, {std::nullopt, "Vietnamese", 16}, {std::nullopt, "Korean", 14},
    };
    for (auto& c : cases) {
        if (c.stored) PlayerPrefs::SetString("language", *c.stored);
        else PlayerPrefs::DeleteKey("language");
        // The device language changes on the running engine between rows, so the type has to be
        // worked out on each call and not remembered.
        eng->MutableInfo().systemLanguage = c.device;
        EXPECT_EQ(GameSettings::systemLanguageType(), c.type) << (c.stored ? *c.stored : "(none)") << " " << c.device;
    }
    eng->MutableInfo().systemLanguage = "ChineseSimplified";
    EXPECT_EQ(GameSettings::systemLanguage(), "ChineseSimplified");
    // The name and the number treat an unlisted language differently: the name becomes "Unknown",
    // the number 11.
    eng->MutableInfo().systemLanguage = "Klingon";
    EXPECT_EQ(GameSettings::systemLanguage(), "Unknown");
}

TEST_F(SettingsTest, SizeTexts) {
    // Sizes are cut down to whole units, not rounded: 1048575 / 1024 is just under 1024 and gives
    // "1023K", and one and a half megabytes give "1M". M is the largest unit, so 5368709120 bytes
    // read "5120M".
    struct Case {
        long long bytes;
        const char* text;
    } cases[] = {{0, "0K"},        {1023, "0K"},        {1024, "1K"},         {1048575, "1023K"},
                 {1048576, "1M"}, {1572864, "1M"},     {10485760, "10M"},    {5368709120LL, "5120M"}};
    for (auto& c : cases) EXPECT_EQ(Tools::fileLengthToString(c.bytes), c.text) << c.bytes;
}

TEST_F(SettingsTest, SavedTextsGoThroughTheSettingsStore) {
    EXPECT_EQ(Tools::GetSave("never"), "");
    Tools::SetSave("helpshift_hstag", "paid_3");
    EXPECT_EQ(Tools::GetSave("helpshift_hstag"), "paid_3");
    // Saving, closing and opening the same folder again shows that the text comes back from disk
    // and not from memory.
    PlayerPrefs::Save();
    PlayerPrefs::Close();
    PlayerPrefs::Open(eng->Info().persistentDataPath);
    EXPECT_EQ(Tools::GetSave("helpshift_hstag"), "paid_3");
}

TEST_F(SettingsTest, PlatformTagsAndDeviceFacts) {
    struct Case {
        std::string platform, tag, device;
    } cases[] = {{"Android", "Android", "Android"}, {"IPhonePlayer", "IOS", "IOS"}, {"Linux", "Standalone", "Unknown"}};
    // On a platform that is neither of the two mobile ones the fallbacks differ: the tag is
    // "Standalone", the device type "Unknown". The fake platform ignores the real one.
    for (auto& c : cases) {
        eng->MutableInfo().platform = c.platform;
        EXPECT_EQ(GameSettings::platform(), c.tag);
        EXPECT_EQ(GameSystem::deviceType(), c.device);
        EXPECT_EQ(GameSettings::fakePlatform(), "Android");
    }
    eng->MutableInfo().version = "2.3.4";
    eng->MutableInfo().identifier = "com.larkvane.vq.huawei";
    EXPECT_EQ(GameSettings::versionName(), "2.3.4");
    EXPECT_EQ(GameSettings::bundleIdentifier(), "com.larkvane.vq.huawei");
    EXPECT_EQ(GameSettings::packageName, "com.larkvane.vq") << "not the installed identifier";
    EXPECT_EQ(GameSettings::targetFrameRate(), 30);
    GameSettings::SetTargetFrameRate(45);
    // Read from the engine itself, so the setter has to pass the rate on and not just remember it.
    EXPECT_EQ(engine::Application::targetFrameRate(), 45);

    eng->MutableInfo().deviceName = "Pixel of Ada";
    eng->MutableInfo().deviceModel = "Google Pixel 7";
    EXPECT_EQ(GameSystem::deviceName(), "Pixel of Ada");
    EXPECT_EQ(GameSystem::deviceModel(), "Google Pixel 7");
    struct Net {
        engine::NetworkReachability r;
        const char* text;
    } nets[] = {{engine::NetworkReachability::ReachableViaLocalAreaNetwork, "WIFI"},
                {engine::NetworkReachability::ReachableViaCarrierDataNetwork, "Carrier"},
                {engine::NetworkReachability::NotReachable, "NONE"}};
    for (auto& n : nets) {
        eng->MutableInfo().internetReachability = int(n.r);
        EXPECT_EQ(GameSystem::networkType(), n.text);
    }
    eng->MutableInfo().absoluteURL = "vq://invite?code=7";
    EXPECT_EQ(startup::Deeplink::URL(), "vq://invite?code=7");
    GameSettings::OpenURL("https://example.org/update");
    EXPECT_TRUE(log.Contains("https://example.org/update"));
}

TEST_F(SettingsTest, TheTimeIsUtcInItsFixedFormat) {
    std::tm tm{};
    // tm_year counts from 1900 and tm_mon from 0, so 1 is February. timegm reads the fields as
    // UTC, which keeps the expected text the same in any time zone. The one-digit month, day, hour
    // and minute check the zero padding.
    tm.tm_year = 2024 - 1900;
    tm.tm_mon = 1;
    tm.tm_mday = 3;
    tm.tm_hour = 9;
    tm.tm_min = 5;
    EXPECT_EQ(GameSystem::FormatUtc(timegm(&tm)), "2024-02-03 09:05:00");
    std::regex shape("\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2}");
    EXPECT_TRUE(std::regex_match(GameSystem::time(), shape)) << GameSystem::time();
}

TEST_F(SettingsTest, ThePublicIpIsLearntOnceTheLookupAnswers) {
    testsupport::WebServer server;
    server.Text("/ip", "198.51.100.7\n");
    // The address is set before Init, which starts the lookup.
    GameSystem::publicIPUrl = server.Url("/ip");
    GameSystem::Init();
    ASSERT_TRUE(Pump([] { return !GameSystem::publicIP().empty(); }));
    EXPECT_EQ(GameSystem::publicIP(), "198.51.100.7\n") << "as it came";
    EXPECT_TRUE(log.Contains(engine::LogLevel::Log, "PUBLIC IP:198.51.100.7"));

    // A failed lookup changes nothing, after its three attempts.
    testsupport::WebServer silent;
    silent.Held("/ip", "203.0.113.9");
    GameSystem::publicIPUrl = silent.Url("/ip");
    GameSystem::Init();
    // With the fixture's 3 s timeout growing by 1 s an attempt, the three tries end at 3, 7 and 12
    // s, and 60 frames of 0.25 s reach 15 s. Before each step Pump waits, with the clock still,
    // until the server holds as many requests as should have been sent by then: one before 3 s,
    // two before 7 s, then three.
    for (int i = 0; i < 60; ++i) {
        Pump([&] { return silent.Waiting() >= (clock->Now() < 3 ? 1 : clock->Now() < 7 ? 2 : 3); });
        Frame(0.25);
    }
    EXPECT_EQ(silent.Hits("/ip"), 3);
    EXPECT_EQ(GameSystem::publicIP(), "198.51.100.7\n");
    // The fixture's Reset clears the learnt address but not this URL, so it is set here; later
    // tests would otherwise ask a server that is gone.
    GameSystem::publicIPUrl = "http://api.ipify.org/";
}

TEST_F(SettingsTest, TheBuildModeComesFromTheBuiltInTemplate) {
    engine::ComponentRegistry::Register<startup::GameBuildSettings>();
    EXPECT_THROW(startup::GameBuildSettings::Instance(), std::runtime_error) << "no template yet";
    // The failed call above must not be remembered, since the template written now has to be found
    // by the next one. The two enum fields are given in different forms, one by name and one by
    // number, and both have to be understood.
    dir.Write("app/Resources/Build/settings.prefab",
              R"({"name": "settings", "components": [{"type": "GameBuildSettings",
                   "fields": {"_mode": "dis", "_uploadMode": 1}}]})");
    EXPECT_EQ(startup::GameBuildSettings::mode(), startup::GameBuildSettings::BuildMode::dis);
    EXPECT_EQ(startup::GameBuildSettings::uploadMode(), startup::GameBuildSettings::UploadMode::alpha);
    EXPECT_EQ(startup::GameBuildSettings::Instance(), startup::GameBuildSettings::Instance()) << "kept";
}

TEST_F(SettingsTest, TheBrightnessBoostIsHeldAtOne) {
    // The rows follow before * 1.1 + 0.05, capped at 1: 0.5 gives 0.55 + 0.05 = 0.6, while 0.9
    // would give 1.04 and is held at 1.
    struct Case {
        double before, after;
    } cases[] = {{0, 0.05}, {0.5, 0.6}, {0.8, 0.93}, {0.85, 0.985}, {0.9, 1.0}, {1.0, 1.0}};
    for (auto& c : cases) EXPECT_NEAR(startup::MobileOrientation::Boosted(c.before), c.after, 1e-12) << c.before;
}

}  // namespace
}  // namespace startuptest
