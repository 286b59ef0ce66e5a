/*
 * Checks the content classes as Lua scripts see them, on a real Lua state. Host objects are set as
 * globals, a chunk works on them, and the outcome comes back either as text through Eval or as a
 * typed shared pointer. Lua can start a load but the tests wait in C++, since requests finish only
 * while frames are stepped.
 */
#include "content/ContentFixture.h"
#include "content/ClipManager.h"
#include "content/ContentLua.h"
#include "content/SceneLoader.h"
#include "luabind/Luabind.h"

namespace contenttest {
namespace {

using content::AssetBundleGroup;
using Request = AssetBundleGroup::Request;

// The content classes registered on a real Lua state, as the set-up registers them.
class ContentLuaTest : public ContentTest {
protected:
    // The base constructor has already reset the static registries and filled the server. Entries
    // without a registrar are skipped, as calling an empty one would fail.
    ContentLuaTest() {
        for (auto& e : content::LuaBindings())
            if (e.registrar) e.registrar(lua.L());
    }
    // Turns the expression's first result into text, so booleans, numbers and nil all compare as
    // strings: nil gives "nil" and true gives "true". Further results are dropped, which is why
    // multiple returns are counted with select('#', ...) or assigned in a chunk of their own.
    std::string Eval(const std::string& expr) {
        EXPECT_TRUE(lua.DoString("__r = tostring(" + expr + ")")) << expr;
        auto r = lua.GetGlobal("__r").As<std::string>();
        return r ? *r : "<none>";
    }
    // As a member of the derived class, the state is destroyed before the base fixture clears the
    // group registry and the engine goes.
    luabind::State lua;
};

TEST_F(ContentLuaTest, LuaHandlersOnARequestRunWithItsValue) {
    auto r = std::make_shared<Request>();
    std::vector<std::string> order;
    r->onDone.push_back([&](const std::any&) { order.push_back("host"); });
    lua.SetGlobal("req", r);
    // Assigning a table of an operator and a function edits the handler chain instead of replacing
    // it. Since b is added and then removed, only a is left beside the host's handler.
    ASSERT_TRUE(lua.DoString(R"(
        seen = {}
        local function a(v) seen[#seen + 1] = 'a:' .. tostring(v) end
        local function b(v) seen[#seen + 1] = 'b' end
        req.onDone = {'+=', a}
        req.onDone = {'+=', b}
        req.onDone = {'-=', b}
    )"));
    EXPECT_EQ(Eval("req.isDone"), "false");
    EXPECT_EQ(Eval("req.keepWaiting"), "true");
    // The string inside the std::any arrives as a Lua string, both as the handler's argument and
    // later as req.value.
    r->NotifyDone(std::any(std::string("text")), true);
    EXPECT_EQ(Eval("table.concat(seen, ',')"), "a:text");
    EXPECT_EQ(order, std::vector<std::string>{"host"}) << "a Lua handler added with += keeps the host's";
    EXPECT_EQ(Eval("req.value"), "text");
    EXPECT_EQ(Eval("req.success"), "true");
    EXPECT_EQ(Eval("req.progress"), "1");

    // Plain assignment replaces the chain, as it does for any callback field.
    auto next = std::make_shared<Request>();
    // The list already holds "host", so its size staying at 1 below proves that this handler was
    // dropped by the assignment.
    next->onDone.push_back([&](const std::any&) { order.push_back("replaced"); });
    lua.SetGlobal("req2", next);
    ASSERT_TRUE(lua.DoString("req2.onDone = function(v) got = v == nil end"));
    // An empty std::any reaches Lua as nil, which makes got true.
    next->NotifyDone({}, false);
    EXPECT_EQ(Eval("got"), "true");
    EXPECT_EQ(order.size(), 1u);
    EXPECT_EQ(Eval("AssetBundleGroup.Request.New().isDone"), "false");
}

TEST_F(ContentLuaTest, BundleAndSceneLoaderValuesReachLua) {
    auto loader = std::make_shared<content::AssetBundleLoader>("guild", HashOf("guild"),
                                                               std::vector<std::string>{Remote("guild")});
    lua.SetGlobal("loader", loader);
    // The handler is attached in the same chunk that starts the load, before any frame runs, so it
    // is in place when the request finishes.
    ASSERT_TRUE(lua.DoString("req = loader:LoadAsync() req.onDone = function(b) bundle = b end"));
    auto r = lua.GetGlobal("req").As<std::shared_ptr<Request>>();
    // The first test covers the conversion from the Lua value, the second the pointer it yields.
    ASSERT_TRUE(r && *r);
    ASSERT_TRUE(Wait(*r));
    // The bundle arrives by two routes, the handler's argument and the value property, and Lua
    // must see them as equal.
    EXPECT_EQ(Eval("bundle ~= nil and bundle == req.value"), "true");
    EXPECT_EQ(Eval("loader.isLoaded and loader:Contains('ship_01')"), "true");
}

TEST_F(ContentLuaTest, GroupContainsGivesTheFlagAndTheBundleName) {
    auto* g = LoadGroup();
    // Only this one loader is asked to load; the loop below makes sure the others are unloaded.
    ASSERT_TRUE(Wait(g->GetBundleLoader("guild")->LoadAsync()));
    for (const auto& l : g->GetAllBundleLoaders())
        if (l->name() != "guild") g->UnloadBundle(l->name(), true);
    // Only guild is loaded, and it comes second: the walk raises at the unloaded first loader.
    lua.SetGlobal("g", engine::Handle<AssetBundleGroup>(g).Get());
    // The C++ error has to surface as a failed chunk and not escape through the Lua call.
    EXPECT_FALSE(lua.DoString("g:Contains('ship_01')"));
    g->UnloadBundle("guild", true);
    // With data_csv loaded the walk finds the asset there and stops before it meets an unloaded
    // loader, guild included.
    ASSERT_TRUE(Wait(g->GetBundleLoader("data_csv")->LoadAsync()));
    // The bundle name is an output of the C++ method, so Lua gets it as a second return value:
    // select counts the flag and the name, 2.
    EXPECT_EQ(Eval("select('#', g:Contains('hero'))"), "2");
    ASSERT_TRUE(lua.DoString("found, name = g:Contains('hero')"));
    EXPECT_EQ(Eval("found"), "true");
    EXPECT_EQ(Eval("name"), "data_csv");
}

TEST_F(ContentLuaTest, LoadedAssetsReachLuaAsTheObjectsTheyHold) {
    // These engine classes are registered here so that loaded assets have a Lua class to show and
    // a name property to read.
    luabind::Class<engine::Object>(lua.L(), "Object");
    luabind::Class<engine::GameObject>(lua.L(), "GameObject");
    auto loader = std::make_shared<content::AssetBundleLoader>("guild", HashOf("guild"),
                                                               std::vector<std::string>{Remote("guild")});
    ASSERT_TRUE(Wait(loader->LoadAsync()));
    lua.SetGlobal("loader", loader);
    lua.SetGlobal("kTemplate", int(engine::AssetType::GameObject));
    lua.SetGlobal("kAny", int(engine::AssetType::Any));
    // The reported class is that of the object held, GameObject, and not the general Object.
    EXPECT_EQ(Eval("luabind.typeof(loader:LoadAsset('ship_01', kTemplate))"), "GameObject");
    EXPECT_EQ(Eval("loader:LoadAsset('ship_01', kAny).name"), "ship_01");
    EXPECT_EQ(Eval("loader:LoadAsset('no_such_asset', kAny)"), "nil");
}

TEST_F(ContentLuaTest, LoadersMadeFromLuaLoadAndTakeTheirHashAsText) {
    lua.SetGlobal("url", Remote("guild"));
    lua.SetGlobal("hash", HashOf("guild").ToString());
    // The second argument picks the mode: a number is a version, a string is a hash in hex. An
    // empty URL list is accepted at construction and shows up only when loading.
    ASSERT_TRUE(lua.DoString(R"(
        byVersion = AssetBundleLoader.New('guild', 1, {url})
        req = byVersion:LoadAsync()
        byHash = AssetBundleLoader.New('guild', hash, {url})
        none = AssetBundleLoader.New('guild', 1, {})
        empty = none:LoadAsync()
    )"));
    auto r = lua.GetGlobal("req").As<std::shared_ptr<Request>>();
    ASSERT_TRUE(r && *r);
    ASSERT_TRUE(Wait(*r));
    EXPECT_TRUE((*r)->success) << (*r)->userValue;
    // Even with nowhere to load from, LoadAsync returns a request, which then ends without
    // success.
    auto empty = lua.GetGlobal("empty").As<std::shared_ptr<Request>>();
    ASSERT_TRUE(empty && *empty);
    ASSERT_TRUE(Wait(*empty));
    EXPECT_FALSE((*empty)->success);
    auto byHash = lua.GetGlobal("byHash").As<std::shared_ptr<content::AssetBundleLoader>>();
    ASSERT_TRUE(byHash && *byHash);
    EXPECT_TRUE((*byHash)->isHashMode());
    // The hash travels as text through ToString and must parse back to the same value.
    EXPECT_EQ((*byHash)->hash(), HashOf("guild"));
    auto h = lua.GetGlobal("byHash").As<std::shared_ptr<content::AssetBundleLoader>>();
    ASSERT_TRUE(Wait((*h)->LoadAsync()));
    EXPECT_TRUE((*h)->isLoaded());
    // pcall returns false and then the message, so select(2, ...) picks the message. A 128-bit
    // hash needs 32 hex digits, and other text raises an error instead of making a loader.
    EXPECT_NE(Eval("select(2, pcall(AssetBundleLoader.New, 'guild', 'not a hash', {}))").find("32 hex digits"),
              std::string::npos);
}

TEST_F(ContentLuaTest, GroupManifestAndPackTablesReachLua) {
    // The group is made by hand instead of with LoadGroup, so that Lua can see the manifest as nil
    // before it is loaded.
    auto* g = content::AssetBundleGroup::CreateManager("Bundles", std::vector<std::string>{Remote("Bundles")});
    lua.SetGlobal("g", g);
    EXPECT_EQ(Eval("g.manifest"), "nil");
    auto r = g->LoadManifest(std::vector<std::string>{"sd"}, -1);
    ASSERT_TRUE(Wait(r));
    EXPECT_EQ(Eval("g.manifest ~= nil"), "true");
    // The loaders exist only once the manifest is read, and they need their server addresses
    // before the pack below starts downloading.
    for (auto& l : g->GetAllBundleLoaders()) l->UpdateUrl(std::vector<std::string>{Remote(l->name())});
    ASSERT_TRUE(lua.DoString(R"(
        pack = AssetBundlePack.Get('extra')
        pack:AddTargetBundle('guild')
        pack:Download()
    )"));
    // The fixture empties both static maps, so this pack is the only entry and Count is 1. Keys
    // read like fields, and an absent key gives nil instead of an error.
    EXPECT_EQ(Eval("AssetBundlePack.packs.extra == pack"), "true");
    EXPECT_EQ(Eval("AssetBundlePack.packs.Count"), "1");
    EXPECT_EQ(Eval("AssetBundlePack.packs.missing"), "nil");
    // No frame has run since Download, so the request is entered under the bundle's name during
    // that call.
    EXPECT_EQ(Eval("luabind.typeof(AssetBundlePack.bundleReqs.guild)"), "AssetBundleGroup.Request");
    EXPECT_EQ(Eval("AssetBundlePack.bundleReqs:ToTable().guild == AssetBundlePack.bundleReqs.guild"), "true");
    ASSERT_TRUE(Wait(content::AssetBundlePack::bundleReqs.at("guild")));
    EXPECT_EQ(Eval("AssetBundlePack.bundleReqs.guild.success"), "true");
}

// Lua reads the clip cache by its keys, bundle name + "_" + clip name.
TEST_F(ContentLuaTest, TheClipCacheReachesLuaByItsKeys) {
    const std::vector<uint8_t> wav = {'R', 'I', 'F', 'F', 38, 0,   0,   0,   'W', 'A', 'V', 'E', 'f', 'm', 't',
                                      ' ', 16,  0,   0,   0,  1,   0,   1,   0,   0x40, 0x1f, 0, 0, 0x40, 0x1f,
                                      0,   0,   1,   0,   8,  0,   'd', 'a', 't', 'a', 2,   0,   0,   0,   0x80,
                                      0x80};
    // Building the clip from memory spares the test a bundle with audio in it.
    auto clip = engine::AudioClip::FromBytes("click", wav);
    ASSERT_TRUE(clip);
    // The cache is static and the fixture doesn't reset it, so entries left by another test would
    // upset the Count of 1.
    content::ClipManager::dict.clear();
    content::ClipManager::Set("click", "original", clip);
    // Set takes the clip name first and the bundle second, but the key puts the bundle first:
    // "click" and "original" become "original_click".
    EXPECT_EQ(Eval("ClipManager.dict.original_click ~= nil and ClipManager.dict.battle_click == nil"), "true");
    EXPECT_EQ(Eval("ClipManager.dict.Count"), "1");
    EXPECT_EQ(Eval("ClipManager.dict.original_click == ClipManager.Get('click', 'original')"), "true");
    // Emptied again so that no clip stays in the static map after this test's engine is gone.
    content::ClipManager::dict.clear();
}

}  // namespace
}  // namespace contenttest
