// The frame dispatcher and the host utilities as Lua reaches them, on a launched host.
#include "LuaHostFixture.h"
#include "startup/DontDestroyObject.h"
#include "startup/LoadingData.h"
#include "startup/MonoBehaviourDelegate.h"
#include "startup/OneInstance.h"
#include "startup/Types.h"
#include "startup/WebURLUtil.h"

namespace luahosttest {
namespace {

// Calls the startup utilities from Lua on a launched host and compares their effect with the C++
// statics behind them. Actions set through MonoBehaviourDelegate are queued and take effect in
// later Frame steps, so the tests step time and then read Lua globals. Objects and version data go
// both ways: Lua reads and writes them, and C++ looks at the same records. The destructor empties
// the shared statics so that one test's data does not reach the next.
class StartupLuaTest : public LuaHostTest {
protected:
    StartupLuaTest() { startup::RegisterComponentTypes(); }
    ~StartupLuaTest() override {
        startup::LoadingData::versionInfoData.reset();
        startup::DontDestroyObject::objects.clear();
        startup::OneInstance::dict.clear();
    }
};

TEST_F(StartupLuaTest, LuaActionsRunOnLaterFrames) {
    Launch({"game"});
    ASSERT_TRUE(Lua().DoString(R"(
        ticks, fired = 0, {}
        MonoBehaviourDelegate.SetUpdate("tick", function() ticks = ticks + 1 end)
        MonoBehaviourDelegate.SetDelayAction("later", function() fired[#fired + 1] = "later" end, 0.5)
        MonoBehaviourDelegate.SetRealTimeDelayAction("real", function() fired[#fired + 1] = "real" end, 0)
    )"));
    EXPECT_EQ(Eval("ticks"), "0");  // queued for the next frame step
    EXPECT_EQ(Eval("#fired"), "0");
    Frame();
    // One frame runs the update once, and the real-time action with a delay of 0 fires in the same
    // step. The other action waits for its 0.5 seconds.
    EXPECT_EQ(Eval("ticks"), "1");
    EXPECT_EQ(Eval("table.concat(fired, ',')"), "real");
    Frame(0.3);
    EXPECT_EQ(Eval("ticks"), "2");
    EXPECT_EQ(Eval("table.concat(fired, ',')"), "real");
    // This second step of 0.3 brings the total to at least 0.6, past the 0.5 delay, and it is the
    // third tick.
    Frame(0.3);
    EXPECT_EQ(Eval("table.concat(fired, ',')"), "real,later");
    ASSERT_TRUE(Lua().DoString("MonoBehaviourDelegate.RemoveUpdate('tick')"));
    // `ticks` stood at 3 when the removal was asked for. Two more frames leave it there, so the
    // update did not get one last run.
    Frames(2);
    EXPECT_EQ(Eval("ticks"), "3");  // the removal took effect at the start of the next step
    EXPECT_EQ(Eval("table.concat(fired, ',')"), "real,later");
}

TEST_F(StartupLuaTest, SurvivingObjectsAreReadAndReplacedFromLua) {
    Launch({"game"});
    // The first action set creates the dispatcher object, which enters itself in the
    // surviving-objects list. The size of 1 below depends on that.
    ASSERT_TRUE(Lua().DoString("MonoBehaviourDelegate.SetUpdate('k', function() end)"));
    auto* dispatcher = startup::MonoBehaviourDelegate::Existing();
    ASSERT_NE(dispatcher, nullptr);
    ASSERT_EQ(startup::DontDestroyObject::objects.size(), 1u);
    // Each entry is the component itself, typed by its class, not an opaque reference.
    EXPECT_EQ(Eval("DontDestroyObject.objects.Length"), "1");
    EXPECT_EQ(Eval("DontDestroyObject.objects[0].gameObject.name"), "MonoBehaviourDelegate");
    ASSERT_TRUE(Lua().DoString("kept = DontDestroyObject.objects[0]"));
    // Assigning a Lua table replaces the whole C++ list; an empty table clears it. The object
    // itself lives on, which is why `kept` can be put back.
    ASSERT_TRUE(Lua().DoString("DontDestroyObject.objects = {}"));
    EXPECT_TRUE(startup::DontDestroyObject::objects.empty());
    // The same object may stand in the list twice: duplicates are kept, giving size 2, and
    // DestroyAll later has to cope with them.
    ASSERT_TRUE(Lua().DoString("DontDestroyObject.objects = {kept, kept}"));
    ASSERT_EQ(startup::DontDestroyObject::objects.size(), 2u);
    EXPECT_EQ(startup::DontDestroyObject::objects[1].Get(), dispatcher);

    // A destroyed entry reads as nil; DestroyAll empties the list.
    engine::Handle<startup::DontDestroyObject> stale(dispatcher);
    ASSERT_TRUE(Lua().DoString("DontDestroyObject.DestroyAll()"));
    // The step lets the destruction take effect, so the handle pushed below refers to an object
    // that is gone.
    Frame();
    EXPECT_EQ(Eval("DontDestroyObject.objects.Length"), "0");
    startup::DontDestroyObject::objects.push_back(stale);
    EXPECT_EQ(Eval("DontDestroyObject.objects[0]"), "nil");
    // Either outcome is accepted for a reference held by Lua: it compares equal to nil, or using
    // it raises an error.
    EXPECT_EQ(Eval("kept == nil or not pcall(function() return kept.gameObject end)"), "true");
}

TEST_F(StartupLuaTest, OnlyTheListedMembersAreVisible) {
    Launch({"game"});
    struct Case {
        std::string expr, type;
    } cases[] = {
        {"MonoBehaviourDelegate.SetUpdate", "function"},
        {"MonoBehaviourDelegate.RemoveUpdate", "function"},
        {"MonoBehaviourDelegate.SetDelayAction", "function"},
        {"MonoBehaviourDelegate.SetRealTimeDelayAction", "function"},
        {"MonoBehaviourDelegate.SetOnApplicationPause", "function"},
        {"MonoBehaviourDelegate.SetBackClickAction", "function"},
        {"MonoBehaviourDelegate.RemoveBackClickAction", "function"},
        {"MonoBehaviourDelegate.DestroyAll", "function"},
        {"MonoBehaviourDelegate.INSTANCE", "nil"},
        {"MonoBehaviourDelegate.updateActionDict", "nil"},
        {"DontDestroyObject.DestroyAll", "function"},
        {"OneInstance.RemoveAll", "function"},
        {"OneInstance.dict", "nil"},
        {"ImageCapture.Capture", "function"},
        {"LogOutput.Log", "function"},
    };
    // Members left out of the bindings read as nil rather than raising an error, so `type` can be
    // asked of each row alike.
    for (const auto& c : cases) EXPECT_EQ(Eval("type(" + c.expr + ")"), c.type) << c.expr;
    ASSERT_TRUE(Lua().DoString(R"(
        holder = GameObject.Find("Launcher"):AddComponent("OneInstance")
        holder.tagName = "hud"
        LogOutput.Log("text", "file.log")
    )"));
    EXPECT_EQ(Eval("holder.tagName"), "hud");
}

TEST_F(StartupLuaTest, ReplacedActionsReleaseTheirLuaFunctions) {
    Launch({"game"});
    lua_State* L = luahost::LuaManager::L();
    // Counts the entries of the Lua registry, where references to functions held by the host are
    // kept. `lua_next` takes the old key and pushes a key and a value; popping the value leaves
    // the key for the next round. At the end nothing is pushed, so the stack is as it was.
    auto registrySize = [L] {
        int n = 0;
        lua_pushnil(L);
        while (lua_next(L, LUA_REGISTRYINDEX)) ++n, lua_pop(L, 1);
        return n;
    };
    // A first round under the same key comes before the count, so that entries made once on first
    // use are already part of the baseline.
    ASSERT_TRUE(Lua().DoString("for i = 1, 50 do MonoBehaviourDelegate.SetDelayAction('k', function() end, 1) end"));
    int before = registrySize();
    ASSERT_TRUE(Lua().DoString(
        "for i = 1, 20000 do MonoBehaviourDelegate.SetDelayAction('k', function() last = i end, 0.1) end"));
    // Replacing one key 20000 times may add at most 8 entries. Keeping each replaced function
    // would add thousands.
    EXPECT_LE(registrySize(), before + 8);
    // A step of 0.2 passes the 0.1 delay of the surviving action.
    Frame(0.2);
    Frame();
    EXPECT_EQ(Eval("last"), "20000");  // the action that replaced them all still runs
}

TEST_F(StartupLuaTest, LuaReadsAndWritesTheVersionReply) {
    Launch({"game"});
    ASSERT_TRUE(Lua().DoString(R"(
        reply = VersionInfoData.FromJson('{"guid": 7, "rstInfo": {"serverUrl": "s", "urls": ["store"],'
            .. '"bundleManifest": {"version": 3}, "serverInfos": [{"serverHost": "h", "serverPort": 9}]}}')
        LoadingData.versionInfoData = reply
    )"));
    ASSERT_TRUE(startup::LoadingData::versionInfoData);
    // The C++ side sees the record that Lua parsed and assigned, with the guid of 7 from the JSON
    // text.
    EXPECT_EQ(startup::LoadingData::versionInfoData->guid, 7);
    EXPECT_EQ(Eval("LoadingData.versionInfoData.guid"), "7");
    // The reply has no such member, so the default is read. The same goes for `serverState` below,
    // which gives 1.
    EXPECT_EQ(Eval("LoadingData.versionInfoData.rateVersion"), "0.0.0");
    EXPECT_EQ(Eval("reply.rstInfo.serverUrl"), "s");
    // Bound lists count from 0 in Lua, unlike Lua's own tables.
    EXPECT_EQ(Eval("reply.rstInfo.urls[0]"), "store");
    EXPECT_EQ(Eval("reply.rstInfo.serverInfos[0].serverHost"), "h");
    EXPECT_EQ(Eval("reply.rstInfo.serverInfos[0].serverPort"), "9");
    EXPECT_EQ(Eval("reply.rstInfo.serverInfos[0].serverState"), "1");
    EXPECT_EQ(Eval("LoadingData.forceBundle"), "false");

    // Fields are written through to the host's record.
    ASSERT_TRUE(Lua().DoString(R"(
        reply.rstInfo.serverCode = 0
        reply.msg = "m"
        local info = ServerInfoSubData()
        info.serverName = "fresh"
        reply.rstInfo.serverInfos = {info}
    )"));
    // The script changed `reply` after assigning it, and the changes show here. LoadingData
    // therefore shares the record with Lua instead of holding a copy.
    const auto& rst = *startup::LoadingData::versionInfoData->rstInfo;
    EXPECT_EQ(rst.serverCode, 0);
    EXPECT_EQ(startup::LoadingData::versionInfoData->msg, "m");
    // The Lua table with one record became a C++ list of size 1, replacing the parsed one.
    ASSERT_TRUE(rst.serverInfos && rst.serverInfos->size() == 1);
    EXPECT_EQ((*rst.serverInfos)[0]->serverName, "fresh");

    // The group records are not registered; a bad reply is a Lua error naming the member.
    EXPECT_EQ(Eval("type(AssetBundleData)"), "nil");
    EXPECT_EQ(Eval("type(AssetBundleSubData)"), "nil");
    EXPECT_EQ(Eval("type(VersionInfoDetailData)"), "table");

    // The base URLs: two read-only properties, no fields.
    startup::WebURLUtil::specialServerURL = "http://special.example";
    // The special URL takes the place of the usual base, and a closing slash is added: the value
    // set above has none. The info URL is then built on that base.
    EXPECT_EQ(Eval("WebURLUtil.serverURL"), "http://special.example/");
    EXPECT_EQ(Eval("WebURLUtil.serverInfoURL"), "http://special.example/androidFullInfo");
    EXPECT_EQ(Eval("WebURLUtil.specialServerURL"), "nil");
    EXPECT_EQ(Eval("WebURLUtil.serverURLDev"), "nil");
    EXPECT_EQ(Eval("pcall(function() WebURLUtil.serverURL = 'x' end)"), "false");
    // This static is not among those the destructor resets, so the test clears it itself.
    startup::WebURLUtil::specialServerURL.clear();
    EXPECT_EQ(Eval("select(2, pcall(VersionInfoData.FromJson, '{\"code\": \"x\"}')):find('VersionInfoData.code') ~= nil"),
              "true");
}

}  // namespace
}  // namespace luahosttest
