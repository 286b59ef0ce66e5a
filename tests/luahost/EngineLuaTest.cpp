// The render and physics types as Lua code uses them.
#include "LuaHostFixture.h"
#include "engine/BuiltinTypes.h"
#include "engine/SceneManager.h"
#include "engine/Screen.h"

namespace luahosttest {
namespace {

// Runs Lua snippets on a launched "game" plug-in and checks from C++ what the engine bindings did.
// A snippet leaves its answer in a global such as `__r`, or Eval wraps one expression in tostring,
// so results are mostly compared as text. The constructor registers the built-in component types
// before a test body launches, which lets scripts add components by name. Effects that need engine
// time, such as delayed destruction and scene loads, are driven by explicit Frame calls.
class EngineLuaTest : public LuaHostTest {
protected:
    EngineLuaTest() { engine::RegisterBuiltinComponentTypes(); }
};

TEST_F(EngineLuaTest, RaycastHitComesBackAsAFurtherResult) {
    Launch({"game"});
    ASSERT_TRUE(Lua().DoString(R"(
        local go = GameObject.Find('Launcher')
        local box = go:AddComponent('BoxCollider')
        go.transform.position = Vector3(0, 0, 5)
        local ok, hit = Physics.Raycast(Vector3(0, 0, 0), Vector3(0, 0, 1))
        __r = tostring(ok) .. ' ' .. hit.distance .. ' ' .. hit.collider.gameObject.name
        __miss = tostring(Physics.Raycast(Vector3(0, 0, 0), Vector3(0, 0, 1), nil, 2))
    )"));
    // The box is centred at z = 5 and the ray starts at 0. The hit lies at 4.5, on the near face
    // half a unit before the centre.
    EXPECT_EQ(Lua().GetGlobal("__r").As<std::string>(), "true 4.5 Launcher");
    // The fourth argument limits the ray to 2 units, short of the face at 4.5. The nil before it
    // fills an optional argument by position.
    EXPECT_EQ(Lua().GetGlobal("__miss").As<std::string>(), "false");
}

TEST_F(EngineLuaTest, ScriptsCreateSceneObjects) {
    Launch({"game"});
    ASSERT_TRUE(Lua().DoString(R"(
        local a = GameObject.New('Spawned')
        local b = GameObject('Other')
        local c = GameObject.New()
        b.transform:SetParent(a.transform)
        __r = a.name .. ' ' .. b.transform.parent.gameObject.name .. ' ' .. c.name
    )"));
    EXPECT_EQ(Lua().GetGlobal("__r").As<std::string>(), "Spawned Spawned New Game Object");
    // The slash path finds the object only through its parent, so this proves that SetParent
    // changed the engine's hierarchy and not just what Lua reads back.
    EXPECT_NE(engine::GameObject::Find("Spawned/Other"), nullptr);
}

TEST_F(EngineLuaTest, MaterialsCurvesAndCameras) {
    // The size has to be fixed because the expected screen point depends on it: a point straight
    // ahead of the camera lands at the centre, 1920 / 2 = 960 and 1080 / 2 = 540.
    engine::FrameBuffer::Resize(1920, 1080);
    Launch({"game"});
    ASSERT_TRUE(Lua().DoString(R"(
        local go = GameObject.Find('Launcher')
        local r = go:AddComponent('MeshRenderer')
        local shared = Material('Unlit/Foo')
        shared:SetFloat('_Shiness', 0.25)
        r.sharedMaterial = shared
        r.material:SetFloat('_Shiness', 1)
        local copy = Material(shared)
        copy:SetTexture('_MainTex', Texture2D(2, 2))
        __mat = shared:GetFloat('_Shiness') .. ' ' .. r.sharedMaterial:GetFloat('_Shiness') .. ' ' ..
                copy.mainTexture.width
        __curve = AnimationCurve.Linear(0, 0, 1, 10):Evaluate(0.25)
        local cam = go:AddComponent('Camera')
        go.tag = 'MainCamera'
        local p = Camera.main:WorldToScreenPoint(Vector3(0, 0, 10))
        __cam = p.x .. ' ' .. p.y
    )"));
    // Reading `r.material` gives the renderer its own copy, so setting 1 there leaves `shared` at
    // 0.25, while `r.sharedMaterial` now returns that copy and reads 1. The last number is the
    // width of the 2 by 2 texture, read back through `mainTexture`.
    EXPECT_EQ(Lua().GetGlobal("__mat").As<std::string>(), "0.25 1 2");
    // The line climbs from 0 to 10 over one unit of time, so a quarter of the way gives 2.5.
    EXPECT_EQ(Lua().GetGlobal("__curve").As<double>(), 2.5);
    EXPECT_EQ(Lua().GetGlobal("__cam").As<std::string>(), "960 540");
    // A wrong argument is a Lua error, not a crash.
    EXPECT_FALSE(Lua().DoString("Material('x'):SetFloat(1)"));
    EXPECT_FALSE(Lua().DoString("Physics.Raycast('ray')"));
}

TEST_F(EngineLuaTest, DestroyTakesAnOptionalDelay) {
    Launch({"game"});
    ASSERT_TRUE(Lua().DoString("Object.Destroy(GameObject.New('gone')) Object.Destroy(GameObject.New('later'), 0.5)"));
    Frame();
    EXPECT_EQ(engine::GameObject::Find("gone"), nullptr);
    EXPECT_NE(engine::GameObject::Find("later"), nullptr);
    // Two steps of 0.3 add up to 0.6, which passes the 0.5 delay; the first alone would not have
    // to.
    Frame(0.3);
    Frame(0.3);
    EXPECT_EQ(engine::GameObject::Find("later"), nullptr);
}

TEST_F(EngineLuaTest, TexturesBeyondTheEngineLimitAreRefused) {
    Launch({"game"});
    // Each pair has one side above 16384. The last shows that a negative width does not excuse a
    // height of 16385. `select(2, pcall(...))` picks the error text, which must name the limit.
    for (const char* size : {"2147483647, 1", "1, 16385", "-5, 16385"})
        EXPECT_NE(Eval(std::string("select(2, pcall(Texture2D.New, ") + size + "))").find("16384"), std::string::npos)
            << size;
    EXPECT_EQ(Eval("Texture2D.New(16384, 1).width"), "16384");
    EXPECT_EQ(Eval("Texture2D.New(-1, 2).width"), "0");  // a negative size still counts as 0
}

TEST_F(EngineLuaTest, AssetTypesHaveTheirEngineNames) {
    Launch({"game"});
    EXPECT_EQ(Eval("AssetType.Object == 0 and AssetType.TextAsset == 1 and AssetType.GameObject == 2"), "true");
    EXPECT_EQ(Eval("AssetType.AudioClip ~= nil and AssetType.Texture2D ~= nil and AssetType.Scene ~= nil"), "true");
    EXPECT_EQ(Eval("luabind.typeof(LuaManager.bundleManager:GetBundleLoader('game'):LoadAsset("
                   "'Assets/LuaPlugins/game/main.lua.txt', AssetType.TextAsset))"),
              "TextAsset");
}

// Scripts wait on a scene load by polling it from a per-frame function.
TEST_F(EngineLuaTest, AnAsyncOperationShowsItsStateToScripts) {
    // The source answers for "Next" alone and returns nullopt for other names. Its id is kept so
    // the test can remove it at the end, as sources are registered on the scene manager and not on
    // this fixture.
    int source = engine::SceneManager::AddSceneSource([](const std::string& n) -> std::optional<nlohmann::json> {
        if (n != "Next") return std::nullopt;
        return nlohmann::json::parse(R"({"objects": [{"name": "InNext"}]})");
    });
    Launch({"game"});
    ASSERT_TRUE(Lua().DoString("__op = SceneLoader.LoadSceneAsync('Next') __op.allowSceneActivation = false"));
    // With activation held back, the load stops at 0.90 and stays not done however many frames
    // pass. A script polling `isDone` would therefore wait until it sets `allowSceneActivation`
    // itself.
    for (int i = 0; i < 3; ++i) Frame();
    EXPECT_EQ(Eval("tostring(__op.isDone) .. ' ' .. string.format('%.2f', __op.progress)"), "false 0.90");
    EXPECT_FALSE(Lua().DoString("__op.isDone = true"));  // read-only
    ASSERT_TRUE(Lua().DoString("__op.allowSceneActivation = true"));
    // Once activation is allowed, a few more frames complete the operation and create the scene's
    // objects.
    for (int i = 0; i < 3; ++i) Frame();
    EXPECT_EQ(Eval("tostring(__op.isDone) .. ' ' .. __op.progress"), "true 1");
    EXPECT_NE(engine::GameObject::Find("InNext"), nullptr);
    engine::SceneManager::RemoveSceneSource(source);
}

}  // namespace
}  // namespace luahosttest
