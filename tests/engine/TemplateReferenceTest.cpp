/*
 * Checks how templates and scenes written in JSON refer to other objects and to assets, and what
 * becomes of those references when a template is copied or written back. The JSON goes through
 * Templates::FromJson or the scene loader, asset references are looked up by AssetResolver, and
 * Holder receives the results. A malformed field refuses the whole template with an error, while a
 * well-formed reference to something missing logs a warning and leaves the field empty. Component
 * registrations and the resolver's cache are static state, so the fixture prepares both before a
 * test starts.
 */
#include <gtest/gtest.h>

#include <functional>

#include "BundleFixtures.h"
#include "WavFixture.h"
#include "engine/AnimationCurve.h"
#include "engine/AssetBundle.h"
#include "engine/AssetResolver.h"
#include "engine/AudioClip.h"
#include "engine/BuiltinTypes.h"
#include "engine/ComponentRegistry.h"
#include "engine/GameObject.h"
#include "engine/Material.h"
#include "engine/Renderer.h"
#include "engine/Resources.h"
#include "engine/SceneManager.h"
#include "engine/Sprite.h"
#include "engine/Templates.h"
#include "engine/Texture2D.h"
#include "engine/Transform.h"
#include "support/EngineFixture.h"

using namespace engine;

namespace {

// Gathers the kinds of field the tests need: handles to objects and components, shared assets
// alone and in a vector, a curve held by value, a callback, and shared state that is not an asset.
struct Holder : MonoBehaviour {
    Handle<GameObject> target;
    // A handle to a component: a path such as "/B" names the object, and the Holder on it is
    // taken.
    Handle<Holder> peer;
    std::vector<Handle<Transform>> spots;
    std::shared_ptr<Material> material;
    std::vector<std::shared_ptr<Material>> materials;
    std::shared_ptr<Texture> texture;
    std::shared_ptr<Sprite> sprite;
    std::shared_ptr<AudioClip> clip;
    std::shared_ptr<TextAsset> text;
    AnimationCurve curve;
    std::function<void()> onDone;
    std::shared_ptr<int> cache;  // shared state that is not an asset
    // Not described below, so JSON cannot set it; only Awake does.
    bool peerInAwake = false;

    // Records whether peer was set at this moment, since a look after loading could not tell if it
    // was filled in before Awake or after.
    void Awake() override { peerInAwake = bool(peer); }

    template <class V> static void Describe(V& v) {
        v.template Base<MonoBehaviour>();
        v.Field("target", &Holder::target);
        v.Field("peer", &Holder::peer);
        v.Field("spots", &Holder::spots);
        v.Field("material", &Holder::material);
        v.Field("materials", &Holder::materials);
        v.Field("texture", &Holder::texture);
        v.Field("sprite", &Holder::sprite);
        v.Field("clip", &Holder::clip);
        v.Field("text", &Holder::text);
        v.Field("curve", &Holder::curve);
        // onDone and cache are described although a template cannot fill them. The refusal test
        // relies on it: left out, they would be reported as "no such field" and not with their own
        // reasons.
        v.Field("onDone", &Holder::onDone);
        v.Field("cache", &Holder::cache);
    }
};

// Encodes a texture that nothing has been drawn on, since the tests look at its size and identity
// and not at its pixels. The string is built from iterators, so zero bytes in the data do not end
// it.
std::string Png(int w, int h) {
    Texture2D t(w, h);
    auto bytes = t.EncodeToPNG();
    return std::string(bytes.begin(), bytes.end());
}

class TemplateReferenceTest : public testsupport::EngineTest {
protected:
    TemplateReferenceTest() {
        // Types have to be registered before a template names them. The cache is cleared so that
        // an asset from an earlier test cannot answer for a path that this test writes anew.
        RegisterBuiltinComponentTypes();
        ComponentRegistry::Register<Holder>();
        AssetResolver::ClearCache();
    }

    // Builds a template from JSON text and returns null when it is refused. Without an error
    // pointer a refusal fails the test and shows the message; with one, the caller gets the
    // message and judges for itself. Text that is not JSON makes parse throw.
    GameObject* Load(const std::string& json, std::string* error = nullptr) {
        std::string e;
        GameObject* t = Templates::FromJson(nlohmann::json::parse(json), "holder", &e);
        if (error) *error = e;
        EXPECT_TRUE(t || error) << e;
        return t;
    }

    // Built-in resources of every kind, and a bundle "icons" with a texture and a material.
    void WriteAssets() {
        // References leave out the extension: "Textures/hero" finds hero.png.
        dir.Write("app/Resources/Textures/hero.png", Png(8, 4));
        dir.Write("app/Resources/Materials/glow.mat", R"({"shader": "Unlit/Texture", "renderQueue": 3000,
            "floats": {"_Cutoff": 0.25}, "colors": {"_Color": [1, 0, 0, 1]}, "vectors": {"_Wave": [0, 1, 0, 0]},
            "textures": {"_MainTex": {"asset": "Textures/hero"}}})");
        // The 4 x 4 rect is the left half of the 8 x 4 texture.
        dir.Write("app/Resources/Sprites/hero.sprite",
                  R"({"texture": {"asset": "Textures/hero"}, "rect": [0, 0, 4, 4], "pivot": [0, 0]})");
        // 11025 samples at 22050 a second last the 0.5 seconds that the clip's length is checked
        // against.
        auto wav = testsupport::MakeWav({1, 1, 16, 22050, 11025});
        dir.Write("app/Resources/Sounds/hit.wav", std::string(wav.begin(), wav.end()));
        // With both tangents at 2, the curve from (0, 0) to (1, 2) is a straight line.
        dir.Write("app/Resources/Curves/ramp.curve", R"({"keys": [{"time": 0, "value": 0, "outTangent": 2},
            {"time": 1, "value": 2, "inTangent": 2}]})");
        dir.Write("app/Resources/Text/hello.txt", "hello");
        bundlePath = (dir.path() / "icons.bundle").string();
        // star.mat reaches star.png through the bundle's own name, so loading the material leads
        // back into the same bundle.
        testsupport::WriteBundleFile(
            bundlePath, "icons",
            {{"Assets/Icons/star.png", {"Texture2D", Png(2, 2)}},
             {"Assets/Mats/star.mat",
              {"TextAsset", R"({"shader": "Sprites/Default", "textures": {"_MainTex":
                                 {"bundle": "icons", "asset": "Assets/Icons/star.png"}}})"}}});
        bundle = AssetBundle::LoadFromFile(bundlePath);
        // On failure this leaves only the helper, not the test that called it.
        ASSERT_TRUE(bundle);
    }

    std::string bundlePath;
    std::shared_ptr<AssetBundle> bundle;
};

// Found by fuzzing (the bundle-assets target slowed down with every input): each asset ever
// loaded left an entry, and its control block, in the resolver's tables after it died.
TEST_F(TemplateReferenceTest, AssetsThatDiedDoNotPileUpInTheResolver) {
    for (int i = 0; i < 300; ++i) dir.Write("app/Resources/Text/t" + std::to_string(i) + ".txt", "x");
    // The test drops each asset at the end of its round, so after the loop it holds none of the
    // 300.
    for (int i = 0; i < 300; ++i) {
        std::string error;
        auto text = AssetResolver::Load<TextAsset>(AssetRef{"", "Text/t" + std::to_string(i)}, &error);
        ASSERT_TRUE(text) << error;
    }
    // The limit leaves room for dead entries between two sweeps; what it rules out is a table that
    // keeps one for each asset ever loaded.
    EXPECT_LT(AssetResolver::CachedCount(), 200u) << "300 dropped assets are still listed";
    // A live asset is still found as the same object after sweeps.
    auto kept = AssetResolver::Load<TextAsset>(AssetRef{"", "Text/t0"}, nullptr);
    // Another 299 loads, dropped at once, give the resolver cause to sweep while kept is still
    // alive.
    for (int i = 1; i < 300; ++i) AssetResolver::Load<TextAsset>(AssetRef{"", "Text/t" + std::to_string(i)}, nullptr);
    // Compared by address: a second object for a path still in use would end the sharing.
    EXPECT_EQ(AssetResolver::Load<TextAsset>(AssetRef{"", "Text/t0"}, nullptr), kept);
    EXPECT_TRUE(AssetResolver::RefOf(kept.get()));
}

TEST_F(TemplateReferenceTest, ReferencesReachEveryObjectOfTheSceneBeforeAnyAwake) {
    // A stands first in the file but refers to B, and B refers back, so the references can be
    // filled in only once both trees exist. A path with a leading slash starts at the scene's
    // roots.
    dir.Write("app/Scenes/Two.json", R"({"objects": [
        {"name": "A", "components": [{"type": "Holder", "fields": {
            "target": "/B/Child", "peer": "/B", "spots": ["/B/Child", "", "Near", "Nowhere", null]}}],
         "children": [{"name": "Near"}]},
        {"name": "B", "components": [{"type": "Holder", "fields": {"peer": "/A", "target": "Child"}}],
         "children": [{"name": "Child"}]}]})");
    SceneManager::LoadSceneNow("Two");
    GameObject* a = GameObject::Find("A");
    GameObject* b = GameObject::Find("B");
    ASSERT_TRUE(a && b);
    auto* ha = a->GetComponent<Holder>();
    auto* hb = b->GetComponent<Holder>();
    EXPECT_EQ(ha->target, b->transform()->Find("Child")->gameObject()) << "across the scene's roots";
    EXPECT_EQ(ha->peer, hb);
    EXPECT_EQ(hb->peer, ha) << "backwards too";
    EXPECT_EQ(hb->target, b->transform()->Find("Child")->gameObject()) << "a relative path starts at its own root";
    ASSERT_EQ(ha->spots.size(), 5u);
    EXPECT_EQ(ha->spots[0], b->transform()->Find("Child"));
    // The empty path stands for the object itself.
    EXPECT_EQ(ha->spots[1], a->transform());
    EXPECT_EQ(ha->spots[2], a->transform()->Find("Near"));
    // The name that leads nowhere and the null both keep their places as empty handles, so the
    // vector still has five entries.
    EXPECT_FALSE(ha->spots[3]);
    EXPECT_FALSE(ha->spots[4]);
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "Nowhere")) << "a reference to nothing is reported";
    EXPECT_TRUE(ha->peerInAwake && hb->peerInAwake) << "every reference is set before the first Awake";

    // Once the target goes, the reference reads as none.
    Object::Destroy(b);
    // The handles are read after a frame has carried out the Destroy. spots[1] is A's own
    // transform and therefore lives on.
    Frame();
    EXPECT_FALSE(ha->peer);
    EXPECT_FALSE(ha->target);
    EXPECT_FALSE(ha->spots[0]);
    EXPECT_TRUE(ha->spots[1]);
}

TEST_F(TemplateReferenceTest, TemplatesNameAssetsByResourcePathAndByBundle) {
    // The files and the open bundle have to be there before Load, which looks the references up
    // while it builds the template.
    WriteAssets();
    GameObject* t = Load(R"({"name": "T", "components": [
        {"type": "MeshRenderer", "fields": {"sharedMaterials": [{"asset": "Materials/glow"}, null]}},
        {"type": "Holder", "fields": {
            "material": {"asset": "Materials/glow"},
            "materials": [{"bundle": "icons", "asset": "Assets/Mats/star.mat"}, {"asset": "Materials/glow"}],
            "texture": {"asset": "Textures/hero"}, "sprite": {"asset": "Sprites/hero"},
            "clip": {"asset": "Sounds/hit"}, "curve": {"asset": "Curves/ramp"}, "text": {"asset": "Text/hello"}}}]})");
    ASSERT_TRUE(t);
    auto* h = t->GetComponent<Holder>();
    ASSERT_TRUE(h->material && h->texture && h->sprite && h->clip && h->text);
    EXPECT_EQ(h->material->GetShaderName(), "Unlit/Texture");
    EXPECT_EQ(h->material->GetName(), "glow");
    EXPECT_EQ(h->material->renderQueue, 3000);
    EXPECT_FLOAT_EQ(h->material->GetFloat("_Cutoff"), 0.25f);
    EXPECT_FLOAT_EQ(h->material->GetColor("_Color").r, 1.0f);
    EXPECT_FLOAT_EQ(h->material->GetVector("_Wave").y, 1.0f);
    EXPECT_EQ(h->material->mainTexture(), h->texture) << "one path, one shared asset";
    EXPECT_EQ(h->texture->GetWidth(), 8);
    EXPECT_EQ(h->sprite->texture(), h->texture);
    EXPECT_FLOAT_EQ(h->sprite->rect().width, 4);
    EXPECT_NEAR(h->clip->GetLength(), 0.5f, 1e-6);
    EXPECT_FLOAT_EQ(h->curve.Evaluate(1), 2);
    EXPECT_EQ(h->text->text(), "hello");
    ASSERT_EQ(h->materials.size(), 2u);
    EXPECT_EQ(h->materials[1], h->material);
    ASSERT_TRUE(h->materials[0]);
    EXPECT_EQ(h->materials[0]->GetShaderName(), "Sprites/Default");
    EXPECT_EQ(h->materials[0]->mainTexture(), bundle->LoadAsset<Texture2D>("Assets/Icons/star.png"))
        << "a bundle's texture is the one the bundle hands out";
    auto* r = t->GetComponent<MeshRenderer>();
    ASSERT_EQ(r->sharedMaterials().size(), 2u);
    EXPECT_EQ(r->sharedMaterial(), h->material) << "serialised properties are set from templates";
    // The null entry stays as an empty slot, so the material indices remain as written.
    EXPECT_EQ(r->sharedMaterials()[1], nullptr);

    // Written back, the assets come out as the references they were read from.
    nlohmann::json back = Templates::ToJson(t);
    // Components keep the template's order: index 0 is the MeshRenderer and index 1 the Holder.
    auto fields = back["components"][1]["fields"];
    EXPECT_EQ(fields["material"], nlohmann::json::parse(R"({"asset": "Materials/glow"})"));
    EXPECT_EQ(fields["materials"][0], nlohmann::json::parse(R"({"bundle": "icons", "asset": "Assets/Mats/star.mat"})"));
    EXPECT_EQ(back["components"][0]["fields"]["sharedMaterials"][0], fields["material"]);
    EXPECT_FALSE(fields.contains("onDone")) << "callbacks are not template data";
    std::string error;
    GameObject* again = Templates::FromJson(back, "again", &error);
    ASSERT_TRUE(again) << error;
    // Reading the written JSON must lead to the very same material object. The curve is held by
    // value, so it is compared by what it evaluates to.
    EXPECT_EQ(again->GetComponent<Holder>()->material, h->material);
    EXPECT_FLOAT_EQ(again->GetComponent<Holder>()->curve.Evaluate(0.5f), h->curve.Evaluate(0.5f));

    // A missing asset or bundle is reported and left none; the rest of the template loads.
    GameObject* missing = Load(R"({"name": "M", "components": [{"type": "Holder", "fields": {
        "material": {"asset": "Materials/none"}, "texture": {"bundle": "closed", "asset": "x.png"}}}]})");
    // Load was given no error pointer, so it has already failed the test if these references got
    // the template refused.
    ASSERT_TRUE(missing);
    EXPECT_FALSE(missing->GetComponent<Holder>()->material);
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "Materials/none"));
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "closed"));
}

TEST_F(TemplateReferenceTest, InstantiateCopiesPropertiesAndAssetsButNotCallbacks) {
    GameObject* t = Load(R"({"name": "T", "components": [{"type": "MeshRenderer"}, {"type": "Holder"}],
                             "children": [{"name": "Kid"}]})");
    ASSERT_TRUE(t);
    // Both materials are made in code and not loaded by a path, so the copy can get them only by
    // sharing the pointers.
    auto m1 = std::make_shared<Material>("Unlit/Color");
    auto m2 = std::make_shared<Material>("Unlit/Texture");
    t->GetComponent<MeshRenderer>()->SetSharedMaterials({m1, m2});
    auto* h = t->GetComponent<Holder>();
    h->material = m1;
    h->materials = {m2, m1};
    int called = 0;
    h->onDone = [&] { ++called; };
    h->cache = std::make_shared<int>(7);
    // Points into the template's own tree, so the copy needs a handle to its own Kid. Keeping the
    // old one would let the copy act on the template.
    h->spots = {t->transform()->Find("Kid")};

    GameObject* c = Templates::Instantiate(t);
    auto* r = c->GetComponent<MeshRenderer>();
    EXPECT_EQ(r->sharedMaterials(), (std::vector<std::shared_ptr<Material>>{m1, m2}))
        << "a renderer's materials are copied, by reference";
    auto* hc = c->GetComponent<Holder>();
    EXPECT_EQ(hc->material, m1);
    EXPECT_EQ(hc->materials, (std::vector<std::shared_ptr<Material>>{m2, m1}));
    EXPECT_FALSE(hc->onDone) << "callbacks are not copied";
    EXPECT_EQ(hc->cache, nullptr) << "nor shared state that is not an asset";
    ASSERT_EQ(hc->spots.size(), 1u);
    EXPECT_EQ(hc->spots[0], c->transform()->Find("Kid")) << "references into the tree follow the copy";

    // The copy's own material leaves the template's alone.
    r->material()->SetColor("_Color", Color(0, 1, 0, 1));
    // material() gave the copy's renderer a material of its own, where sharedMaterial() hands out
    // the common one. Had the colour been set on m1 itself, its green would now read 1.
    EXPECT_EQ(t->GetComponent<MeshRenderer>()->sharedMaterial(), m1);
    EXPECT_FLOAT_EQ(m1->GetColor("_Color").g, 0);
    // Neither the copying nor the recolouring ran the callback.
    EXPECT_EQ(called, 0);
}

TEST_F(TemplateReferenceTest, AFieldTheTemplateCannotSetIsRefusedWithComponentAndKey) {
    // With glow.mat in place, the cases that name Materials/glow fail for the form of the
    // reference or for the field, not for a missing file.
    WriteAssets();
    struct Case {
        const char* component;
        const char* fields;
        // Says where the fault lies, as a path into the fields: curve.keys[0].time is the time of
        // the curve's first key.
        const char* key;
        // A piece of the reason, which tells an unknown field from a known one that was given the
        // wrong kind of value.
        const char* why;
    } cases[] = {
        {"Holder", R"({"colour": 1})", "colour", "no such field"},
        {"Holder", R"({"onDone": null})", "onDone", "cannot be set"},
        {"Holder", R"({"cache": {"asset": "Text/hello"}})", "cache", "not an asset type"},
        {"Holder", R"({"material": "Materials/glow"})", "material", "asset reference"},
        {"Holder", R"({"material": {"asset": 3}})", "material", "asset reference"},
        {"Holder", R"({"material": {"asset": "glow", "shader": "x"}})", "material", "shader"},
        {"Holder", R"({"material": {"asset": "../app/Resources/Materials/glow"}})", "material", "Resources folder"},
        {"Holder", R"({"target": 5})", "target", "reference"},
        {"Holder", R"({"spots": "Kid"})", "spots", "array"},
        {"Holder", R"({"curve": {"keys": [{"time": "soon"}]}})", "curve.keys[0].time", "number"},
        {"MeshRenderer", R"({"material": {"asset": "Materials/glow"}})", "material", "no such field"},
        {"MeshRenderer", R"({"bounds": 1})", "bounds", "no such field"},
        {"MeshRenderer", R"({"sharedMaterials": [{"asset": 1}]})", "sharedMaterials[0]", "asset reference"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.fields);
        // A skeleton with one empty component, whose type and fields are filled in from the case.
        auto j = nlohmann::json::parse(R"({"name": "x", "components": [{}]})");
        j["components"][0]["type"] = c.component;
        j["components"][0]["fields"] = nlohmann::json::parse(c.fields);
        std::string error;
        EXPECT_EQ(Templates::FromJson(j, "bad", &error), nullptr);
        // Component, key and reason must all appear, so that the fault can be found from the
        // message alone.
        for (const char* part : {c.component, c.key, c.why}) EXPECT_NE(error.find(part), std::string::npos) << error;
    }
    std::string error;
    // A misspelt key beside "type" is refused as well; passing over it would lose the component's
    // fields in silence.
    EXPECT_EQ(Templates::FromJson(nlohmann::json::parse(R"({"name": "x", "components": [
        {"type": "Holder", "feilds": {"target": ""}}]})"), "typo", &error), nullptr);
    EXPECT_NE(error.find("feilds"), std::string::npos) << error;
    // Valid JSON with a bad value: _Color is given a word where glow.mat has an array. Unlike a
    // bad field in the template itself, this costs only the material, and the template still
    // loads.
    dir.Write("app/Resources/Materials/broken.mat", R"({"shader": "x", "colors": {"_Color": "red"}})");
    GameObject* t = Load(R"({"name": "x", "components": [{"type": "Holder", "fields":
        {"material": {"asset": "Materials/broken"}}}]})");
    ASSERT_TRUE(t);
    EXPECT_FALSE(t->GetComponent<Holder>()->material);
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "_Color")) << "a bad asset file names what is wrong in it";
}

TEST_F(TemplateReferenceTest, AReferenceCanNameAnObjectTemplate) {
    // Other carries a Holder, so the same asset reference can fill target, which wants the object,
    // and peer, which wants the component on it.
    dir.Write("app/Resources/Prefabs/Other.prefab", R"({"name": "Other", "components": [{"type": "Holder"}]})");
    dir.Write("app/Resources/Prefabs/Self.prefab",
              R"({"name": "Self", "components": [{"type": "Holder", "fields": {"target": {"asset": "Prefabs/Self"}}}]})");
    GameObject* t = Load(R"({"name": "T", "components": [{"type": "Holder", "fields": {
        "target": {"asset": "Prefabs/Other"}, "peer": {"asset": "Prefabs/Other"}}}]})");
    ASSERT_TRUE(t);
    auto* h = t->GetComponent<Holder>();
    // The handle points at the loaded template itself, which LoadTemplate hands out again for the
    // same path; no instance is made for it.
    EXPECT_EQ(h->target, Resources::LoadTemplate("Prefabs/Other"));
    EXPECT_EQ(h->peer, Resources::LoadTemplate("Prefabs/Other")->GetComponent<Holder>());
    GameObject* c = Templates::Instantiate(t);
    EXPECT_EQ(c->GetComponent<Holder>()->target, h->target) << "a reference outside the tree stays as it was";

    // An object with several components of a kind: "component" says which one.
    GameObject* two = Load(R"({"name": "Two", "components": [
        {"type": "MeshRenderer"}, {"type": "Holder", "fields": {"target": ""}},
        {"type": "Holder", "fields": {"peer": {"ref": "", "component": "Holder"}}},
        {"type": "Holder", "fields": {"peer": {"ref": "Kid", "component": "MeshRenderer"}}}],
        "children": [{"name": "Kid", "components": [{"type": "MeshRenderer"}]}]})");
    ASSERT_TRUE(two);
    auto holders = two->GetComponents<Holder>();
    ASSERT_EQ(holders.size(), 3u);
    // The empty ref means the object itself, and the first Holder there is taken, although
    // holders[1] is a Holder too.
    EXPECT_EQ(holders[1]->peer, holders[0]);
    EXPECT_FALSE(holders[2]->peer) << "a MeshRenderer is no Holder";
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "no MeshRenderer that is a Holder"));
    // Written back in the long form, since the path alone would not keep the component's type.
    EXPECT_EQ(Templates::ToJson(two)["components"][2]["fields"]["peer"],
              nlohmann::json::parse(R"({"ref": "", "component": "Holder"})"));

    // While Prefabs/Self is being built, its own field asks for Prefabs/Self again. That has to
    // end as an empty reference, or the loading would go round without end.
    GameObject* self = Resources::LoadTemplate("Prefabs/Self");
    ASSERT_TRUE(self) << "a template that names itself still loads";
    EXPECT_FALSE(self->GetComponent<Holder>()->target);
}

}  // namespace
