/*
 * Checks that object trees written as JSON become templates, live copies and scenes, and that bad
 * input is turned down with a usable reason. A Marker component with fields of many kinds is
 * registered by name; JSON then goes through Templates::FromJson into a dormant tree, and
 * Templates::Instantiate makes running copies of that tree. Later tests write files into the
 * fixture's directory and reach them by path or name through Resources and SceneManager. Queued
 * work, such as LoadScene, takes effect during Frame(), so the same check can give different
 * answers before and after that call.
 */
#include <gtest/gtest.h>

#include "engine/AsyncOperation.h"
#include "engine/ComponentRegistry.h"
#include "engine/GameObject.h"
#include "engine/Resources.h"
#include "engine/SceneManager.h"
#include "engine/Templates.h"
#include "engine/Transform.h"
#include "support/EngineFixture.h"

using namespace engine;

namespace {

// The values run from 0 to 2 without a gap, so the 99 and -1 used in the range test match no
// enumerator.
enum class Mode { Dev = 0, Alpha = 1, Dis = 2 };

// The defaults differ from the values Root gets in kTree, such as count 1 against 7 and label
// "none" against "root", so a field that was not read shows up as its default.
struct Marker : MonoBehaviour {
    int count = 1;
    float speed = 2.5f;
    std::string label = "none";
    Vector3 offset;
    Color tint = Color(1, 1, 1, 1);
    Mode mode = Mode::Dev;
    std::vector<int> list;
    uint8_t small = 0;
    // A handle tests false once its object is destroyed, and IsDestroyed() then returns true; a
    // raw pointer could tell neither.
    Handle<GameObject> target;
    Handle<Marker> buddy;
    int awakeCount = 0;
    bool sawTargetInAwake = false;

    // Notes whether target was already set at this moment. Looking only after Instantiate returns
    // could not tell a reference filled in before Awake from one filled in after it.
    void Awake() override {
        ++awakeCount;
        sawTargetInAwake = bool(target);
    }

    // Ties each JSON key to a member for whatever visitor is passed in, so the strings must match
    // the keys under "fields" in the test data. awakeCount and sawTargetInAwake are not described,
    // because they record a run and are not data.
    template <class V> static void Describe(V& v) {
        // V is a dependent type, so without the template keyword the < after Base would be parsed
        // as less-than.
        v.template Base<MonoBehaviour>();
        v.Field("count", &Marker::count);
        v.Field("speed", &Marker::speed);
        v.Field("label", &Marker::label);
        v.Field("offset", &Marker::offset);
        v.Field("tint", &Marker::tint);
        v.Field("mode", &Marker::mode);
        v.Field("list", &Marker::list);
        v.Field("small", &Marker::small);
        v.Field("target", &Marker::target);
        v.Field("buddy", &Marker::buddy);
    }
};

// The buddy references form a loop, Root to Child and Child back to Root, so no order of building
// the objects lets each reference be resolved as its owner is built. Child's Marker is disabled
// and Grand is inactive so that the copy test can check both flags.
const char* kTree = R"({
  "name": "Root", "position": [1, 2, 3], "rotation": [0, 90, 0],
  "components": [{"type": "Marker", "fields": {
      "count": 7, "speed": 0.5, "label": "root", "offset": [1, 0, -1], "tint": "#FF000080",
      "mode": 2, "list": [1, 2, 3], "target": "Child/Grand", "buddy": {"ref": "Child"}}}],
  "children": [
    {"name": "Child", "position": [0, 0, 1],
     "components": [{"type": "Marker", "enabled": false, "fields": {"label": "child", "buddy": ""}}],
     "children": [{"name": "Grand", "active": false}]}
  ]
})";

class TemplateSceneTest : public testsupport::EngineTest {
protected:
    // gtest builds a new fixture object for each test, so the registration runs before every test
    // body. The JSON refers to the component by its type name, which has to be known by then.
    TemplateSceneTest() { ComponentRegistry::Register<Marker>(); }
};

TEST_F(TemplateSceneTest, TemplateReadsFieldsAndReferencesWithoutRunning) {
    std::string error;
    GameObject* t = Templates::FromJson(nlohmann::json::parse(kTree), "tree", &error);
    ASSERT_NE(t, nullptr) << error;
    auto* m = t->GetComponent<Marker>();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->awakeCount, 0) << "templates never run";
    EXPECT_EQ(m->count, 7);
    EXPECT_EQ(m->label, "root");
    EXPECT_EQ(m->mode, Mode::Dis);
    EXPECT_EQ(m->list, (std::vector<int>{1, 2, 3}));
    // The last two hex digits of "#FF000080" are the alpha: 0x80 is 128, so the expected value is
    // 128 / 255, about 0.502.
    EXPECT_NEAR(m->tint.a, 128 / 255.0f, 1e-6);
    ASSERT_NE(m->target, nullptr);
    EXPECT_EQ(m->target->GetName(), "Grand");
    ASSERT_NE(m->buddy, nullptr);
    EXPECT_EQ(m->buddy->label, "child");
    EXPECT_EQ(m->buddy->buddy, m) << "an empty path is the root";
    EXPECT_EQ(GameObject::Find("Root"), nullptr) << "a template is not in the scene";
    // Stepping a frame also catches an Awake that would merely have been put off.
    Frame();
    EXPECT_EQ(m->awakeCount, 0);
}

// Makes two copies of one template, so that a change to the first can be checked against both the
// template and the second.
TEST_F(TemplateSceneTest, InstantiateCopiesDeeplyAndRemapsReferences) {
    std::string error;
    GameObject* t = Templates::FromJson(nlohmann::json::parse(kTree), "tree", &error);
    ASSERT_NE(t, nullptr) << error;
    GameObject* a = Templates::Instantiate(t);
    GameObject* b = Templates::Instantiate(t);
    EXPECT_EQ(a->GetName(), "Root(Clone)");
    auto* ma = a->GetComponent<Marker>();
    EXPECT_EQ(ma->awakeCount, 1);
    EXPECT_TRUE(ma->sawTargetInAwake) << "references are set before Awake";
    // The expected object is looked up from the copy's own transform. A handle copied without
    // remapping would still point at the template's Grand and fail here.
    EXPECT_EQ(ma->target, a->transform()->Find("Child/Grand")->gameObject());
    EXPECT_EQ(ma->buddy, a->transform()->Find("Child")->gameObject()->GetComponent<Marker>());
    EXPECT_FALSE(ma->buddy->GetEnabled());
    EXPECT_FALSE(ma->target->activeSelf());
    ma->count = 99;
    ma->list.push_back(4);
    EXPECT_EQ(t->GetComponent<Marker>()->count, 7) << "the template stays unchanged";
    EXPECT_EQ(b->GetComponent<Marker>()->list.size(), 3u);
    EXPECT_NEAR(a->transform()->position().x, 1, 1e-5);
    // Child's local (0, 0, 1) turns into (1, 0, 0), and adding Root's (1, 2, 3) gives (2, 2, 3).
    Vector3 child = a->transform()->Find("Child")->position();  // forward turned to the right by 90 degrees about y
    EXPECT_NEAR(child.x, 2, 1e-4);
    EXPECT_NEAR(child.z, 3, 1e-4);

    // A destroyed target reads as none, in the copy and wherever else it was held.
    Object::Destroy(ma->target.Get());
    Frame();
    EXPECT_FALSE(ma->target);
    EXPECT_TRUE(ma->target.IsDestroyed());
    EXPECT_TRUE(b->GetComponent<Marker>()->target) << "the other copy's target is its own";
}

// Every input is well-formed JSON, so the refusal has to come from FromJson and not from the
// parser. Only a fragment of the message is compared, which leaves the rest of its wording free.
TEST_F(TemplateSceneTest, MalformedTemplatesFailWithTheirReason) {
    struct Case {
        const char* json;
        const char* fragment;
    } cases[] = {
        {R"([1, 2])", "object expected"},
        {R"({"name": "x", "components": [{"type": "Nope"}]})", "unknown component type 'Nope'"},
        {R"({"name": "x", "components": [{"type": "Marker", "fields": {"count": "seven"}}]})", "count"},
        {R"({"name": "x", "components": [{"type": "Marker", "fields": {"offset": [1]}}]})", "offset"},
        {R"({"name": "x", "children": 3})", "children"},
    };
    for (auto& c : cases) {
        // Declared inside the loop so that a message left by an earlier case cannot satisfy this
        // one.
        std::string error;
        EXPECT_EQ(Templates::FromJson(nlohmann::json::parse(c.json), "bad", &error), nullptr) << c.json;
        EXPECT_NE(error.find(c.fragment), std::string::npos) << error;
    }
}

// Each value has a form the field could take but lies outside what it can hold: 3000000000 is
// above the int limit of 2147483647, 256 is above the uint8_t limit of 255, and 1e300 is a finite
// double far beyond the float limit of about 3.4e38.
TEST_F(TemplateSceneTest, NumbersOutsideAFieldsRangeAreRefusedWithTheFieldName) {
    struct Case {
        const char* fields;
        const char* key;
    } cases[] = {
        {R"({"count": 1e300})", "count"},
        {R"({"count": -1e300})", "count"},
        {R"({"count": 3000000000})", "count"},
        {R"({"count": -3000000000})", "count"},
        {R"({"small": 256})", "small"},
        {R"({"small": -1})", "small"},
        {R"({"speed": 1e300})", "speed"},
        {R"({"mode": 99})", "mode"},
        {R"({"mode": -1})", "mode"},
        {R"({"mode": "Beta"})", "mode"},
        {R"({"offset": [0, 1e300, 0]})", "offset"},
        {R"({"tint": [1, 1, 1e300, 1]})", "tint"},
        {R"({"list": [1, 2, 1e300]})", "list"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.fields);
        auto j = nlohmann::json::parse(R"({"name": "x", "components": [{"type": "Marker"}]})");
        // Only the fields differ between cases, so they are set into a fixed object with one
        // Marker.
        j["components"][0]["fields"] = nlohmann::json::parse(c.fields);
        std::string error;
        EXPECT_EQ(Templates::FromJson(j, "ranges", &error), nullptr);
        EXPECT_NE(error.find(c.key), std::string::npos) << error;
        EXPECT_NE(error.find("Marker"), std::string::npos) << error;
    }
    // The edges themselves, whole numbers written as decimals and enum values by name are fine.
    auto j = nlohmann::json::parse(R"({"name": "x", "components": [{"type": "Marker", "fields":
        {"count": -2147483648, "small": 255, "speed": -3.4e38, "mode": "Alpha", "list": [2147483647, 4.0]}}]})");
    std::string error;
    GameObject* t = Templates::FromJson(j, "edges", &error);
    ASSERT_NE(t, nullptr) << error;
    auto* m = t->GetComponent<Marker>();
    // Written as a subtraction because 2147483648 does not fit in an int, and the minus sign would
    // be applied only after the literal had been given a wider type.
    EXPECT_EQ(m->count, -2147483647 - 1);
    EXPECT_EQ(m->small, 255);
    EXPECT_EQ(m->mode, Mode::Alpha);
    EXPECT_EQ(m->list, (std::vector<int>{2147483647, 4}));
    // Properties of the object itself are checked for type and range too, not only component
    // fields.
    for (const char* object : {R"({"name": "x", "layer": 1e300})", R"({"name": "x", "layer": "top"})",
                               R"({"name": 5})", R"({"name": "x", "active": "yes"})"}) {
        EXPECT_EQ(Templates::FromJson(nlohmann::json::parse(object), "objects", &error), nullptr) << object;
    }
}

TEST_F(TemplateSceneTest, ResourcesLoadTemplatesAndTextByPathAndMissingIsNone) {
    // The files carry extensions on disk, but the loads below name them without one.
    dir.Write("app/Resources/Build/settings.prefab", kTree);
    dir.Write("app/Resources/Text/en.txt", "h1\r\nh2\r\n");
    GameObject* t = Resources::LoadTemplate("Build/settings");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(Resources::LoadTemplate("Build/settings"), t) << "loaded once";
    auto text = Resources::LoadText("Text/en");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text(), "h1\r\nh2\r\n");
    EXPECT_EQ(Resources::LoadText("Text/missing"), nullptr);
    EXPECT_EQ(Resources::LoadTemplate("Nope/none"), nullptr);
    EXPECT_EQ(Resources::LoadText("../app/Resources/Text/en"), nullptr) << "paths stay inside Resources";
}

TEST_F(TemplateSceneTest, SceneLoadKeepsSurvivorsAndReportsUnload) {
    dir.Write("app/Scenes/First.json", R"({"objects": [{"name": "A"}, {"name": "B"}]})");
    dir.Write("app/Scenes/Second.json", R"({"objects": [{"name": "C"}]})");
    SceneManager::LoadSceneNow("First");
    EXPECT_EQ(SceneManager::GetActiveScene()->name(), "First");
    GameObject* keep = GameObject::Create("Keeper");
    Object::DontDestroyOnLoad(keep);
    // Held by handle because the scene switch destroys A, and the test still has to ask about it
    // afterwards.
    Handle<GameObject> a(GameObject::Find("A"));
    ASSERT_TRUE(a);
    std::vector<std::string> unloaded;
    // The callback appends to a local by reference and runs during a later Frame(), so the list is
    // read only after that frame.
    SceneManager::AddSceneUnloaded([&](const std::string& n) { unloaded.push_back(n); });

    SceneManager::LoadScene("Second");
    EXPECT_TRUE(a) << "the switch waits for the end of the frame";
    Frame();
    EXPECT_FALSE(a);
    EXPECT_NE(GameObject::Find("C"), nullptr);
    EXPECT_EQ(GameObject::Find("Keeper"), keep);
    EXPECT_EQ(unloaded, (std::vector<std::string>{"First"}));

    // The returned operation tracks the queued switch: isDone() is false until the frame that
    // carries it out.
    auto op = SceneManager::LoadSceneAsync("First");
    ASSERT_NE(op, nullptr);
    EXPECT_FALSE(op->isDone());
    Frame();
    EXPECT_TRUE(op->isDone());
    EXPECT_NE(GameObject::Find("A"), nullptr);
    EXPECT_EQ(GameObject::Find("C"), nullptr);
}

TEST_F(TemplateSceneTest, MissingOrMalformedSceneIsAnErrorNotACrash) {
    // nlohmann's parse_error does not derive from std::runtime_error, so the "Bad" check passes
    // only if the loader turns the parse failure into one.
    dir.Write("app/Scenes/Bad.json", "{not json");
    EXPECT_THROW(SceneManager::LoadSceneNow("Missing"), std::runtime_error);
    EXPECT_THROW(SceneManager::LoadSceneNow("Bad"), std::runtime_error);
    // A queued load fails inside Frame(), where the code that asked for it can no longer catch
    // anything, so the failure is looked for in the log.
    SceneManager::LoadScene("Missing");
    Frame();
    EXPECT_TRUE(log.Contains(LogLevel::Error, "Missing"));
}

TEST_F(TemplateSceneTest, SceneSourcesProvideScenesFromElsewhere) {
    // A source answers std::nullopt for names it does not provide. No scene file is written here,
    // so level_1 can come only from this function.
    SceneManager::AddSceneSource([](const std::string& n) -> std::optional<nlohmann::json> {
        if (n != "level_1") return std::nullopt;
        return nlohmann::json::parse(R"({"objects": [{"name": "FromBundle"}]})");
    });
    SceneManager::LoadSceneNow("level_1");
    EXPECT_NE(GameObject::Find("FromBundle"), nullptr);
}

}  // namespace
