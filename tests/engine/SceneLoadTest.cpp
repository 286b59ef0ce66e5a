/*
 * Checks the three ways to load a scene: at once, at the end of the frame, and asynchronously. The
 * fixture writes scene files into the test's directory and starts with First running. The tests
 * then look at which scene is active, whether the handle to A still holds its object, and what
 * SceneProbe counted. A load that fails has to leave First running, whichever way it was asked
 * for. LoadScene and LoadSceneAsync take effect only as frames run.
 */
#include <gtest/gtest.h>

#include "engine/AsyncOperation.h"
#include "engine/ComponentRegistry.h"
#include "engine/GameObject.h"
#include "engine/SceneManager.h"
#include "engine/Transform.h"
#include "support/EngineFixture.h"

using namespace engine;

namespace {

// Counts its lifecycle calls, so that a test sees whether a scene's objects ever ran.
struct SceneProbe : MonoBehaviour {
    int count = 0;
    // Static, so that the counts can be read without a probe at hand. They outlive a test, and the
    // fixture therefore resets them.
    static inline int awakes = 0;
    static inline int destroys = 0;
    void Awake() override { ++awakes; }
    void OnDestroy() override { ++destroys; }

    // Makes count settable from scene JSON, which is what lets a wrong value such as "many" be
    // tried.
    template <class V> static void Describe(V& v) {
        v.template Base<MonoBehaviour>();
        v.Field("count", &SceneProbe::count);
    }
};

class SceneLoadTest : public testsupport::EngineTest {
protected:
    // The order matters: SceneProbe is registered before First, which names it, is loaded, and the
    // counters are reset before that load.
    SceneLoadTest() {
        ComponentRegistry::Register<SceneProbe>();
        SceneProbe::awakes = SceneProbe::destroys = 0;
        dir.Write("app/Scenes/First.json",
                  R"({"objects": [{"name": "A", "components": [{"type": "SceneProbe"}]}, {"name": "B"}]})");
        dir.Write("app/Scenes/Second.json", R"({"objects": [{"name": "C"}]})");
        dir.Write("app/Scenes/Third.json", R"({"objects": [{"name": "D"}]})");
        SceneManager::LoadSceneNow("First");
        a = GameObject::Find("A");
    }

    std::string Active() { return SceneManager::GetActiveScene()->name(); }

    // Reads as false once the object is destroyed, so it tells whether First's objects are still
    // there.
    Handle<GameObject> a;
};

TEST_F(SceneLoadTest, ABadSceneLeavesTheRunningSceneAsItWasAndNamesSceneAndKey) {
    struct Case {
        const char* json;
        // Text the error must contain besides the scene's name: the key at fault, or the unknown
        // type.
        const char* key;
    } cases[] = {
        // The first object is fine: it must not survive the failure of the second.
        {R"({"objects": [{"name": "C"}, {"name": "D", "components": [
             {"type": "SceneProbe", "fields": {"count": "many"}}]}]})", "count"},
        {R"({"objects": [{"name": "C"}, {"name": "D", "layer": "top"}]})", "layer"},
        {R"({"objects": [{"name": "C"}, {"name": "D", "active": 1}]})", "active"},
        {R"({"objects": [{"name": "C"}, {"name": "D", "components": {"type": "SceneProbe"}}]})", "components"},
        {R"({"objects": [{"name": "C"}, {"name": "D", "components": [{"type": "Nope"}]}]})", "Nope"},
        {R"({"objects": [{"name": "C"}, {"name": "D", "components": [
             {"type": "SceneProbe", "fields": {"colour": 1}}]}]})", "colour"},
        {R"({"objects": [{"name": "C"}, 7]})", "objects"},
        {R"({"objects": 3})", "objects"},
    };
    int i = 0;
    for (auto& c : cases) {
        SCOPED_TRACE(c.json);
        // Each case gets a name of its own, Bad0, Bad1 and so on, which ties a message to its
        // case.
        std::string name = "Bad" + std::to_string(i++);
        dir.Write("app/Scenes/" + name + ".json", c.json);
        try {
            SceneManager::LoadSceneNow(name);
            // ADD_FAILURE does not leave the test, so the checks on the running scene still
            // follow.
            ADD_FAILURE() << "loaded";
        } catch (const std::runtime_error& e) {
            std::string what = e.what();
            EXPECT_NE(what.find(name), std::string::npos) << what;
            EXPECT_NE(what.find(c.key), std::string::npos) << what;
        }
        EXPECT_TRUE(a) << "the running scene is kept";
        EXPECT_EQ(Active(), "First");
        EXPECT_EQ(GameObject::Find("C"), nullptr) << "nothing of the bad scene is left";
        // No probe has seen OnDestroy, neither A's nor one from the bad scene.
        EXPECT_EQ(SceneProbe::destroys, 0);

        // The same through the end-of-frame load: logged, and the scene goes on.
        log.Clear();
        // The log has just been cleared, so the messages found below come from this load and not
        // from the direct one.
        SceneManager::LoadScene(name);
        Frame();
        EXPECT_TRUE(a);
        EXPECT_EQ(Active(), "First");
        EXPECT_EQ(GameObject::Find("C"), nullptr);
        EXPECT_TRUE(log.Contains(LogLevel::Error, name)) << "the error names the scene";
        EXPECT_TRUE(log.Contains(LogLevel::Error, c.key)) << "and what is wrong";
    }
}

TEST_F(SceneLoadTest, SceneNamesStayInsideTheScenesFolder) {
    // Real files lie where the dotted names lead: from app/Scenes, ../../outside is the outer
    // outside.json and ../outside is the one in app. Their refusal can therefore not be put down
    // to a missing file.
    dir.Write("outside.json", R"({"objects": [{"name": "Outside"}]})");
    dir.Write("app/outside.json", R"({"objects": [{"name": "Outside"}]})");
    for (const char* name : {"../../outside", "../outside", "Sub/../../outside", "/etc/passwd"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(SceneManager::SceneExists(name));
        EXPECT_THROW(SceneManager::LoadSceneNow(name), std::runtime_error);
        // A refused name gives no operation at all, while a scene with bad contents gives one that
        // fails later.
        EXPECT_EQ(SceneManager::LoadSceneAsync(name), nullptr);
        SceneManager::LoadScene(name);
        Frame();
        EXPECT_EQ(GameObject::Find("Outside"), nullptr);
        EXPECT_EQ(Active(), "First");
    }
    dir.Write("app/Scenes/Sub/Inner.json", R"({"objects": [{"name": "Inner"}]})");
    SceneManager::LoadSceneNow("Sub/Inner");
    EXPECT_NE(GameObject::Find("Inner"), nullptr) << "sub-folders of Scenes/ are fine";
}

TEST_F(SceneLoadTest, EveryStartedAsyncLoadCompletesAndTheLastOneWins) {
    auto first = SceneManager::LoadSceneAsync("Second");
    // Both loads are pending when the frame runs. Only the later one may activate, but the earlier
    // one must finish too, or code waiting for it would wait for good.
    auto second = SceneManager::LoadSceneAsync("Third");
    ASSERT_TRUE(first && second);
    int firstDone = 0;
    first->OnCompleted([&](AsyncOperation&) { ++firstDone; });
    Frame();
    EXPECT_TRUE(first->isDone()) << "a superseded load still completes";
    // The callback of the superseded load runs exactly once.
    EXPECT_EQ(firstDone, 1);
    EXPECT_FALSE(first->error().empty()) << "and it completes as a failure";
    EXPECT_TRUE(second->isDone());
    EXPECT_TRUE(second->error().empty());
    EXPECT_EQ(Active(), "Third");
    EXPECT_EQ(GameObject::Find("C"), nullptr);
    EXPECT_NE(GameObject::Find("D"), nullptr);

    // A plain load supersedes an asynchronous one too, and the other way round.
    auto op = SceneManager::LoadSceneAsync("First");
    SceneManager::LoadScene("Second");
    Frame();
    EXPECT_TRUE(op->isDone());
    EXPECT_FALSE(op->error().empty());
    EXPECT_EQ(Active(), "Second");
    SceneManager::LoadScene("Third");
    // Now the asynchronous load is the later one, so it wins over Third.
    op = SceneManager::LoadSceneAsync("First");
    Frame();
    EXPECT_TRUE(op->isDone());
    EXPECT_TRUE(op->error().empty());
    EXPECT_EQ(Active(), "First");
}

TEST_F(SceneLoadTest, AsyncProgressRisesAndActivationWaitsUntilAllowed) {
    auto op = SceneManager::LoadSceneAsync("Second");
    ASSERT_TRUE(op);
    // Set before the first frame, because a load that may activate is done within a single frame,
    // as the test above shows.
    op->allowSceneActivation = false;
    EXPECT_FLOAT_EQ(op->progress(), 0.0f);
    Frame();
    EXPECT_GT(op->progress(), 0.0f) << "the scene is read";
    EXPECT_LT(op->progress(), 1.0f);
    Frames(3);
    EXPECT_FALSE(op->isDone()) << "activation waits";
    // Progress rests at 0.9 while the scene is read but not yet activated; the last step to 1 is
    // the activation.
    EXPECT_FLOAT_EQ(op->progress(), 0.9f);
    EXPECT_TRUE(a);
    EXPECT_EQ(Active(), "First");
    EXPECT_EQ(GameObject::Find("C"), nullptr) << "the waiting scene is not visible yet";
    EXPECT_EQ(SceneProbe::destroys, 0);
    op->allowSceneActivation = true;
    Frame();
    EXPECT_TRUE(op->isDone());
    EXPECT_FLOAT_EQ(op->progress(), 1.0f);
    EXPECT_FALSE(a);
    // First holds one SceneProbe and Second none, so replacing the scene counts exactly one.
    EXPECT_EQ(SceneProbe::destroys, 1);
    EXPECT_EQ(Active(), "Second");
    EXPECT_NE(GameObject::Find("C"), nullptr);
}

TEST_F(SceneLoadTest, AnAsyncLoadOfABadSceneFailsAndKeepsTheRunningScene) {
    dir.Write("app/Scenes/Broken.json", R"({"objects": [{"name": "C", "components": [{"type": "Nope"}]}]})");
    // The file exists, so an operation comes back; the unknown type only shows when the frame
    // processes the scene.
    auto op = SceneManager::LoadSceneAsync("Broken");
    ASSERT_TRUE(op);
    Frame();
    EXPECT_TRUE(op->isDone());
    EXPECT_NE(op->error().find("Broken"), std::string::npos) << op->error();
    EXPECT_NE(op->error().find("Nope"), std::string::npos) << op->error();
    EXPECT_TRUE(a);
    EXPECT_EQ(Active(), "First");
    EXPECT_TRUE(log.Contains(LogLevel::Error, "Broken"));
}

}  // namespace
