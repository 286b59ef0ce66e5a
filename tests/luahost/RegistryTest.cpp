// The registrar lists as the runtime runs them, on a real state.
#include <algorithm>

#include "LuaHostFixture.h"
#include "content/Types.h"
#include "engine/ComponentRegistry.h"
#include "luahost/BindLists.h"
#include "luahost/ScriptVersion.h"
#include "luahost/ThriftTest.h"
#include "netengine/NetEngineLua.h"
#include "startup/Types.h"

namespace luahosttest {
namespace {

// Checks the binding lists twice: as plain data, for order and content, and through a launched Lua
// state, for what scripts can reach. The constructor adds the startup and content component types
// and the network bindings before a test asks for a list or launches. All() joins the three lists
// into one sequence, whose positions the order test compares. The last test starts a second Lua
// runtime beside the host's and checks that neither sees the other's globals.
class RegistryTest : public LuaHostTest {
protected:
    RegistryTest() {
        startup::RegisterComponentTypes();
        content::RegisterComponentTypes();
        luahost::AddBindings("BindCustom", netengine::LuaBindings());  // as the app does
    }
    // Joins the lists in a fixed order, Unity, Unity UI, then custom, so an index in the result
    // stands for a place in the whole registration order. Entries are moved out of the lists
    // returned by the calls.
    std::vector<luabind::BindEntry> All() {
        auto all = luahost::BindList("BindUnity");
        for (auto& e : luahost::BindList("BindUnityUI")) all.push_back(std::move(e));
        for (auto& e : luahost::BindList("BindCustom")) all.push_back(std::move(e));
        return all;
    }
};

TEST_F(RegistryTest, BasesComeBeforeTheirSubclassesAcrossTheLists) {
    auto all = All();
    ASSERT_FALSE(all.empty());
    for (size_t i = 0; i < all.size(); ++i)
        for (const void* base : all[i].ancestors) {
            // Ancestors are matched by tag address and not by name. A base that has no entry in
            // the lists is passed over, since there is no position to compare.
            auto it = std::find_if(all.begin(), all.end(), [&](const auto& e) { return e.tag == base; });
            if (it != all.end()) {
                // The comparison is strict: a base at index 3 is fine for a class at 4 or later,
                // but not for one at 3 or below.
                EXPECT_LT(size_t(it - all.begin()), i) << it->name << " after " << all[i].name;
            }
        }
    EXPECT_TRUE(luahost::BindList("BindUnityUI").empty());
}

TEST_F(RegistryTest, EveryListedClassThatExistsIsRegistered) {
    Launch({"game"});
    auto all = All();
    auto listed = [&](const std::string& n) {
        return std::any_of(all.begin(), all.end(), [&](const auto& e) { return e.name == n; });
    };
    // Every component type the program has under a listed name is in the list.
    for (const auto& name : luahost::CustomOrder())
        if (engine::ComponentRegistry::Find(name)) {
            // A name in the custom order without a component type behind it is skipped, so the
            // order may name more than the program has.
            EXPECT_TRUE(listed(name)) << name;
        }
    // The classes that are not components, and the engine types that exist.
    for (const char* name : {"AssetBundleLoader", "AssetBundlePack", "AssetBundleGroup.Request", "DataLoader",
                             "PrefabLoader", "SceneLoader", "LuaPluginUtil", "ScriptVersion1201", "ScriptVersion1202",
                             "LogOutput", "LoadingData", "NetEngine.io.NetEngineWrapper", "NetEngine.BinUtils",
                             "NetEngine.utils.AsynHttpRequest", "NetEngine.LogUtils", "NTCPListener",
                             "TextureAttacher", "Object", "Component", "GameObject", "Transform", "Vector3",
                             "Quaternion", "Color", "Time", "Screen", "Input", "KeyCode", "PlayerPrefs",
                             "MonoBehaviour", "AsyncOperation", "Texture2D", "Caching", "Rect", "Bounds", "Collider",
                             "BoxCollider", "Collision", "EffectCollisionInfo", "Material", "Renderer", "MeshRenderer",
                             "RaycastHit", "Sprite", "SpriteRenderer", "Texture", "Physics", "Camera", "AnimationCurve"})
        EXPECT_TRUE(listed(name)) << name;
    // Every entry is reachable from Lua under its dotted name once set up.
    for (const auto& e : all) {
        // Walks from `_G` one part at a time: "NetEngine.io.NetEngineWrapper" goes through
        // `NetEngine`, then `io`, then the class. A missing table on the way raises an error and
        // fails the DoString; a missing last part leaves `__r` false.
        EXPECT_TRUE(Lua().DoString("local t = _G for p in ('" + e.name + "'):gmatch('[^.]+') do t = t[p] end __r = t ~= nil"));
        EXPECT_EQ(Lua().GetGlobal("__r").As<bool>(), true) << e.name;
    }
    // These three names are deliberately checked as absent, so adding one to a list would fail
    // here.
    EXPECT_EQ(Eval("LuaScript"), "nil");
    EXPECT_EQ(Eval("LuaReferenceCache"), "nil");
    EXPECT_EQ(Eval("ThriftTest"), "nil");
}

TEST_F(RegistryTest, SetUpLeavesTheMarkersAndTheNativeModules) {
    Launch({"game"});
    EXPECT_EQ(Eval("ScriptVersion1202.version"), "1202");
    EXPECT_EQ(Eval("ScriptVersion1201.version"), "1201");
    ASSERT_TRUE(Lua().DoString("ScriptVersion1202.version = 7"));
    // The write from Lua reaches the C++ static itself, and the other marker keeps its own value.
    EXPECT_EQ(luahost::ScriptVersion1202::version, 7);
    EXPECT_EQ(luahost::ScriptVersion1201::version, 1201);
    // The static outlives this test's Lua state, so the value is put back for whatever runs next
    // in the process.
    luahost::ScriptVersion1202::version = 1202;
    // The native modules sit in `package.preload` as loader functions, which `require` runs on
    // first use.
    EXPECT_EQ(Eval("type(package.preload.libluabpack) .. type(package.preload.libluabitwise) .. "
                   "type(package.preload.liblualongnumber)"),
              "functionfunctionfunction");
    // 64-bit values stay Lua numbers.
    EXPECT_EQ(Eval("type(NetEngine.BinUtils.ntohl(1))"), "number");
    EXPECT_EQ(Eval("LuaManager.actualRunMode == LuaRunMode.AssetBundle"), "true");
    EXPECT_EQ(Eval("LuaManager.isInited"), "true");
    // In Lua this is read as a property, without the call brackets that the C++ function needs.
    EXPECT_EQ(Eval("LuaManager.IsPluginEnvInited"), "true");
    // A raw `lua_State` pointer reaches Lua as a thread value.
    EXPECT_EQ(Eval("type(LuaManager.L)"), "thread");
    EXPECT_EQ(Eval("LuaManager.Instance.mode == LuaRunMode.AssetBundle"), "true");
}

TEST_F(RegistryTest, ThriftTestRunsItsChunkOnARuntimeOfItsOwn) {
    Launch({"game"});
    // The chunk records what it can see at the moment it runs and its main then adds a mark, so
    // one table tells about both the runtime and the call of main. The file is written before the
    // component that reads it exists.
    dir.Write("app/Resources/lua_thrift_test.txt",
              "ran = {preloaded = package.preload.libluabpack ~= nil, plugins = plugins ~= nil}\n"
              "function main() ran.main = true end\n");
    auto* t = engine::GameObject::Create("Thrift")->AddComponent<luahost::ThriftTest>();
    // The component builds its runtime over some frames, so both the server and its state are
    // awaited before the reference is taken.
    ASSERT_TRUE(FramesUntil([&] { return t->Server() && t->Server()->GetState(); }, 5));
    luabind::State& own = *t->Server()->GetState();
    ASSERT_TRUE(FramesUntil([&] { return !own.GetGlobal("ran").IsNil(); }, 5));
    auto ran = own.GetGlobal("ran").AsTable();
    EXPECT_EQ(ran.Get<bool>("main"), true);
    EXPECT_EQ(ran.Get<bool>("preloaded"), false);  // no native modules on this runtime
    EXPECT_EQ(ran.Get<bool>("plugins"), false);     // nor the host's globals
    EXPECT_NE(&own, &Lua());
    // The chunk's global stayed in its own state and did not leak into the host's.
    EXPECT_EQ(Eval("ran"), "nil");
}

}  // namespace
}  // namespace luahosttest
