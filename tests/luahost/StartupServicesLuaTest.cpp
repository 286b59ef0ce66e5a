// Web requests, files, settings, texts and relay routes as Lua reaches them, on a launched host.
#include "LuaHostFixture.h"
#include "engine/ComponentRegistry.h"
#include "engine/PlayerPrefs.h"
#include "engine/Png.h"
#include "startup/DontDestroyObject.h"
#include "startup/LocalizeLabel.h"
#include "startup/NATUtil.h"
#include "startup/Types.h"
#include "startup/WebImageRequest.h"
#include "startup/WebTextRequest.h"
#include "support/WebServer.h"
#include "uikit/UILabel.h"

namespace luahosttest {
namespace {

// Startup state lives in process-wide statics, so the constructor prepares what Lua will touch
// before a test calls Launch, and the destructor undoes it. A test that changes another static
// here must add it to the destructor.
class StartupServicesLuaTest : public LuaHostTest {
protected:
    // The base fixture has already built `eng`, which is why its persistent data path can be used
    // to open the preferences here.
    StartupServicesLuaTest() {
        startup::RegisterComponentTypes();
        // The toolkit's label is the UI folder's to register; these tests only need it placeable.
        engine::ComponentRegistry::Register<uikit::UILabel>();
        engine::PlayerPrefs::Open(eng->Info().persistentDataPath);
    }
    // The body runs while `server` still exists, since members go after it. The callback must be
    // dropped here because a test can leave a Lua function in it, and the time-out goes back to 3
    // because a test sets 2.5.
    ~StartupServicesLuaTest() override {
        startup::DontDestroyObject::objects.clear();
        startup::LocalizeLabel::mDict.clear();
        startup::NATUtil::refreshCallback = nullptr;
        startup::WebTextRequest::timeout = 3;
        startup::WebImageRequest::textures.clear();
        engine::PlayerPrefs::Close();
    }
    // Checks `done` before each frame and gives up after 5000 frames. Each turn sleeps at least
    // half a millisecond, so a missing answer costs 2.5 seconds or more of real time, then returns
    // false.
    template <class F> bool Pump(F done) {
        for (int i = 0; i < 5000; ++i) {
            if (done()) return true;
            Frame(0);
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
        // The last frame may have delivered the answer, so the condition gets one more look.
        return done();
    }
    testsupport::WebServer server;
};

TEST_F(StartupServicesLuaTest, ATextRequestCallsBackWithItselfAndItsResults) {
    server.Text("/hello", "hello from the server");
    server.Status("/missing", 404);
    Launch({"game"});
    // The URLs hold a port known only at run time, so they go in as Lua globals that the fixed
    // script below can name.
    ASSERT_TRUE(Lua().DoString("url = '" + server.Url("/hello") + "'; bad = '" + server.Url("/missing") + "'"));
    ASSERT_TRUE(Lua().DoString(R"(
        got, failed = nil, nil
        WebTextRequest.timeout = 2.5
        WebTextRequest.Request(url, function(r) got = r end, function(r) failed = r end, 2)
        WebTextRequest.RequestWithData(bad, "a=1", function(r) end, function(r) failed = r end, 1)
    )"));
    EXPECT_FLOAT_EQ(startup::WebTextRequest::timeout, 2.5f);
    // The two requests may finish in either order, so the wait is for both globals at once.
    ASSERT_TRUE(Pump([&] { return Eval("got ~= nil and failed ~= nil") == "true"; }));
    EXPECT_EQ(Eval("got.text"), "hello from the server");
    EXPECT_EQ(Eval("got.url"), server.Url("/hello"));
    EXPECT_EQ(Eval("got.error"), "");
    // A 404 goes to the failure callback, with the status code and its reason phrase as the error
    // text.
    EXPECT_EQ(Eval("failed.error"), "404 Not Found");
    EXPECT_EQ(Eval("got.gameObject.name"), "WebTextRequest:" + server.Url("/hello"));
    // `text` can be assigned from Lua too, and the next read gives the new value.
    ASSERT_TRUE(Lua().DoString("got.text = 'changed by Lua'"));
    EXPECT_EQ(Eval("got.text"), "changed by Lua");
    EXPECT_EQ(Eval("WebTextRequest.timeoutAdd"), "1");
}

TEST_F(StartupServicesLuaTest, AnImageRequestHandsLuaTheTexture) {
    // Width and height differ, so swapping them on the way to the texture would show as 33x31.
    engine::Image image(31, 33);
    auto png = engine::Png::Encode(image);
    server.Text("/a.png", std::string(png.begin(), png.end()), "image/png");
    Launch({"game"});
    ASSERT_TRUE(Lua().DoString("url = '" + server.Url("/a.png") + "'"));
    // The failure callback keeps just the error string, so a failed run prints its reason where
    // "nil" is expected.
    ASSERT_TRUE(Lua().DoString("WebImageRequest.Request(url, function(r) img = r end, function(r) err = r.error end)"));
    ASSERT_TRUE(Pump([&] { return Eval("img ~= nil or err ~= nil") == "true"; }));
    EXPECT_EQ(Eval("err"), "nil");
    EXPECT_EQ(Eval("img.texture.width .. 'x' .. img.texture.height"), "31x33");
    EXPECT_EQ(Eval("WebImageRequest.timeout"), "15");
}

TEST_F(StartupServicesLuaTest, FilesSettingsAndTexts) {
    Launch({"game"});
    // One script does the writes and the checks below read them back, partly through Lua and
    // partly from C++, to show that both sides share the same state.
    ASSERT_TRUE(Lua().DoString(R"(
        NativeText.WriteChatText("7", "9", "see you")
        chat = NativeText.ReadChatText("7", "9")
        root = CacheUtil.CACHE_ROOT
        CacheUtil.TouchDirectory(root .. "lua")
        CacheUtil.SaveFile("bytes", root .. "lua/f.bin")
        exists = CacheUtil.isExistFile(root .. "lua/f.bin")
        Tools.SetSave("language", "9")
        size = Tools.fileLengthToString(1572864)
        LocalizeLabel.SetTextDict({greeting = "Hola", [5] = 12.5, flag = true})
        LocalizeLabel.AddText("k", "v")
    )"));
    EXPECT_EQ(Eval("chat"), "see you");
    EXPECT_EQ(Eval("root"), eng->Info().persistentDataPath + "/Cache/");
    EXPECT_EQ(Eval("exists"), "true");
    // 1572864 bytes are 1.5 times 1048576, and the text keeps the whole units: "1M", not "2M".
    EXPECT_EQ(Eval("size"), "1M");
    // The language saved as the string "9" through Tools comes back through GameSettings.
    EXPECT_EQ(Eval("GameSettings.systemLanguageType"), "9");
    EXPECT_EQ(Eval("Tools.GetSave('language')"), "9");
    EXPECT_EQ(Eval("LocalizeLabel.GetText('greeting')"), "Hola");
    EXPECT_EQ(startup::LocalizeLabel::GetText("5"), "12.5") << "keys and values by their text form";
    EXPECT_EQ(startup::LocalizeLabel::GetText("flag"), "true");
    // A missing key gives "Text:" and the key instead of nil, so a label shows which text is
    // absent.
    EXPECT_EQ(Eval("LocalizeLabel.GetText('absent')"), "Text:absent");
    EXPECT_EQ(Eval("#GameSettings.UUID"), "36");
    // Two reads must agree: the id is not made anew on each access.
    EXPECT_EQ(Eval("GameSettings.UUID == GameSettings.UUID"), "true");
    EXPECT_EQ(Eval("GameSettings.platform"), "Android");
    EXPECT_EQ(Eval("GameSettings.packageName"), "com.larkvane.vq");
    EXPECT_EQ(Eval("GameSystem.networkType"), "WIFI");
    EXPECT_EQ(Eval("Deeplink.URL"), "");
    EXPECT_EQ(Eval("NATUtil.GetDelaySpec(3)"), "100");
    EXPECT_EQ(Eval("NATUtil.specUrlName[0]"), "base_node_smart");
    // An index outside the list raises a Lua error, which pcall turns into false, rather than
    // returning a default delay.
    EXPECT_EQ(Eval("pcall(NATUtil.GetDelaySpec, 42)"), "false");

    // The key "k" was added by the first script. ResetText looks up `id` and writes the found text
    // to the UILabel on the same object.
    ASSERT_TRUE(Lua().DoString(R"(
        holder = GameObject.New("label")
        holder:AddComponent("UILabel")
        label = holder:AddComponent("LocalizeLabel")
        label.id = "k"
        label:ResetText()
    )"));
    auto* label = engine::GameObject::Find("label")->GetComponent<startup::LocalizeLabel>();
    EXPECT_EQ(label->mLabel->text(), "v");
    EXPECT_EQ(Eval("label.id"), "k");
}

TEST_F(StartupServicesLuaTest, TheProbeReceiverIsWriteOnly) {
    Launch({"game"});
    ASSERT_TRUE(Lua().DoString(R"(
        seen = {}
        NATUtil.refreshCallback = function(i, d) seen[#seen + 1] = i .. ":" .. d end
        NATUtil.SetDelaySpec("http://" .. NATUtil.specUrlList[7] .. ":12999/test", 0.5)
    )"));
    // The address at list index 7 is reported to the callback as 3, while the delay is stored
    // under 7. The two numbers are not interchangeable.
    EXPECT_EQ(Eval("table.concat(seen, ',')"), "3:0.5");
    EXPECT_EQ(Eval("NATUtil.refreshCallback"), "nil");
    EXPECT_EQ(Eval("NATUtil.GetDelaySpec(7)"), "0.5");
    // Assigning nil from Lua must leave an empty std::function, which C++ code can test before
    // calling.
    ASSERT_TRUE(Lua().DoString("NATUtil.refreshCallback = nil"));
    EXPECT_FALSE(startup::NATUtil::refreshCallback);
}

TEST_F(StartupServicesLuaTest, OnlyTheListedMembersAreVisible) {
    Launch({"game"});
    // An expected "nil" marks a name kept from Lua. Absent classes are listed bare, since indexing
    // a nil global would raise an error instead of giving a type.
    struct Case {
        std::string expr, type;
    } cases[] = {
        {"WebTextRequest.Request", "function"},
        {"WebTextRequest.RequestWithData", "function"},
        {"WebTextRequest.RequestWithContentType", "function"},
        {"WebTextRequest.timeout", "number"},
        {"WebImageRequest.Request", "function"},
        {"WebImageRequest.textures", "nil"},
        {"CacheUtil.TouchFile", "function"},
        {"CacheUtil.TrySaveFile", "nil"},
        {"NativeText.ReadText", "function"},
        {"NativeText.WriteText", "function"},
        {"GameSettings.QuitGame", "function"},
        {"GameSettings.GetBrightness", "function"},
        {"GameSettings.LanguageTypeOf", "nil"},
        {"GameSystem.Init", "function"},
        {"GameSystem.publicIP", "string"},
        {"GameSystem._publicIP", "nil"},
        {"GameSystem.publicIPUrl", "nil"},
        {"Tools.GetSave", "function"},
        {"LocalizeLabel.SetTextDict", "function"},
        {"LocalizeLabel.ResetAll", "function"},
        {"LocalizeLabel.mDict", "nil"},
        {"NATUtil.StartPingSpec", "function"},
        {"NATUtil.RefreshSpec", "function"},
        {"NATUtil.UseIP", "function"},
        {"NATUtil.useNAT", "boolean"},
        {"NATUtil.probePort", "nil"},
        {"GameSettingsAndroid", "nil"},
        {"GameSettingsIOS", "nil"},
        {"GameBuildSettings", "nil"},
        {"MobileOrientation", "nil"},
        {"LocalizeDataBase", "nil"},
        {"PingAndroid", "nil"},
    };
    for (const auto& c : cases) EXPECT_EQ(Eval("type(" + c.expr + ")"), c.type) << c.expr;
}

}  // namespace
}  // namespace luahosttest
