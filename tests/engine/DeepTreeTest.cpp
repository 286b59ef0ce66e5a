/*
 * Runs a parent-child chain of 30000 objects through the engine's tree operations, so that one
 * native stack frame per level would overflow. Chain builds the JSON iteratively, and Bottom and
 * DepthOf walk it with loops for the same reason. The first test goes from JSON to a template, an
 * instance and back to JSON, then reparents and destroys the instance. The second brings the same
 * chain in as a scene and replaces it with an empty one.
 */
#include <gtest/gtest.h>

#include <optional>

#include "engine/ComponentRegistry.h"
#include "engine/GameObject.h"
#include "engine/SceneManager.h"
#include "engine/Templates.h"
#include "engine/Transform.h"
#include "support/EngineFixture.h"

using namespace engine;

namespace {

// Deeper than a native stack holds one frame per level for, in any build.
constexpr int kDepth = 30000;

struct Leaf : MonoBehaviour {
    int awakes = 0;
    void Awake() override { ++awakes; }
    // V is a template parameter, so the word template is needed before Base for the angle bracket
    // to parse as a template argument list.
    template <class V> static void Describe(V& v) { v.template Base<MonoBehaviour>(); }
};

// A chain of kDepth objects, each one unit above its parent, with a Leaf at the bottom. Built
// from the bottom up by moving, so that the test itself never recurses.
nlohmann::json Chain() {
    nlohmann::json node = {{"name", "L" + std::to_string(kDepth - 1)},
                           {"position", {0, 1, 0}},
                           {"components", nlohmann::json::array({{{"type", "Leaf"}}})}};
    // The bottom node, L29999, already exists, so the loop starts at 29998 and ends by wrapping
    // everything in L0.
    for (int i = kDepth - 2; i >= 0; --i) {
        nlohmann::json up = {{"name", "L" + std::to_string(i)}, {"position", {0, 1, 0}}};
        up["children"] = nlohmann::json::array();
        // A copy here would duplicate the whole subtree at each level, and would recurse through
        // it.
        up["children"].push_back(std::move(node));
        node = std::move(up);
    }
    return node;
}

Transform* Bottom(GameObject* root) {
    Transform* t = root->transform();
    while (t->childCount() > 0) t = t->GetChild(0);
    return t;
}

// Counts levels along the first child of each node; a node with a missing or empty children array
// still counts, so a lone object gives 1.
int DepthOf(const nlohmann::json& j) {
    int depth = 0;
    for (const nlohmann::json* n = &j; n; ++depth) {
        auto it = n->find("children");
        n = it != n->end() && !it->empty() ? &(*it)[0] : nullptr;
    }
    return depth;
}

class DeepTreeTest : public testsupport::EngineTest {
protected:
    // The JSON names its component "Leaf", so the type has to be registered before a test builds
    // the chain.
    DeepTreeTest() { ComponentRegistry::Register<Leaf>(); }
};

TEST_F(DeepTreeTest, ADeepTreeIsBuiltCopiedWrittenAndWalkedWithoutRunningOutOfStack) {
    std::string error;
    GameObject* t = Templates::FromJson(Chain(), "deep", &error);
    ASSERT_NE(t, nullptr) << error;

    GameObject* copy = Templates::Instantiate(t);
    Transform* bottom = Bottom(copy);
    EXPECT_EQ(bottom->gameObject()->GetName(), "L" + std::to_string(kDepth - 1));
    // Each of the 30000 objects adds a local y of 1, so the bottom one sits at 30000.
    EXPECT_NEAR(bottom->position().y, kDepth, 1e-2);
    auto* leaf = copy->GetComponentInChildren<Leaf>();
    ASSERT_NE(leaf, nullptr);
    EXPECT_EQ(leaf->gameObject(), bottom->gameObject());
    EXPECT_EQ(leaf->awakes, 1);
    EXPECT_EQ(copy->GetComponentsInChildren<Leaf>().size(), 1u);

    nlohmann::json back = Templates::ToJson(copy);
    EXPECT_EQ(DepthOf(back), kDepth);

    // Moving the bottom object up keeps its place in the world.
    bottom->SetParent(copy->transform(), true);
    EXPECT_NEAR(bottom->position().y, kDepth, 1e-2);
    // The new parent is the root at y = 1, so keeping the world height of 30000 takes a local y of
    // 29999.
    EXPECT_NEAR(bottom->localPosition().y, kDepth - 1, 1e-2);
    EXPECT_TRUE(bottom->gameObject()->activeInHierarchy());

    // The handle is taken while the leaf lives; after the frame the raw pointer dangles and can't
    // be tested.
    Handle<Leaf> gone(leaf);
    Object::Destroy(copy);
    Frame();
    EXPECT_FALSE(gone) << "the whole tree goes";
}

TEST_F(DeepTreeTest, ADeepSceneLoadsAndUnloads) {
    // Shared ownership keeps the lambda copyable, as std::function requires, and lets its const
    // call operator still move the JSON out.
    auto chain = std::make_shared<nlohmann::json>(Chain());
    SceneManager::AddSceneSource([chain](const std::string& n) -> std::optional<nlohmann::json> {
        if (n != "Deep") return std::nullopt;
        nlohmann::json scene = {{"objects", nlohmann::json::array()}};
        // The move empties the chain, so this source can serve "Deep" once.
        scene["objects"].push_back(std::move(*chain));
        return scene;
    });
    SceneManager::LoadSceneNow("Deep");
    GameObject* root = GameObject::Find("L0");
    ASSERT_NE(root, nullptr);
    EXPECT_NEAR(Bottom(root)->position().y, kDepth, 1e-2);
    Handle<GameObject> keep(root);
    dir.Write("app/Scenes/Empty.json", R"({"objects": []})");
    SceneManager::LoadSceneNow("Empty");
    EXPECT_FALSE(keep);
}

}  // namespace
