#include <gtest/gtest.h>

#include "engine/Collider.h"
#include "engine/GameObject.h"
#include "engine/Physics.h"
#include "engine/Transform.h"
#include "support/EngineFixture.h"

using namespace engine;

namespace {

void ExpectNear(const Vector3& a, const Vector3& b, const std::string& what) {
    EXPECT_NEAR(a.x, b.x, 1e-4) << what;
    EXPECT_NEAR(a.y, b.y, 1e-4) << what;
    EXPECT_NEAR(a.z, b.z, 1e-4) << what;
}

class PhysicsTest : public testsupport::EngineTest {
protected:
    BoxCollider* Box(const char* name, const Vector3& pos, Transform* parent = nullptr) {
        auto* go = GameObject::Create(name);
        if (parent) go->transform()->SetParent(parent, false);
        go->transform()->SetLocalPosition(pos);
        return go->AddComponent<BoxCollider>();
    }
    const Ray forward = Ray(Vector3::zero, Vector3::forward);
};

TEST_F(PhysicsTest, NearestOfTwoBoxesWhateverTheirOrder) {
    BoxCollider* far = Box("far", Vector3(0, 0, 10));
    BoxCollider* near = Box("near", Vector3(0, 0, 5));
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(forward, hit));
    EXPECT_EQ(hit.collider(), near);
    EXPECT_EQ(hit.transform(), near->transform());
    EXPECT_FLOAT_EQ(hit.distance, 4.5f);
    ExpectNear(hit.point, Vector3(0, 0, 4.5f), "point");
    ExpectNear(hit.normal, Vector3(0, 0, -1), "normal");
    auto all = Physics::RaycastAll(forward);
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].collider(), near);
    EXPECT_EQ(all[1].collider(), far);
    // A hit kept past its collider's end reads as none.
    Object::DestroyImmediate(near->gameObject());
    EXPECT_EQ(hit.collider(), nullptr);
    EXPECT_EQ(hit.gameObject(), nullptr);
    ASSERT_TRUE(Physics::Raycast(forward, hit));
    EXPECT_EQ(hit.collider(), far);
}

TEST_F(PhysicsTest, MissesAndDistanceLimits) {
    Box("box", Vector3(0, 0, 5));
    RaycastHit hit;
    struct Case {
        const char* what;
        Ray ray;
        float maxDistance;
        bool hits;
    } cases[] = {
        {"backwards", Ray(Vector3::zero, Vector3::back), Mathf::Infinity, false},
        {"beside", Ray(Vector3(0.6f, 0, 0), Vector3::forward), Mathf::Infinity, false},
        {"short of it", forward, 4.4f, false},
        {"just reaching it", forward, 4.5f, true},
        {"negative distance", forward, -1, false},
        {"NaN distance", forward, std::nanf(""), false},
        {"zero direction", Ray(Vector3::zero, Vector3::zero), Mathf::Infinity, false},
        {"NaN origin", Ray(Vector3(std::nanf(""), 0, 0), Vector3::forward), Mathf::Infinity, false},
        {"grazing an edge", Ray(Vector3(0.5f, 0, 0), Vector3::forward), Mathf::Infinity, true},
        // A ray from inside a box does not hit that box: a click-through cast from within the
        // clicked object's own collider finds what lies behind.
        {"from inside", Ray(Vector3(0, 0, 5), Vector3::forward), Mathf::Infinity, false},
    };
    for (const auto& c : cases) EXPECT_EQ(Physics::Raycast(c.ray, hit, c.maxDistance), c.hits) << c.what;
}

TEST_F(PhysicsTest, BoxesUnderRotatedAndScaledParents) {
    // Turned 90 degrees about y, the parent's x axis (scaled by 2) lies along world -z.
    auto* parent = GameObject::Create("parent")->transform();
    parent->SetPosition(Vector3(0, 0, 10));
    parent->SetRotation(Quaternion::Euler(0, 90, 0));
    parent->SetLocalScale(Vector3(2, 1, 1));
    BoxCollider* box = Box("child", Vector3(1, 0, 0), parent);  // at world (0, 0, 8), 2 deep
    box->size = Vector3(1, 1, 0.5f);
    ExpectNear(box->bounds().center, Vector3(0, 0, 8), "bounds centre");
    ExpectNear(box->bounds().size(), Vector3(0.5f, 1, 2), "bounds size");
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(forward, hit));
    EXPECT_NEAR(hit.distance, 7.0f, 1e-4);
    ExpectNear(hit.normal, Vector3(0, 0, -1), "normal through the turn");
    // From the side the box is a quarter unit thick (local z, unscaled) around x = 0.
    ASSERT_TRUE(Physics::Raycast(Ray(Vector3(-5, 0, 8), Vector3::right), hit));
    EXPECT_NEAR(hit.distance, 4.75f, 1e-4);
    ExpectNear(hit.normal, Vector3(-1, 0, 0), "side normal");
    // A centre offset moves the box in its own (scaled, turned) space.
    box->center = Vector3(0.5f, 0, 0);  // one world unit towards -z
    ASSERT_TRUE(Physics::Raycast(forward, hit));
    EXPECT_NEAR(hit.distance, 6.0f, 1e-4);
    // A box scaled flat has no inside: nothing to hit, nothing undefined.
    parent->SetLocalScale(Vector3(0, 1, 1));
    EXPECT_FALSE(Physics::Raycast(forward, hit));
}

TEST_F(PhysicsTest, LayerMasksAndSkippedColliders) {
    BoxCollider* a = Box("a", Vector3(0, 0, 3));
    BoxCollider* b = Box("b", Vector3(0, 0, 6));
    BoxCollider* c = Box("c", Vector3(0, 0, 9));
    a->gameObject()->layer = 8;
    b->gameObject()->layer = 2;  // the layer ray casts ignore unless asked
    RaycastHit hit;
    auto first = [&](int mask) { return Physics::Raycast(forward, hit, Mathf::Infinity, mask) ? hit.collider() : nullptr; };
    EXPECT_EQ(first(Physics::DefaultRaycastLayers), a);
    EXPECT_EQ(first(1 << 8), a);
    EXPECT_EQ(first(~(1 << 8)), b);
    EXPECT_EQ(first(1 << 0), c);
    EXPECT_EQ(first(0), nullptr);
    a->gameObject()->layer = 0;
    a->enabled = false;
    EXPECT_EQ(first(Physics::DefaultRaycastLayers), c);
    a->enabled = true;
    a->gameObject()->SetActive(false);
    EXPECT_EQ(first(Physics::DefaultRaycastLayers), c);
    a->gameObject()->SetActive(true);
    a->isTrigger = true;  // triggers are found, as the engine's default queries do
    EXPECT_EQ(first(Physics::DefaultRaycastLayers), a);
    // Inactive through a parent.
    auto* parent = GameObject::Create("parent");
    a->transform()->SetParent(parent->transform());
    parent->SetActive(false);
    EXPECT_EQ(first(Physics::DefaultRaycastLayers), c);
}

}  // namespace
