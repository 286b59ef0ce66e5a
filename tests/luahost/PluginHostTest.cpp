// The plug-in host with real chunks from a packed "LuaPlugins" bundle group.
#include <fstream>

#include "LuaHostFixture.h"

namespace luahosttest {
namespace {

using luahost::LuaManager;

// Drives LuaManager and LuaLauncher through whole launches of packed plug-ins and checks the order
// of what ran. The chunks append marks such as "game:main" to the Lua global `events`, which
// Events() joins into one string, while failures are looked up in the captured log. Launch has to
// come first in most tests, since it prepares the bundle group and the Lua state that the static
// LuaManager calls work on. Further chunks are written as resource files during a test and run
// with DoFile.
TEST_F(LuaHostTest, ChunkNamesResolveByTheirForm) {
    Launch({"game"});
    // A resource name loses one ending and its dots become slashes. "a.b.lua" thus reads a/b.txt,
    // while "x.lua.txt" loses just ".txt" and reads x/lua.txt.
    dir.Write("app/Resources/a/b.txt", "resource a/b");
    dir.Write("app/Resources/x/lua.txt", "resource x/lua");
    dir.Write("local/cfg/debug.lua", "local cfg/debug");
    std::filesystem::create_directories(dir.path() / "local" / "folder.lua");
    // In a file URL the dots of the last part also stand for folders, so "cfg.debug" opens
    // cfg/debug.lua under the local folder.
    std::string local = "file://" + (dir.path() / "local").string() + "/cfg.debug";
    struct Case {
        std::string name;
        std::optional<std::string> bytes;
    } cases[] = {
        {"plug://Game/ui.main.lua", "return \"game ui main\"\n"},
        {"plug://game/ui.main", "return \"game ui main\"\n"},
        {"LuaEnv/plugin.txt", "plugins = plugins or {}\nevents = events or {}\n"},
        {"a.b.lua", "resource a/b"},
        {"x.lua.txt", "resource x/lua"},
        {local, "local cfg/debug"},
        {"file://" + (dir.path() / "local").string() + "/folder", std::nullopt},  // folder.lua is a folder
        {"plug://game", std::nullopt},
        {"plug://nomain/main.lua", std::nullopt},
        {"plug://game/absent", std::nullopt},
        {"no.such.resource", std::nullopt},
    };
    auto* m = LuaManager::Instance();
    // Failed lookups return nullopt rather than throwing, so the loop can go through good and bad
    // names alike. The log checks below cover the reports they leave.
    for (const auto& c : cases) EXPECT_EQ(m->LoadFile(c.name), c.bytes) << c.name;
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "error"));
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "Can not find a plugin named nomain"));
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "absent.lua.txt"));
    // `require` accepts the same plug-in names as LoadFile and hands back the value the chunk
    // returns.
    EXPECT_EQ(Eval("require('plug://game/ui.main')"), "game ui main");
}

TEST_F(LuaHostTest, LaunchRunsEachListedPluginAndAnErrorStopsOnlyItsOwn) {
    Launch({"game", "broken", "second"});
    // The marks follow the order of the list. The failing plug-in adds none, and "second" still
    // runs after it.
    EXPECT_EQ(Events(), "game:chunk,game:main,second:main");
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "broken plug-in fails in main"));
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "plug://broken/main.lua:3: broken"));  // named as asked for
    auto* m = LuaManager::Instance();
    // "broken" counts as loaded too: an error in its main does not take its entry out of the
    // plug-in table.
    for (const char* name : {"game", "broken", "second"}) EXPECT_TRUE(m->IsPluginLoaded(name)) << name;
    // Plug-ins under either root are mapped; a bundle without an entry chunk is not a plug-in.
    EXPECT_EQ(m->PluginPaths().at("game"), "Assets/LuaPlugins/game");
    EXPECT_EQ(m->PluginPaths().at("second"), "Assets/Network/LuaCode/second");
    EXPECT_EQ(m->PluginPaths().count("nomain"), 0u);
    EXPECT_EQ(m->PluginPaths().count("refcache"), 0u);
    auto list = m->GetPluginList(false);
    EXPECT_EQ(std::count(list.begin(), list.end(), "refcache"), 0);
    // GetPluginList still names "nomain" although PluginPaths leaves it out, so being listed does
    // not mean that a plug-in can be launched.
    EXPECT_EQ(std::count(list.begin(), list.end(), "nomain"), 1);
}

TEST_F(LuaHostTest, AChunkWithoutMainDoesNotRerunAnEarlierMain) {
    Launch({"game"});
    // A `main` from "game" has already run in this state. If a launch without a chunk of its own
    // called a leftover one, a second "game:main" would appear in the events.
    LuaManager::LaunchPlugin("nomain");
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "Can not find a plugin named nomain"));
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "Can't find plug://nomain/main.lua"));
    dir.Write("app/Resources/plain.txt", "events[#events + 1] = 'plain:chunk'");
    // This chunk exists but defines no main. Its body runs once and DoFile returns nil.
    auto r = LuaManager::Instance()->DoFile("plain");
    EXPECT_TRUE(r.IsNil());
    EXPECT_EQ(Events(), "game:chunk,game:main,plain:chunk");
}

TEST_F(LuaHostTest, UnloadAndRelaunchFollowThePluginTable) {
    Launch({"game", "second"});
    // Plug-in names follow one rule: any spelling names the lower-case bundle.
    LuaManager::LaunchPlugin("GAME");
    // "GAME" names the plug-in that is already loaded, so the launch runs nothing again.
    EXPECT_EQ(Events(), "game:chunk,game:main,second:main");
    EXPECT_TRUE(LuaManager::ExistFile("Game", "ui/main"));
    EXPECT_FALSE(LuaManager::ExistFile("game", "ui/absent"));
    EXPECT_FALSE(LuaManager::ExistFile("ghost", "main"));
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "search failed :ghost:main"));

    LuaManager::Relaunch("Game");
    // Relaunching calls the plug-in's `__unload` first and then runs both its chunk and its main
    // afresh.
    EXPECT_EQ(Events(), "game:chunk,game:main,second:main,game:unload,game:chunk,game:main");
    LuaManager::Unload("second");  // no __unload: just removed
    EXPECT_FALSE(LuaManager::Instance()->IsPluginLoaded("second"));
    ASSERT_TRUE(Lua().DoString("plugins.odd = 5"));
    LuaManager::Unload("odd");  // not a table: left in place
    EXPECT_TRUE(LuaManager::Instance()->IsPluginLoaded("odd"));
    LuaManager::UnloadAll();
    // UnloadAll adds one more "game:unload". "second" was removed before, and the number stored
    // under "odd" has no unload function to call.
    EXPECT_EQ(Events(), "game:chunk,game:main,second:main,game:unload,game:chunk,game:main,game:unload");
    EXPECT_FALSE(LuaManager::Instance()->IsPluginLoaded("game"));
}

TEST_F(LuaHostTest, PluginEntriesWrittenInAnyCaseFollowTheOneNameRule) {
    Launch({"game"});
    // These entries are put straight into the `plugins` table, without a launch, so their keys
    // keep the mixed case. Lookups have to match them whatever the spelling.
    ASSERT_TRUE(Lua().DoString(R"(
        plugins.MiXed = {x = {}, use = function(p) used = p end,
                         __unload = function() events[#events + 1] = 'mixed:unload' end}
        plugins.Other = {__unload = function() events[#events + 1] = 'other:unload' end}
    )"));
    auto* m = LuaManager::Instance();
    EXPECT_TRUE(m->IsPluginLoaded("mixed"));
    EXPECT_TRUE(m->IsPluginLoaded("MIXED"));
    EXPECT_EQ(Eval("type(LuaManager.FindLuaVar('mixed', 'x'))"), "table");
    // UseFile calls the plug-in's own `use` function with the file name, which is stored in `used`
    // for the check below.
    LuaManager::UseFile("Mixed", "Hero");
    EXPECT_EQ(Eval("used"), "Hero");
    LuaManager::LaunchPlugin("mixed");  // loaded already: only its name is logged
    EXPECT_FALSE(log.Contains(engine::LogLevel::Error, "Can not find a plugin named mixed"));
    LuaManager::Unload("mixed");
    EXPECT_FALSE(m->IsPluginLoaded("mixed"));
    // The entry must go under the key as it was written. Clearing `plugins.mixed` instead would
    // leave `plugins.MiXed` in place.
    EXPECT_EQ(Eval("plugins.MiXed"), "nil");
    LuaManager::UnloadAll();
    EXPECT_EQ(Eval("plugins.Other"), "nil");
    std::string events = Events();  // UnloadAll walks the table in its own order
    // `rfind` with position 0 tests for a prefix. The marks up to "mixed:unload" have a fixed
    // order; the two from UnloadAll are searched for separately.
    EXPECT_EQ(events.rfind("game:chunk,game:main,mixed:unload,", 0), 0u) << events;
    EXPECT_NE(events.find("game:unload"), std::string::npos) << events;
    EXPECT_NE(events.find("other:unload"), std::string::npos) << events;
}

TEST_F(LuaHostTest, AChunkThatRunsItselfEndsInALuaError) {
    Launch({"game"});
    // Each run counts itself and then starts the same chunk again through the host, so the nesting
    // grows until the host refuses a further call.
    dir.Write("app/Resources/again.txt", "runs = (runs or 0) + 1\nLuaManager.Instance:DoFile('again')\n");
    LuaManager::Instance()->DoFile("again");
    EXPECT_EQ(CountLogged("calls between the host and Lua nest too deep"), 1);
    // A loose lower bound: ordinary nesting must be possible, but the exact depth limit is not
    // fixed here.
    EXPECT_GT(std::stoi(Eval("runs")), 10);
    // The host goes on: the next chunk runs as usual.
    dir.Write("app/Resources/plain.txt", "events[#events + 1] = 'plain:chunk'");
    LuaManager::Instance()->DoFile("plain");
    EXPECT_EQ(Events(), "game:chunk,game:main,plain:chunk");
}

TEST_F(LuaHostTest, ALaterLauncherRelaunchesOnlyWhenAsked) {
    Launch({"game"});
    AddLauncher({"game"}, "Again");
    // With a launch already done and `isToRelaunch` false, the second launcher changes nothing,
    // however long it runs.
    Frames(20);
    EXPECT_EQ(Events(), "game:chunk,game:main");
    // The flag has to be set before the launcher gets its frames, as it decides whether that
    // launcher relaunches.
    luahost::LuaLauncher::isToRelaunch = true;
    AddLauncher({"game"}, "Relaunch");
    // Four steps of 0.02 make 0.08, still below 0.1.
    Frames(4, 0.02);  // set up already: straight to the 0.1 s wait, which has not passed
    EXPECT_EQ(Events(), "game:chunk,game:main");
    ASSERT_TRUE(FramesUntil([&] { return Events() == "game:chunk,game:main,game:unload,game:chunk,game:main"; }, 60));
    // The relaunch uses up the flag, so a launcher added later does not repeat it.
    EXPECT_FALSE(luahost::LuaLauncher::isToRelaunch);
}

TEST_F(LuaHostTest, SetUpRunsOnce) {
    Launch({"game"});
    // The raw state pointer is kept for comparison: a second Setup that built a new state would
    // change it and lose the loaded plug-ins.
    lua_State* first = LuaManager::L();
    auto again = LuaManager::Setup();
    Frames(3);
    EXPECT_EQ(LuaManager::L(), first);
    EXPECT_TRUE(again->IsDone());
    EXPECT_EQ(Events(), "game:chunk,game:main");  // the state kept everything Lua made
}

TEST_F(LuaHostTest, AFailedBundleIsLoggedAndTheOthersStillLaunch) {
    // A truncated bundle inside the app.
    auto broken = dir.path() / "app" / "StreamingAssets" / "broken";
    // The fixture copied the bundles into a temporary folder, so just this test's copy is cut
    // short. It happens before Launch, while no bundle has been loaded yet.
    std::filesystem::resize_file(broken, 64);
    Launch({"broken", "game", "second"});
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "Lua plug-in bundle broken failed to load"));
    EXPECT_EQ(Events(), "game:chunk,game:main,second:main");
    EXPECT_FALSE(LuaManager::Instance()->IsPluginLoaded("broken"));
}

TEST_F(LuaHostTest, FullPathsMapToPluginAndClass) {
    Launch({"game"});
    struct Case {
        std::string path, plugin, cls;
    } cases[] = {
        {"Assets/LuaPlugins/game/Hero.lua", "game", "Hero"},
        {"Assets/LuaPlugins/game/ui/Panel.lua", "game", "ui.Panel"},
        {"Assets/Elsewhere/Hero.lua", "", "Hero"},
    };
    for (const auto& c : cases) {
        std::string plugin, cls;
        // Below a known plug-in root, the first folder is the plug-in and the rest becomes the
        // class, without its ending and with dots for slashes: "ui/Panel.lua" gives "ui.Panel".
        // Outside the roots the plug-in stays empty and the class is the bare file name.
        LuaManager::ExtractFullpath(c.path, plugin, cls);
        EXPECT_EQ(plugin, c.plugin) << c.path;
        EXPECT_EQ(cls, c.cls) << c.path;
    }
    // Lua gets both as two results; a missing plug-in is logged and gives nil.
    EXPECT_EQ(Eval("select('#', LuaManager.ExtractFullpath('Assets/LuaPlugins/game/Hero.lua'))"), "2");
    EXPECT_EQ(Eval("select(2, LuaManager.ExtractFullpath('Assets/LuaPlugins/game/Hero.lua'))"), "Hero");
    EXPECT_EQ(Eval("LuaManager.FindLuaVar('ghost', 'use')"), "nil");
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "Can not find plugin named : ghost"));
    EXPECT_EQ(Eval("type(LuaManager.FindLuaVar('game', 'use'))"), "function");
    EXPECT_EQ(Eval("select('#', LuaPluginUtil.ExtractUrl('plug://game/ui.main'))"), "2");
    // A URL of another kind is not split: the second result is the whole text.
    EXPECT_EQ(Eval("select(2, LuaPluginUtil.ExtractUrl('file://x.y'))"), "file://x.y");
    EXPECT_EQ(Eval("LuaPluginUtil.ExistFile('plug://Game/ui.main.lua')"), "true");
    EXPECT_EQ(Eval("LuaPluginUtil.ExistFile('ui.main')"), "false");
}

TEST_F(LuaHostTest, AnEnvironmentThatDoesNotCompileStopsTheLaunch) {
    // Replaces the environment that the fixture wrote with an unclosed table. It must be in place
    // before the launcher sets up the state.
    dir.Write("app/Resources/LuaEnv/plugin.txt", "plugins = {\n");
    PrepareGroup();
    // Launch cannot be used here because it asserts that the launch finishes. The steps are taken
    // singly and the wait is for the stop message instead.
    AddLauncher({"game", "second"});
    ASSERT_TRUE(FramesUntil([&] { return CountLogged("Lua launch stopped") > 0; }, 60));
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "LuaEnv/plugin.txt"));  // the compiler's message
    // Extra frames give a launch that had wrongly gone on the time to show itself.
    Frames(5);
    EXPECT_FALSE(luahost::LuaLauncher::isLaunched);
    EXPECT_FALSE(LuaManager::IsPluginEnvInited());
    for (const auto& e : log.Lines()) EXPECT_NE(e.text, "game");  // no launch began, not even its log line
}

}  // namespace
}  // namespace luahosttest
