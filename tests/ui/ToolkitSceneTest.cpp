// A page as a JSON scene: toolkit components take their atlases, fonts, textures, materials and
// curves from the scene's references and the app's resources, and draw from them.
#include <gtest/gtest.h>

#include "engine/AssetResolver.h"
#include "engine/BuiltinTypes.h"
#include "engine/GameObject.h"
#include "engine/Material.h"
#include "engine/SceneManager.h"
#include "engine/Templates.h"
#include "engine/Texture2D.h"
#include "support/EngineFixture.h"
#include "ui/Types.h"
#include "uikit/Tweens.h"
#include "uikit/UIAtlas.h"
#include "uikit/UIFont.h"
#include "uikit/UILabel.h"
#include "uikit/UIPanel.h"
#include "uikit/UISprite.h"
#include "uikit/UITexture.h"

namespace uitest {
namespace {

using engine::GameObject;
using engine::Vector2;

std::string Png(int w, int h) {
    engine::Texture2D t(w, h);
    auto bytes = t.EncodeToPNG();
    return std::string(bytes.begin(), bytes.end());
}

void ExpectPoints(const std::vector<Vector2>& got, const std::vector<Vector2>& want, const char* what) {
    ASSERT_EQ(got.size(), want.size()) << what;
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_NEAR(got[i].x, want[i].x, 1e-5f) << what << " " << i;
        EXPECT_NEAR(got[i].y, want[i].y, 1e-5f) << what << " " << i;
    }
}
template <class List> std::vector<Vector2> XY(const List& l) {
    std::vector<Vector2> out;
    for (const auto& p : l) out.emplace_back(p.x, p.y);
    return out;
}
// The four corners of an upright quad in fill order: (x0, y0), (x0, y1), (x1, y1), (x1, y0).
void Quad(std::vector<Vector2>& out, float x0, float y0, float x1, float y1) {
    out.insert(out.end(), {{x0, y0}, {x0, y1}, {x1, y1}, {x1, y0}});
}

class ToolkitSceneTest : public testsupport::EngineTest {
protected:
    ToolkitSceneTest() {
        engine::RegisterBuiltinComponentTypes();
        ui::RegisterComponentTypes();
        engine::AssetResolver::ClearCache();
        dir.Write("app/Resources/Textures/atlas.png", Png(64, 64));
        dir.Write("app/Resources/Textures/photo.png", Png(16, 8));
        dir.Write("app/Resources/Textures/mask.png", Png(4, 4));
        dir.Write("app/Resources/Materials/atlas.mat",
                  R"({"shader": "Unlit/Transparent Colored", "textures": {"_MainTex": {"asset": "Textures/atlas"}}})");
        dir.Write("app/Resources/Materials/font.mat", R"({"shader": "Font A"})");
        dir.Write("app/Resources/Materials/font2.mat", R"({"shader": "Font B"})");
        dir.Write("app/Resources/Materials/photo.mat", R"({"shader": "Unlit/Photo"})");
        // Twice the time: a tween on it is at its end half-way through.
        dir.Write("app/Resources/Curves/double.curve",
                  R"({"keys": [{"time": 0, "value": 0, "outTangent": 2}, {"time": 1, "value": 2, "inTangent": 2}]})");
    }
};

constexpr const char* kPage = R"({"objects": [
  {"name": "Atlas", "components": [{"type": "UIAtlas", "fields": {
     "material": {"asset": "Materials/atlas"},
     "mSprites": [{"name": "box", "x": 0, "y": 0, "width": 32, "height": 32,
                   "borderLeft": 8, "borderRight": 8, "borderTop": 8, "borderBottom": 8}]}}]},
  {"name": "Font", "components": [{"type": "UIFont", "fields": {
     "mMat": {"asset": "Materials/font"}, "mReplacement": "/Font2"}}]},
  {"name": "Font2", "components": [{"type": "UIFont", "fields": {"mMat": {"asset": "Materials/font2"}}}]},
  {"name": "UI", "components": [{"type": "UIPanel", "fields": {
     "mClipping": "TextureMask", "mClipRange": [0, 0, 1000, 1000], "mClipTexture": {"asset": "Textures/mask"}}}],
   "children": [
     {"name": "Box", "components": [{"type": "UISprite", "fields": {
        "mAtlas": "/Atlas", "mSpriteName": "box", "mType": "Sliced", "mWidth": 100, "mHeight": 40}}]},
     {"name": "Title", "components": [{"type": "UILabel", "fields": {
        "mFont": "/Font", "mText": "Hi", "mOverflow": "ResizeFreely", "mDepth": 1}}]},
     {"name": "Photo", "components": [{"type": "UITexture", "fields": {
        "mTexture": {"asset": "Textures/photo"}, "mMat": {"asset": "Materials/photo"},
        "mRect": [0.25, 0, 0.5, 1], "mWidth": 40, "mHeight": 20, "mDepth": 2}}]},
     {"name": "Mover", "components": [{"type": "TweenPosition", "fields": {
        "from": [0, 0, 0], "to": [100, 0, 0], "duration": 1,
        "animationCurve": {"asset": "Curves/double"}}}]}]}]})";

TEST_F(ToolkitSceneTest, APageSceneDrawsFromItsAtlasFontTextureAndCurve) {
    dir.Write("app/Scenes/Page.json", kPage);
    engine::SceneManager::LoadSceneNow("Page");
    Frame();
    GameObject* ui = GameObject::Find("UI");
    ASSERT_TRUE(ui);
    auto* panel = ui->GetComponent<uikit::UIPanel>();
    auto* atlas = GameObject::Find("Atlas")->GetComponent<uikit::UIAtlas>();
    auto* sprite = ui->transform()->Find("Box")->gameObject()->GetComponent<uikit::UISprite>();
    auto* label = ui->transform()->Find("Title")->gameObject()->GetComponent<uikit::UILabel>();
    auto* photo = ui->transform()->Find("Photo")->gameObject()->GetComponent<uikit::UITexture>();
    ASSERT_TRUE(panel && atlas && sprite && label && photo);

    // The atlas's material comes with its texture; the sprite draws a 9-patch from it.
    ASSERT_TRUE(atlas->material && atlas->texture());
    EXPECT_EQ(atlas->texture()->GetWidth(), 64);
    EXPECT_EQ(sprite->atlas(), atlas);
    // Columns -50, -42, 42, 50 and rows -20, -12, 12, 20; the sprite is the texture's top-left
    // quarter: u 0, .125, .375, .5 and v .5, .625, .875, 1.
    float X[4] = {-50, -42, 42, 50}, Y[4] = {-20, -12, 12, 20};
    float U[4] = {0, 0.125f, 0.375f, 0.5f}, V[4] = {0.5f, 0.625f, 0.875f, 1};
    std::vector<Vector2> wantV, wantU;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            Quad(wantV, X[i], Y[j], X[i + 1], Y[j + 1]);
            Quad(wantU, U[i], V[j], U[i + 1], V[j + 1]);
        }
    ExpectPoints(XY(sprite->geometry().verts), wantV, "sprite vertex");
    ExpectPoints(XY(sprite->geometry().uvs), wantU, "sprite uv");

    // The label prints with the fixed-advance metrics (8 a character at size 16), sized to its
    // text, and draws with its font's replacement.
    EXPECT_EQ(label->bitmapFont(), GameObject::Find("Font")->GetComponent<uikit::UIFont>());
    std::vector<Vector2> labelV;
    Quad(labelV, -8, -8, 0, 8);
    Quad(labelV, 0, -8, 8, 8);
    ExpectPoints(XY(label->geometry().verts), labelV, "label vertex");

    // The texture widget shows the middle half of its texture across.
    std::vector<Vector2> photoV, photoU;
    Quad(photoV, -20, -10, 20, 10);
    Quad(photoU, 0.25f, 0, 0.75f, 1);
    ExpectPoints(XY(photo->geometry().verts), photoV, "texture vertex");
    ExpectPoints(XY(photo->geometry().uvs), photoU, "texture uv");
    ASSERT_TRUE(photo->mainTexture());
    EXPECT_EQ(photo->mainTexture()->GetWidth(), 16);

    // One draw call each, in depth order, with the materials the scene named.
    ASSERT_EQ(panel->drawCallCount(), 3);
    EXPECT_EQ(panel->drawCalls()[0]->baseMaterial, atlas->material);
    EXPECT_EQ(panel->drawCalls()[1]->baseMaterial->GetShaderName(), "Font B");
    EXPECT_EQ(panel->drawCalls()[2]->baseMaterial->GetShaderName(), "Unlit/Photo");
    ASSERT_TRUE(panel->clipTexture());
    EXPECT_EQ(panel->clipTexture()->GetWidth(), 4);

    // The tween runs on the scene's curve: a quarter of the way, the curve reads one half.
    Frame(0.25);
    auto* mover = ui->transform()->Find("Mover");
    EXPECT_NEAR(mover->localPosition().x, 50.0f, 1e-3f);

    // Written back, the assets come out as the references they were read from.
    nlohmann::json back = engine::Templates::ToJson(photo->gameObject());
    EXPECT_EQ(back["components"][0]["fields"]["mTexture"], nlohmann::json::parse(R"({"asset": "Textures/photo"})"));
}

TEST_F(ToolkitSceneTest, AReferenceToADestroyedAtlasReadsAsNone) {
    dir.Write("app/Scenes/Page.json", kPage);
    engine::SceneManager::LoadSceneNow("Page");
    Frame();
    GameObject* ui = GameObject::Find("UI");
    auto* panel = ui->GetComponent<uikit::UIPanel>();
    auto* sprite = ui->transform()->Find("Box")->gameObject()->GetComponent<uikit::UISprite>();
    ASSERT_TRUE(sprite->atlas());
    ASSERT_EQ(sprite->geometry().verts.size(), 36u);

    engine::Object::Destroy(GameObject::Find("Atlas"));
    Frame();
    EXPECT_EQ(sprite->atlas(), nullptr);
    EXPECT_EQ(sprite->GetAtlasSprite(), nullptr);
    EXPECT_FALSE(sprite->isValid());
    // Redrawn without it: nothing of the sprite is drawn, the other widgets still are.
    sprite->MarkAsChanged();
    Frame();
    EXPECT_TRUE(sprite->geometry().verts.empty());
    ASSERT_EQ(panel->drawCallCount(), 2);
    EXPECT_EQ(panel->drawCalls()[0]->baseMaterial->GetShaderName(), "Font B");
}

}  // namespace
}  // namespace uitest
