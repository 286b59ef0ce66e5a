/*
 * Checks the transform hierarchy: converting between local and world space, changing parents with
 * the world or the local placement kept, and turning towards a point. Each test builds a small
 * chain of objects with Make, sets values in one space and compares the results in the other,
 * within a small tolerance. A counting component shows which changes of parent alter whether an
 * object is active.
 */
#include <gtest/gtest.h>

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Transform.h"
#include "support/EngineFixture.h"

using namespace engine;

namespace {

// A failure inside this helper is reported at the helper's own lines, so what is needed to tell
// which check failed.
void ExpectNear(const Vector3& a, const Vector3& b, const char* what) {
    EXPECT_NEAR(a.x, b.x, 1e-4) << what;
    EXPECT_NEAR(a.y, b.y, 1e-4) << what;
    EXPECT_NEAR(a.z, b.z, 1e-4) << what;
}

class TransformTest : public testsupport::EngineTest {
protected:
    // Attaches with the local placement kept, so the new object moves into the parent's frame
    // instead of staying where it was in the world.
    Transform* Make(const char* name, Transform* parent = nullptr) {
        auto* t = GameObject::Create(name)->transform();
        if (parent) t->SetParent(parent, false);
        return t;
    }
};

TEST_F(TransformTest, WorldAndLocalUnderRotatedAndNegativelyScaledParents) {
    Transform* p = Make("p");
    p->SetLocalPosition(Vector3(10, 0, 0));
    p->SetLocalRotation(Quaternion::Euler(0, 90, 0));
    p->SetLocalScale(Vector3(-2, 1, 1));
    Transform* c = Make("c", p);
    // Worked through: (1, 0, 1) scales to (-2, 0, 1), turns to (1, 0, 2), and the parent's
    // position brings it to (11, 0, 2).
    c->SetLocalPosition(Vector3(1, 0, 1));
    // Scale first (x -> -2), then the 90 degree turn about y maps (x, z) to (z, -x).
    ExpectNear(c->position(), Vector3(11, 0, 2), "child world position");
    c->SetPosition(Vector3(0, 5, 0));
    ExpectNear(c->position(), Vector3(0, 5, 0), "set world position round trip");
    ExpectNear(p->InverseTransformPoint(c->position()), c->localPosition(), "inverse point matches local");
    // A matrix times its inverse is the identity, whose symmetry means the check below holds for
    // row-major and column-major storage alike.
    Matrix4x4 m = c->localToWorldMatrix() * c->worldToLocalMatrix();
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) EXPECT_NEAR(m[i + 4 * j], i == j ? 1.0f : 0.0f, 1e-4);
}

TEST_F(TransformTest, SetParentKeepsWorldOrLocalPlacement) {
    Transform* p = Make("p");
    p->SetPosition(Vector3(0, 0, 5));
    p->SetRotation(Quaternion::Euler(0, 0, 90));
    Transform* c = Make("c");
    c->SetPosition(Vector3(1, 2, 3));
    c->SetParent(p, true);
    ExpectNear(c->position(), Vector3(1, 2, 3), "world kept");
    ExpectNear(c->forward(), Vector3(0, 0, 1), "world rotation kept");
    // Detaching with the local values kept changes the world placement, so the saved local
    // position is what the next attach has to preserve.
    c->SetParent(nullptr, false);
    Vector3 local = c->localPosition();
    c->SetParent(p, false);
    ExpectNear(c->localPosition(), local, "local kept");
    EXPECT_EQ(p->childCount(), 1);
    EXPECT_EQ(p->Find("c"), c);
    c->SetParent(c);  // a cycle is refused
    EXPECT_EQ(c->parent(), p);
}

// Counts the activity callbacks, so a change of parent that reports too often is caught as well as
// one that reports nothing.
struct Switch : MonoBehaviour {
    int enables = 0, disables = 0;
    void OnEnable() override { ++enables; }
    void OnDisable() override { ++disables; }
};

TEST_F(TransformTest, SetParentKeepsWorldScaleRefusesCyclesAndReportsActivity) {
    Transform* p = Make("p");
    p->SetLocalScale(Vector3(2, 2, 2));
    p->SetRotation(Quaternion::Euler(0, 0, 90));
    Transform* q = Make("q", p);
    q->SetLocalScale(Vector3(0.25f, 0.25f, 0.25f));
    q->SetLocalPosition(Vector3(1, 1, 0));
    Transform* c = Make("c");
    c->SetLocalScale(Vector3(4, 4, 4));
    c->SetPosition(Vector3(3, -2, 1));
    // The chain above c scales by 2 * 0.25 = 0.5, so keeping a world scale of 4 takes a local
    // scale of 8.
    c->SetParent(q, true);
    ExpectNear(c->position(), Vector3(3, -2, 1), "world position kept under a scaled, turned chain");
    ExpectNear(c->lossyScale(), Vector3(4, 4, 4), "world scale kept");
    p->SetParent(c, true);  // p is above c: refused
    EXPECT_EQ(p->parent(), nullptr);
    EXPECT_EQ(c->parent(), q);

    auto* sw = c->gameObject()->AddComponent<Switch>();
    EXPECT_EQ(sw->enables, 1);
    Transform* off = Make("off");
    off->gameObject()->SetActive(false);
    c->SetParent(off, false);
    EXPECT_EQ(sw->disables, 1) << "moved under an inactive object";
    EXPECT_FALSE(c->gameObject()->activeInHierarchy());
    c->SetParent(q, false);
    EXPECT_EQ(sw->enables, 2) << "and back";
    // Both q and p are active, so the total stays at two enables plus one disable.
    c->SetParent(p, false);
    EXPECT_EQ(sw->enables + sw->disables, 3) << "active to active reports nothing";
}

TEST_F(TransformTest, DirectionsAndLookAt) {
    Transform* t = Make("t");
    t->SetRotation(Quaternion::Euler(0, 90, 0));
    ExpectNear(t->forward(), Vector3(1, 0, 0), "forward after +90 about y");
    ExpectNear(t->right(), Vector3(0, 0, -1), "right after +90 about y");
    t->SetPosition(Vector3(1, 1, 1));
    // From (1, 1, 1) to (1, 1, -4) the offset is (0, 0, -5), which normalizes to (0, 0, -1).
    t->LookAt(Vector3(1, 1, -4));
    ExpectNear(t->forward(), Vector3(0, 0, -1), "looks at the target");
    ExpectNear(t->up(), Vector3(0, 1, 0), "keeps world up");
    Transform* p = Make("p");
    p->SetRotation(Quaternion::Euler(30, 40, 50));
    Transform* c = Make("c", p);
    c->SetPosition(Vector3(3, 0, 0));
    // The target is almost straight up. The 0.001 in z keeps the direction from being exactly
    // parallel to world up, where the cross product of the two would be zero and leave the roll
    // undefined.
    c->LookAt(Vector3(3, 10, 0.001f));
    ExpectNear(c->forward(), Vector3(0, 1, 0.0001f).normalized(), "LookAt works in world space under a parent");
}

}  // namespace
