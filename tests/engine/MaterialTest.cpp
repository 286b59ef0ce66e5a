/*
 * Checks material values, how renderers share or own materials, and the bounds and type names of
 * renderers. Copying a Material duplicates its values but shares its textures. A renderer starts
 * with the shared material it was given, and its first material() call swaps in a private copy, so
 * the order of SetSharedMaterial and material() decides which object gets changed. The last two
 * tests cover sprite bounds and adding built-in components by name.
 */
#include <gtest/gtest.h>

#include "engine/BuiltinTypes.h"
#include "engine/ComponentRegistry.h"
#include "engine/GameObject.h"
#include "engine/Material.h"
#include "engine/Renderer.h"
#include "engine/SpriteRenderer.h"
#include "engine/Transform.h"
#include "support/EngineFixture.h"

using namespace engine;

namespace {

class MaterialTest : public testsupport::EngineTest {};

TEST_F(MaterialTest, PropertiesCopyAndUnsetValues) {
    auto tex = std::make_shared<Texture2D>(2, 2);
    Material m("Unlit/Foo");
    m.SetName("foo");
    m.SetFloat("_Shiness", 0.15f);
    m.SetColor("_Color", Color::red);
    m.SetVector("_ClipRange", Vector4(1, 2, 3, 4));
    m.SetTexture("_MainTex", tex);
    m.SetTextureOffset("_MainTex", Vector2(0.5f, 0));
    m.renderQueue = 2850;
    Material copy(m);
    // Changing the source after the copy shows that the copy keeps its own 0.15.
    m.SetFloat("_Shiness", 1);
    EXPECT_EQ(copy.GetShaderName(), "Unlit/Foo");
    EXPECT_EQ(copy.GetName(), "foo");
    EXPECT_FLOAT_EQ(copy.GetFloat("_Shiness"), 0.15f);
    EXPECT_EQ(copy.color(), Color::red);
    EXPECT_EQ(copy.GetVector("_ClipRange"), Vector4(1, 2, 3, 4));
    EXPECT_EQ(copy.mainTexture(), tex);  // textures are shared, not copied
    EXPECT_EQ(copy.mainTextureOffset(), Vector2(0.5f, 0));
    EXPECT_EQ(copy.renderQueue, 2850);
    EXPECT_TRUE(copy.HasProperty("_ClipRange"));
    EXPECT_FALSE(copy.HasProperty("_ClipValue"));
    // Reading a property that was not set gives a neutral value instead of failing: 0 for a float,
    // transparent black for a colour, null for a texture and (1, 1) for a texture scale.
    EXPECT_FLOAT_EQ(copy.GetFloat("_ClipValue"), 0);
    EXPECT_EQ(copy.GetColor("_TintColor"), Color(0, 0, 0, 0));
    EXPECT_EQ(copy.GetTexture("_ClipTex"), nullptr);
    EXPECT_EQ(copy.GetTextureScale("_MainTex"), Vector2(1, 1));

    Material other("Hidden/Unlit/Foo 1");
    other.CopyPropertiesFromMaterial(m);
    // The values come across but the shader stays; _Shiness is 1 because the source was changed
    // above.
    EXPECT_EQ(other.GetShaderName(), "Hidden/Unlit/Foo 1");
    EXPECT_FLOAT_EQ(other.GetFloat("_Shiness"), 1);
}

TEST_F(MaterialTest, MaterialIsAPerRendererCopyMadeOnFirstAccess) {
    auto shared = std::make_shared<Material>("Standard");
    shared->SetName("body");
    shared->SetColor("_Color", Color::white);
    auto* a = GameObject::Create("a")->AddComponent<MeshRenderer>();
    auto* b = GameObject::Create("b")->AddComponent<MeshRenderer>();
    a->SetSharedMaterial(shared);
    b->SetSharedMaterial(shared);

    auto own = a->material();
    ASSERT_NE(own, nullptr);
    EXPECT_NE(own, shared);
    EXPECT_EQ(own->GetName(), "body (Instance)");
    // Later calls must return the same copy, or changes made through an earlier pointer would be
    // lost.
    EXPECT_EQ(a->material(), own);  // made once
    own->SetColor("_Color", Color::blue);
    EXPECT_EQ(shared->color(), Color::white);
    EXPECT_EQ(b->sharedMaterial(), shared);
    EXPECT_EQ(b->sharedMaterial()->color(), Color::white);
    EXPECT_EQ(a->sharedMaterial(), own);  // the renderer now draws with its copy

    // Setting a shared material again gives a fresh copy on the next access.
    a->SetSharedMaterial(shared);
    // own is still held here, so its address can't be reused and the comparison is reliable.
    EXPECT_NE(a->material(), own);
    // A material given as the renderer's own is used as it is.
    auto given = std::make_shared<Material>("Standard");
    b->SetMaterial(given);
    EXPECT_EQ(b->material(), given);
    // All slots, and no slots.
    a->SetSharedMaterials({shared, given});
    auto all = a->materials();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_NE(all[0], shared);
    // Slots filled through the shared setter are copied on access, even though b uses the same
    // material as its own.
    EXPECT_NE(all[1], given);
    EXPECT_EQ(GameObject::Create("c")->AddComponent<MeshRenderer>()->material(), nullptr);
}

TEST_F(MaterialTest, RendererBoundsFollowTheTransformAndTheSprite) {
    auto tex = std::make_shared<Texture2D>(200, 100);
    auto* go = GameObject::Create("s");
    go->transform()->SetPosition(Vector3(1, 2, 3));
    go->transform()->SetLocalScale(Vector3(2, 2, 2));
    auto* sr = go->AddComponent<SpriteRenderer>();
    // With no sprite the bounds shrink to a point at the object's position.
    EXPECT_EQ(sr->bounds(), Bounds(Vector3(1, 2, 3), Vector3::zero));
    sr->sprite = Sprite::Create(tex, Rect(0, 0, 200, 100), Vector2(0, 0));  // pivot bottom left
    EXPECT_EQ(sr->sprite->pivot(), Vector2(0, 0));
    // The 200 x 100 pixel sprite is 2 x 1 units, doubled by the scale to 4 x 2. With its bottom
    // left corner at (1, 2) the centre is (1 + 2, 2 + 1).
    EXPECT_EQ(sr->bounds(), Bounds(Vector3(3, 3, 3), Vector3(4, 2, 0)));
    sr->flipX = true;
    // Flipping mirrors the sprite about its pivot, so the centre moves from 1 + 2 to 1 - 2 = -1
    // while the size stays.
    EXPECT_EQ(sr->bounds(), Bounds(Vector3(-1, 3, 3), Vector3(4, 2, 0)));
    EXPECT_TRUE(sr->isVisible());
    go->SetActive(false);
    EXPECT_FALSE(sr->isVisible());
}

TEST_F(MaterialTest, BuiltinComponentTypesAreNamedForTemplates) {
    RegisterBuiltinComponentTypes();
    // The second call shows that registering the same types again does no harm.
    RegisterBuiltinComponentTypes();
    auto* go = GameObject::Create("g");
    for (const char* name : {"Camera", "BoxCollider", "MeshRenderer", "SpriteRenderer"}) {
        Component* c = go->AddComponentByTypeName(name);
        ASSERT_NE(c, nullptr) << name;
        // The name has to survive both ways, from text to component and back to the same text.
        EXPECT_STREQ(ComponentRegistry::NameOf(*c), name);
    }
}

}  // namespace
