/*
 * Drives the static prefab, data-table and scene loaders, and the component that hides its object
 * when a scene unloads, against real bundles on a loopback server. The loaders take no group
 * argument, so most cases first call ReadyGroup to register and load the group "Bundles". Results
 * that take time arrive only while frames are stepped, so a test starts its request, pumps until a
 * callback or isDone answers, and then checks. Files written under the test's own app folder
 * supply the resources and scenes that no bundle holds.
 */
#include "content/ContentFixture.h"
#include "content/DataLoader.h"
#include "content/HideWhenSceneUnloaded.h"
#include "content/PrefabLoader.h"
#include "content/SceneLoader.h"
#include "content/Types.h"
#include "engine/GameObject.h"
#include "engine/SceneManager.h"
#include "engine/Transform.h"

namespace contenttest {
namespace {

using content::PrefabLoader;
using content::SceneLoader;
using Urls = std::vector<std::string>;

class ContentLoadersTest : public ContentTest {
protected:
    // The group as the update flow leaves it: every non-scene bundle loaded.
    content::AssetBundleGroup* ReadyGroup() {
        // LoadGroup must come first: it waits for the manifest, which creates the loaders, and
        // points each one at the loopback server.
        auto* g = LoadGroup();
        auto r = g->LoadAllAssetBundles();
        EXPECT_TRUE(Wait(r));
        EXPECT_TRUE(r->success) << r->userValue;
        return g;
    }
};

TEST(ContentNames, LogicalBundleNamesMapToRealBundles) {
    // Shows where the mapping splits: "prefab_ship_01" goes to "guild" and "prefab_fleet_a" to
    // "fleet", while "prefab_skill_fire" and even the unprefixed "something_else" end in "prefab".
    const std::pair<const char*, const char*> cases[] = {
        {"prefab_ui_main", "prefab"},           {"prefab_skill_fire", "prefab"},
        {"prefab_charactershow_a", "prefab"},   {"prefab_characterbattle", "prefab"},
        {"something_else", "prefab"},           {"prefab_ship_01", "guild"},
        {"prefab_fleet_a", "fleet"},            {"font_cn", "font"},
        {"prefab_operation_x", "operation"},    {"additional_pack", "additional"},
    };
    for (auto [in, out] : cases) EXPECT_EQ(PrefabLoader::resolveBundleName(in), out) << in;
}

TEST_F(ContentLoadersTest, PrefabsComeFromTheResolvedBundle) {
    ReadyGroup();
    // The logical name "prefab_ui_main" resolves to the bundle "prefab", and "ui_main" is then
    // looked up inside it.
    engine::Transform* t = PrefabLoader::Get("prefab_ui_main", "ui_main");
    ASSERT_TRUE(t);
    EXPECT_EQ(t->gameObject()->GetName(), "ui_main");
    EXPECT_TRUE(PrefabLoader::Get("prefab_ship_01", "ship_01"));
    EXPECT_FALSE(PrefabLoader::Get("prefab_ui_main", "missing"));
    // A missing bundle gives null, just as a missing asset does; the exception is kept for a
    // missing group.
    EXPECT_FALSE(PrefabLoader::Get("prefab_fleet_a", "x")) << "no fleet bundle in the group";

    engine::Transform* got = nullptr;
    int finished = 0, failed = 0;
    // Both Load calls capture these locals by reference, so the pump below must finish inside this
    // scope.
    PrefabLoader::Load("prefab_skill", "skill_fire", [&](engine::Transform* x) { got = x, ++finished; },
                       [&] { ++failed; });
    PrefabLoader::Load("prefab_ui", "missing", [&](engine::Transform*) { ++finished; }, [&] { ++failed; });
    bool noneAtOnce = false;
    // With no such bundle the callback runs inside the call with null. The flag starts false, so
    // it also proves that the callback ran at all.
    PrefabLoader::LoadFromBundle("prefab_fleet", "x", [&](engine::Transform* x) { noneAtOnce = !x; });
    EXPECT_TRUE(noneAtOnce);
    // Ten frames are enough because the bundles are already loaded and nothing goes over the
    // network. The sum only ends the wait; the separate counts below prove one success and one
    // failure.
    ASSERT_TRUE(Pump([&] { return finished + failed == 2; }, 10));
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(failed, 1);
    ASSERT_TRUE(got);
    EXPECT_EQ(got->gameObject()->GetName(), "skill_fire");
}

TEST_F(ContentLoadersTest, ReloadBundleUsesTheExactName) {
    auto* g = ReadyGroup();
    bool called = false;
    // The name isn't resolved here: resolution would have turned "prefab_ui_main" into "prefab"
    // and reloaded that bundle, which has to stay loaded.
    PrefabLoader::ReloadBundle("prefab_ui_main", [&] { called = true; });
    EXPECT_TRUE(called) << "no bundle of exactly that name: at once";
    EXPECT_TRUE(g->GetBundleLoader("prefab")->isLoaded());

    called = false;
    PrefabLoader::ReloadBundle("guild", [&] { called = true; });
    // The unload happens inside the call and the load takes frames, so the bundle is unavailable
    // until the callback runs.
    EXPECT_FALSE(g->GetBundleLoader("guild")->isLoaded());
    ASSERT_TRUE(Pump([&] { return called; }));
    EXPECT_TRUE(g->GetBundleLoader("guild")->isLoaded());
    content::AssetBundleGroup::ResetRegistry();
    EXPECT_THROW(PrefabLoader::Get("prefab_ui", "ui_main"), std::runtime_error) << "no group: the group's error";
}

TEST_F(ContentLoadersTest, PrefabFromResources) {
    // Resource paths are relative to the Resources folder and leave out the extension, so this
    // file is asked for as "UI/Dialog".
    dir.Write("app/Resources/UI/Dialog.prefab", R"({"name": "Dialog"})");
    engine::Transform* t = PrefabLoader::LoadFromResources("UI/Dialog");
    ASSERT_TRUE(t);
    EXPECT_EQ(t->gameObject()->GetName(), "Dialog");
    EXPECT_FALSE(PrefabLoader::LoadFromResources("UI/None"));
}

TEST_F(ContentLoadersTest, DataTablesReachTheirCallbacks) {
    ReadyGroup();
    std::string text, failure;
    content::DataLoader::Load("hero", [&](const std::string& t) { text = t; }, [&](const std::string& m) { failure = m; });
    // Load creates an object named after the table plus "Loader" before it returns. A handle is
    // kept because it turns empty once the object is destroyed, where a raw pointer would dangle.
    engine::Handle<engine::GameObject> ok(engine::GameObject::Find("heroLoader"));
    ASSERT_TRUE(ok);
    // Should this success callback ever run, "wrong: " would end up in text and fail the
    // comparison below.
    content::DataLoader::Load("nothing", [&](const std::string& t) { text = "wrong: " + t; },
                              [&](const std::string& m) { failure = m; });
    ASSERT_TRUE(Pump([&] { return !text.empty() && !failure.empty(); }, 10));
    // One more frame lets the finished loader's object go before the handle is checked.
    Frame();
    EXPECT_EQ(text, "id,name,hp\n1,Ayla,120\n2,Bren,95\n");
    EXPECT_EQ(failure, "No Exist File : nothing");
    EXPECT_FALSE(ok) << "the loader object goes after success";
    EXPECT_TRUE(engine::GameObject::Find("nothingLoader")) << "and stays after failure";
}

TEST_F(ContentLoadersTest, SceneFromALevelBundle) {
    ReadyGroup();
    dir.Write("app/Scenes/Start.json", R"({"objects": [{"name": "StartRoot"}]})");
    engine::SceneManager::LoadSceneNow("Start");
    auto r = SceneLoader::LoadSceneFromBundle("Level_Arena1");
    // The loader object exists as soon as the call returns, and its name keeps the scene's
    // capitals although the bundle is "level_arena1".
    engine::Handle<engine::GameObject> loaderObject(engine::GameObject::Find("Level_Arena1_Loader"));
    ASSERT_TRUE(loaderObject);
    std::vector<float> progress;
    // The predicate runs before each frame and again on the finishing one, so the samples cover
    // the whole load and is_sorted can prove that progress never falls.
    ASSERT_TRUE(Pump([&] {
        progress.push_back(r->progress);
        return r->isDone;
    }));
    EXPECT_TRUE(r->success) << r->userValue;
    EXPECT_EQ(SceneLoader::GetActiveSceneName(), "Level_Arena1");
    EXPECT_TRUE(engine::GameObject::Find("ArenaFloor"));
    // any_cast needs the exact stored type, a handle to Object, and throws on any other. The
    // dynamic_cast then shows that the object is the loader itself.
    auto value = std::any_cast<engine::Handle<engine::Object>>(r->value());
    EXPECT_TRUE(dynamic_cast<SceneLoader*>(value.Get()));
    EXPECT_TRUE(content::AssetBundleGroup::GetManager("Bundles")->GetBundleLoader("level_arena1")->isLoaded());
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    // Five steps of 0.1 make 0.5 seconds, still within the second; the thirty that follow bring it
    // to 3.5, well past it.
    Frames(5, 0.1);
    EXPECT_TRUE(loaderObject) << "kept for a second";
    Frames(30, 0.1);
    EXPECT_FALSE(loaderObject);
}

TEST_F(ContentLoadersTest, SceneThatCannotLoadReportsFailure) {
    ReadyGroup();
    // level_far is in the group but its remote copy is gone; no such scene ships in the app.
    content::AssetBundleGroup::GetManager("Bundles")->GetBundleLoader("level_far")->UpdateUrl(Urls{Remote("gone")});
    auto r = SceneLoader::LoadSceneFromBundle("Level_Far");
    ASSERT_TRUE(Wait(r));
    EXPECT_FALSE(r->success);
    EXPECT_NE(r->userValue.find("404"), std::string::npos) << r->userValue;

    // Neither a bundle nor an app scene has this name, yet the request still ends, with a message,
    // instead of hanging.
    auto none = SceneLoader::LoadSceneFromBundle("Level_Nowhere");
    ASSERT_TRUE(Wait(none));
    EXPECT_FALSE(none->success);
    EXPECT_FALSE(none->userValue.empty());

    // A loader destroyed before its routine ends still answers its request.
    auto cut = SceneLoader::LoadSceneFromBundle("Level_Arena1");
    // No frame is stepped after this, so the request has to be answered during the destruction
    // itself. Otherwise code waiting on it would never wake.
    engine::Object::DestroyImmediate(engine::GameObject::Find("Level_Arena1_Loader"));
    EXPECT_TRUE(cut->isDone);
    EXPECT_FALSE(cut->success);
    EXPECT_EQ(cut->userValue, "Scene Level_Arena1 could not be loaded");
}

TEST_F(ContentLoadersTest, SceneFileWithoutObjectsFailsAndKeepsTheActiveScene) {
    ReadyGroup();
    dir.Write("app/Scenes/Start.json", R"({"objects": [{"name": "StartRoot"}]})");
    // This is valid JSON without an "objects" key, so the failure comes from the content and not
    // from parsing or a missing file.
    dir.Write("app/Scenes/Hollow.json", R"({"name": "Hollow"})");
    engine::SceneManager::LoadSceneNow("Start");
    auto r = SceneLoader::LoadSceneFromBundle("Hollow");
    ASSERT_TRUE(Wait(r));
    EXPECT_FALSE(r->success);
    EXPECT_FALSE(r->userValue.empty());
    EXPECT_EQ(SceneLoader::GetActiveSceneName(), "Start");
    EXPECT_TRUE(engine::GameObject::Find("StartRoot")) << "the scene in place is not torn down";

    // The same holds when the broken file has the name of the scene already active.
    engine::SceneManager::LoadSceneNow("Start");
    // Rewritten only after Start has loaded, so the good version is in place when the broken one
    // is read. Here the key exists but holds an object instead of a list.
    dir.Write("app/Scenes/Start.json", R"({"objects": {"name": "not a list"}})");
    auto again = SceneLoader::LoadSceneFromBundle("Start");
    ASSERT_TRUE(Wait(again));
    EXPECT_FALSE(again->success);
    EXPECT_TRUE(engine::GameObject::Find("StartRoot"));
}

TEST_F(ContentLoadersTest, HideWhenSceneUnloadedReactsToItsScene) {
    content::RegisterComponentTypes();
    dir.Write("app/Scenes/A.json", R"({"objects": []})");
    dir.Write("app/Scenes/B.json", R"({"objects": []})");
    engine::SceneManager::LoadSceneNow("A");
    // The objects must outlive the scene switches; otherwise the unloading scene would destroy
    // them and the raw pointers would dangle.
    auto make = [&](const std::string& scene) {
        auto* go = engine::GameObject::Create("hide-" + scene);
        engine::Object::DontDestroyOnLoad(go);
        go->AddComponent<content::HideWhenSceneUnloaded>()->sceneName = scene;
        return go;
    };
    // An empty scene name reacts to whichever scene unloads, while "B" reacts to that one alone.
    auto* any = make("");
    auto* onlyB = make("B");
    Frame();
    engine::SceneManager::LoadSceneNow("B");  // A unloads
    EXPECT_FALSE(any->activeSelf());
    EXPECT_TRUE(onlyB->activeSelf());
    engine::SceneManager::LoadSceneNow("A");  // B unloads
    EXPECT_FALSE(onlyB->activeSelf());
    // Both are hidden by now, so they are shown again to let the next switch, which unloads A,
    // tell them apart.
    any->SetActive(true);
    onlyB->SetActive(true);
    engine::SceneManager::LoadSceneNow("B");
    EXPECT_FALSE(any->activeSelf());
    EXPECT_TRUE(onlyB->activeSelf());
}

}  // namespace
}  // namespace contenttest
