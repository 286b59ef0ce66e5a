/*
 * Pins down when behaviour callbacks run and in which order. Probe appends "id.Callback" to the
 * shared calls log, and the tests compare that log with an exact sequence, usually after clearing
 * the setup entries. Frame() advances the engine, so what is logged before it came straight from
 * the call that caused it. The remaining tests cover deferred, delayed and real-time destruction,
 * exceptions in callbacks, lookup by name or path, and messages sent directly or posted for the
 * next frame.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Time.h"
#include "engine/Transform.h"
#include "support/EngineFixture.h"

using namespace engine;

namespace {

// Shared by the probes of a test, so entries from different objects interleave in call order.
// SetUp clears it, since it outlives a single test.
std::vector<std::string> calls;

class Probe : public MonoBehaviour {
public:
    // On an active object the first Awake and OnEnable are logged under this default, because
    // AddProbe sets the real id after AddComponent returns.
    std::string id = "p";
    int order = 0;
    // Runs inside Update, right after the entry is logged, so whatever it triggers at once appears
    // directly behind "id.Update".
    std::function<void(Probe*)> onUpdate;
    int ExecutionOrder() const override { return order; }

protected:
    void Awake() override { calls.push_back(id + ".Awake"); }
    void OnEnable() override { calls.push_back(id + ".OnEnable"); }
    void Start() override { calls.push_back(id + ".Start"); }
    void Update() override {
        calls.push_back(id + ".Update");
        if (onUpdate) onUpdate(this);
    }
    void LateUpdate() override { calls.push_back(id + ".LateUpdate"); }
    void OnDisable() override { calls.push_back(id + ".OnDisable"); }
    void OnDestroy() override { calls.push_back(id + ".OnDestroy"); }
    void OnApplicationQuit() override { calls.push_back(id + ".Quit"); }
};

class Thrower : public MonoBehaviour {
protected:
    void Update() override { throw std::runtime_error("boom in update"); }
};

// The returned pointer is owned by the engine and dangles once the object is destroyed; tests that
// go that far keep a Handle.
Probe* AddProbe(GameObject* go, const std::string& id, int order = 0) {
    // Awake runs inside AddComponent, before fields can be set: set the id through the log.
    auto* p = go->AddComponent<Probe>();
    p->id = id;
    p->order = order;
    return p;
}

class LifecycleTest : public testsupport::EngineTest {
protected:
    void SetUp() override { calls.clear(); }
};

TEST_F(LifecycleTest, FirstFrameOrderAndExecutionOrder) {
    auto* go = GameObject::Create("a");
    AddProbe(go, "late", 10);
    AddProbe(go, "early", -5);
    // Drops the "p.Awake" and "p.OnEnable" entries left by the two AddProbe calls.
    calls.clear();
    Frame();
    // Order -5 runs before 10 although it was added second. Phases don't interleave: both Starts
    // come before the first Update, and both Updates before the first LateUpdate.
    EXPECT_EQ(calls, (std::vector<std::string>{"early.Start", "late.Start", "early.Update", "late.Update",
                                               "early.LateUpdate", "late.LateUpdate"}));
}

TEST_F(LifecycleTest, AwakeAndEnableAtAddAndInactiveObjectsWait) {
    auto* go = GameObject::Create("a");
    go->AddComponent<Probe>();
    EXPECT_EQ(calls, (std::vector<std::string>{"p.Awake", "p.OnEnable"}));
    calls.clear();
    auto* off = GameObject::Create("off");
    off->SetActive(false);
    auto* q = off->AddComponent<Probe>();
    // On an inactive object even Awake is held back; it runs with OnEnable when the object is
    // first activated below.
    EXPECT_TRUE(calls.empty());
    Frame();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "p.Update"), 1) << "only the active one updates";
    calls.clear();
    off->SetActive(true);
    EXPECT_EQ(calls, (std::vector<std::string>{"p.Awake", "p.OnEnable"}));
    q->SetEnabled(false);
    EXPECT_EQ(calls.back(), "p.OnDisable");
}

TEST_F(LifecycleTest, CreatedDuringUpdateStartsNextFrame) {
    auto* go = GameObject::Create("a");
    Probe* spawner = AddProbe(go, "s");
    bool spawned = false;
    spawner->onUpdate = [&](Probe* self) {
        // Without this flag the spawner would add another child on each frame, and the expected
        // sequence would not hold.
        if (spawned) return;
        spawned = true;
        AddProbe(self->gameObject(), "child");
    };
    Frame();
    calls.clear();
    Frame();
    // The child was created during the previous frame's Update, got its Awake then, and gets Start
    // at the head of this frame, before the older spawner updates.
    EXPECT_EQ(calls, (std::vector<std::string>{"child.Start", "s.Update", "child.Update", "s.LateUpdate",
                                               "child.LateUpdate"}));
}

TEST_F(LifecycleTest, DisabledDuringTheFrameSkipsItsUpdateAtOnce) {
    Probe* a = AddProbe(GameObject::Create("a"), "a", -1);
    Probe* b = AddProbe(GameObject::Create("b"), "b", 1);
    Frame();
    // Order -1 against 1 makes a update before b, so b is switched off before its own turn comes.
    a->onUpdate = [b](Probe*) { b->SetEnabled(false); };
    calls.clear();
    Frame();
    EXPECT_EQ(calls, (std::vector<std::string>{"a.Update", "b.OnDisable", "a.LateUpdate"}));
    a->onUpdate = [b](Probe*) { b->SetEnabled(true); };
    calls.clear();
    Frame();
    // Enabled again before its turn, b still updates in this frame. There is no second b.Start,
    // because it ran in the first frame.
    EXPECT_EQ(calls, (std::vector<std::string>{"a.Update", "b.OnEnable", "b.Update", "a.LateUpdate", "b.LateUpdate"}));
}

TEST_F(LifecycleTest, DestroyIsDeferredToEndOfFrameAndImmediateIsNot) {
    auto* go = GameObject::Create("a");
    Probe* a = AddProbe(go, "a");
    auto* go2 = GameObject::Create("b");
    Probe* b = AddProbe(go2, "b");
    Handle<Probe> hb(b);
    a->onUpdate = [&](Probe*) {
        Object::Destroy(go2);
        EXPECT_TRUE(hb) << "still alive until the end of the frame";
    };
    Frame();
    EXPECT_FALSE(hb);
    EXPECT_TRUE(hb.IsDestroyed());
    // Reaching through a handle to a destroyed object throws, so the mistake shows up instead of
    // reading freed memory.
    EXPECT_THROW(hb->id, DestroyedObjectError);
    // Destruction follows the other callbacks of the frame, so its two entries are the last in the
    // log.
    auto last = std::vector<std::string>(calls.end() - 2, calls.end());
    EXPECT_EQ(last, (std::vector<std::string>{"b.OnDisable", "b.OnDestroy"}));
    EXPECT_EQ(GameObject::Find("b"), nullptr);

    // The hook holds go2, which is gone by now, so it must not run again.
    a->onUpdate = nullptr;
    Handle<GameObject> ha(go);
    Object::DestroyImmediate(go);
    EXPECT_FALSE(ha);
    // Runs a frame after the immediate destruction, to show that the engine no longer tries to
    // update the removed probe.
    Frame();
}

TEST_F(LifecycleTest, DestroyingParentTakesChildrenAndDelayedDestroyWaits) {
    auto* parent = GameObject::Create("parent");
    auto* child = GameObject::Create("child");
    child->transform()->SetParent(parent->transform());
    Handle<GameObject> hc(child);
    Object::Destroy(parent, 0.5f);
    Frame(0.25);
    EXPECT_TRUE(hc);
    // Game time reaches 0.55, past the 0.5 delay. Both steps stay below the maximum step of a
    // third of a second, so neither is cut short.
    Frame(0.3);
    EXPECT_FALSE(hc);
}

TEST_F(LifecycleTest, ARealTimeDestroyIsDueWhileTheTimeScaleIsZero) {
    Time::SetTimeScale(0);
    Handle<GameObject> real(GameObject::Create("real")), game(GameObject::Create("game"));
    Object::DestroyRealtime(real.Get(), 0.5f);
    Object::Destroy(game.Get(), 0.5f);
    Frame(0.25);
    EXPECT_TRUE(real);
    // Real time has now reached 0.55 while game time is still 0, so one of the two equal delays
    // has run out.
    Frame(0.3);
    EXPECT_FALSE(real);
    EXPECT_TRUE(game) << "game time stands still";
}

TEST_F(LifecycleTest, ExceptionInOneCallbackIsLoggedAndFrameGoesOn) {
    GameObject::Create("t")->AddComponent<Thrower>();
    AddProbe(GameObject::Create("a"), "a", 5);
    calls.clear();
    Frame();
    EXPECT_TRUE(log.Contains(LogLevel::Error, "boom in update"));
    // The throw ends the Update of that one behaviour; the other probe still gets as far as
    // LateUpdate.
    EXPECT_NE(std::find(calls.begin(), calls.end(), "a.LateUpdate"), calls.end());
}

TEST_F(LifecycleTest, DeactivatingParentDisablesChildrenOnce) {
    auto* parent = GameObject::Create("parent");
    auto* child = GameObject::Create("child");
    child->transform()->SetParent(parent->transform());
    AddProbe(child, "c");
    calls.clear();
    parent->SetActive(false);
    EXPECT_EQ(calls, (std::vector<std::string>{"c.OnDisable"}));
    EXPECT_FALSE(child->activeInHierarchy());
    // activeSelf is the object's own switch and stays on; activeInHierarchy also depends on the
    // parents.
    EXPECT_TRUE(child->activeSelf());
    child->SetActive(false);
    calls.clear();
    parent->SetActive(true);
    EXPECT_TRUE(calls.empty()) << "a child switched off itself stays off";
}

TEST_F(LifecycleTest, QuitReachesEveryBehaviourThenHooks) {
    AddProbe(GameObject::Create("a"), "a");
    bool hook = false;
    eng->AddQuitHook([&] {
        // Checked inside the hook, so it proves that the behaviour heard of the quit before the
        // hook ran.
        EXPECT_EQ(calls.back(), "a.Quit");
        hook = true;
    });
    eng->Quit();
    EXPECT_TRUE(hook);
}

TEST_F(LifecycleTest, FindByNameAndPath) {
    auto* root = GameObject::Create("Root");
    auto* kid = GameObject::Create("Kid");
    kid->transform()->SetParent(root->transform());
    EXPECT_EQ(GameObject::Find("Kid"), kid);
    EXPECT_EQ(GameObject::Find("Root/Kid"), kid);
    // A path is read from parent to child, so the reversed one matches nothing.
    EXPECT_EQ(GameObject::Find("Kid/Root"), nullptr);
    root->SetActive(false);
    EXPECT_EQ(GameObject::Find("Kid"), nullptr) << "inactive objects are not found";
}

TEST_F(LifecycleTest, MessagesReachBehavioursByName) {
    struct Receiver : MonoBehaviour {
        std::string got;
        bool OnMessage(const std::string& m, const std::string& a) override {
            // Returning false means the message was not handled, and SendMessageTo passes that on
            // to its caller.
            if (m != "OnAnswer") return false;
            got = a;
            return true;
        }
    };
    auto* r = GameObject::Create("GooglePlayGame")->AddComponent<Receiver>();
    EXPECT_TRUE(Engine::SendMessageTo("GooglePlayGame", "OnAnswer", "{\"ok\":1}"));
    EXPECT_EQ(r->got, "{\"ok\":1}");
    EXPECT_FALSE(Engine::SendMessageTo("GooglePlayGame", "Other", ""));
    EXPECT_FALSE(Engine::SendMessageTo("Nobody", "OnAnswer", ""));
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "Nobody"));
}

TEST_F(LifecycleTest, PostedMessagesArriveInOrderAtTheNextFrame) {
    struct Receiver : MonoBehaviour {
        std::vector<std::string> got;
        bool OnMessage(const std::string& m, const std::string& a) override {
            got.push_back(m + ":" + a);
            // Posted while messages are being delivered: waits for the frame after.
            if (a == "first") Engine::PostMessage("Store", "Again", "later");
            return true;
        }
    };
    auto* r = GameObject::Create("Store")->AddComponent<Receiver>();
    Engine::PostMessage("Store", "PurchaseEnd", "first");
    // Posting is allowed from another thread. The join finishes it before the next post or frame,
    // which makes the expected order certain.
    std::thread([] { Engine::PostMessage("Store", "ConsumeEnd", "second"); }).join();
    EXPECT_TRUE(r->got.empty()) << "never inside the poster's call";
    Frame();
    EXPECT_EQ(r->got, (std::vector<std::string>{"PurchaseEnd:first", "ConsumeEnd:second"}));
    Frame();
    // The message posted during delivery arrives one frame later, so a handler that keeps posting
    // can't hold up a frame forever.
    EXPECT_EQ(r->got.back(), "Again:later");
    Engine::PostMessage("Nobody", "PurchaseEnd", "x");
    Frame();
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "Nobody"));
}

}  // namespace
