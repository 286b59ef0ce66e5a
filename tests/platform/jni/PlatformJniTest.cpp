// The facades on a real JVM: every facade call from Lua resolves against the app's Java classes
// and arrives with its kinds and values, and answers the Java side sends reach Lua in a later
// frame.
#include "../FacadeCases.h"
#include "../LuaPlatform.h"
#include "../PlatformReset.h"
#include "engine/PlayerPrefs.h"
#include "engine/SceneManager.h"
#include "java/jni/JvmFixture.h"

namespace platformtest {
namespace {

class PlatformJvmTest : public jnitest::JvmTest {
protected:
    PlatformJvmTest() {
        engine::PlayerPrefs::Open((dir.path() / "data").string());
        ResetPlatform();
    }
    ~PlatformJvmTest() override {
        ResetPlatform();
        lua.state.reset();
        engine::PlayerPrefs::Close();
    }
    LuaPlatform lua;
};

TEST_F(PlatformJvmTest, FacadeCallsFromLuaReachTheAppsJavaClasses) {
    for (const auto& c : FacadeCases()) {
        ASSERT_EQ(lua.Run(c.lua), "") << c.lua;
        EXPECT_EQ(Recorded(), c.java) << c.lua;
    }
    EXPECT_EQ(log.Count(engine::LogLevel::Error), 0u) << "every call resolved on the JVM";
}

TEST_F(PlatformJvmTest, AJavaAnswerReachesLuaInTheNextFrame) {
    dir.Write("app/Scenes/First.json", R"({"objects": [{"name": "IAPManager", "components": [{"type": "IAPManager"}]}]})");
    engine::SceneManager::LoadSceneNow("First");
    Answer("com.larkvane.vq.pgs.GooglePlayGame.SignIn", "GooglePlayGame", "SignInFaileds", "no account");
    Answer("com.larkvane.vq.iap.IapUtil.Purchase", "IAPManager", "PurchaseEnd", "{\"order\":\"GPA.1\"}", "thread");
    Result("com.larkvane.vq.iap.IapUtil.Purchase", "true");
    ASSERT_EQ(lua.Run(R"(
        got = {}
        IAPManager.purchaseEndAction = function(m) got[#got + 1] = 'paid ' .. m end
        GameService.Register(function(id) got[#got + 1] = 'in ' .. id end, function(m) got[#got + 1] = 'failed ' .. m end)
        asked = IAPManager.Purchase('gem1')
        during = #got
    )"),
              "");
    EXPECT_EQ(lua.Eval("asked"), "true");
    EXPECT_EQ(lua.Eval("during"), "0");
    Frame();
    EXPECT_EQ(lua.Eval("table.concat(got, ' | ')"), "failed no account | paid {\"order\":\"GPA.1\"}");
}

}  // namespace
}  // namespace platformtest
