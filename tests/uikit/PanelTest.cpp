// Panels: soft and texture clipping values handed to the draw call's material when it renders,
// the clip value's default and its hook, culling, and relative bounds with IgnoreBound.
#include "UikitFixture.h"
#include "uikit/UIMath.h"
#include "uikit/UITexture.h"

namespace uikittest {
namespace {

class PanelTest : public UiTest {
protected:
    uikit::UITexture* AddTexture(engine::GameObject* parent, const std::string& name, Vector3 pos, int w, int h) {
        auto* t = Child(parent, name)->AddComponent<uikit::UITexture>();
        t->SetMainTexture(tex);
        t->SetDimensions(w, h);
        t->transform()->SetLocalPosition(pos);
        return t;
    }
    std::shared_ptr<engine::Texture2D> tex = std::make_shared<engine::Texture2D>(8, 8);
};

TEST_F(PanelTest, SoftClipHandsWorldCentreHalfSizeAndSoftnessToTheMaterial) {
    auto* clipGo = Child(root, "Clip");
    clipGo->transform()->SetLocalPosition(Vector3(100, 0, 0));
    auto* p = clipGo->AddComponent<uikit::UIPanel>();
    p->SetClipping(uikit::UIPanel::Clipping::SoftClip);
    p->SetBaseClipRegion(Vector4(10, 20, 400, 200));
    p->SetClipSoftness(Vector2(4, 8));
    p->SetClipOffset(Vector2(5, 0));
    AddTexture(clipGo, "T", Vector3(0, 0, 0), 50, 50);
    Frame();
    ASSERT_EQ(p->drawCallCount(), 1);
    const auto& m = *p->drawCalls()[0]->dynamicMaterial;
    // The root scales 2/1080: the centre (100 + 15, 20) and half size (200, 100) in world units.
    float s = 2.0f / 1080.0f;
    Vector4 r = m.GetVector("_ClipRange0");
    EXPECT_NEAR(r.x, 115 * s, 1e-6f);
    EXPECT_NEAR(r.y, 20 * s, 1e-6f);
    EXPECT_NEAR(r.z, 200 * s, 1e-6f);
    EXPECT_NEAR(r.w, 100 * s, 1e-6f);
    Vector4 a = m.GetVector("_ClipArgs0");
    EXPECT_NEAR(a.x, 4 * s, 1e-7f);
    EXPECT_NEAR(a.y, 8 * s, 1e-7f);
    EXPECT_EQ(p->drawCalls()[0]->renderCount, 1);
    // The final region is the base moved by the offset, and a point outside it is not visible.
    EXPECT_EQ(p->finalClipRegion(), Vector4(15, 20, 400, 200));
    EXPECT_TRUE(p->IsVisible(clipGo->transform()->TransformPoint(Vector3(200, 0, 0))));
    EXPECT_FALSE(p->IsVisible(clipGo->transform()->TransformPoint(Vector3(300, 0, 0))));
}

TEST_F(PanelTest, WidgetsOutsideTheClipAreCulled) {
    auto* p = Child(root, "Clip")->AddComponent<uikit::UIPanel>();
    p->SetClipping(uikit::UIPanel::Clipping::SoftClip);
    p->SetBaseClipRegion(Vector4(0, 0, 100, 100));
    AddTexture(p->gameObject(), "In", Vector3(0, 0, 0), 20, 20);
    auto* out = AddTexture(p->gameObject(), "Out", Vector3(300, 0, 0), 20, 20);
    Frame();
    ASSERT_EQ(p->drawCallCount(), 1);
    EXPECT_EQ(p->drawCalls()[0]->widgetCount, 1);
    out->transform()->SetLocalPosition(Vector3(55, 0, 0));  // overlapping the edge counts
    Frame();
    EXPECT_EQ(p->drawCalls()[0]->widgetCount, 2);
}

TEST_F(PanelTest, TextureMaskSetsClipValueOnlyWhereTheMaterialHasIt) {
    auto* p = Child(root, "Mask")->AddComponent<uikit::UIPanel>();
    EXPECT_EQ(p->clipTextureValue(), -1.0f);
    p->SetClipping(uikit::UIPanel::Clipping::TextureMask);
    p->SetClipTexture(std::make_shared<engine::Texture2D>(4, 4));
    p->SetClipTextureValue(0.3f);
    auto* withValue = AddTexture(p->gameObject(), "A", Vector3(0, 0, 0), 10, 10);
    auto mat = std::make_shared<engine::Material>("Clip/ValueShader");
    mat->SetFloat("_ClipValue", 0);
    withValue->SetMaterial(mat);
    auto* plain = AddTexture(p->gameObject(), "B", Vector3(0, 0, 0), 10, 10);
    plain->SetDepth(1);
    plain->SetMaterial(std::make_shared<engine::Material>("Clip/Plain"));
    std::vector<float> seen;
    Frame();
    ASSERT_EQ(p->drawCallCount(), 2);
    p->drawCalls()[0]->onRender = [&](engine::Material& m) { seen.push_back(m.GetFloat("_ClipValue")); };
    Frame();
    const auto& m0 = *p->drawCalls()[0]->dynamicMaterial;
    const auto& m1 = *p->drawCalls()[1]->dynamicMaterial;
    EXPECT_FLOAT_EQ(m0.GetFloat("_ClipValue"), 0.3f);
    EXPECT_NE(m0.GetTexture("_ClipTex"), nullptr);
    EXPECT_FALSE(m1.HasProperty("_ClipValue"));
    EXPECT_NE(m1.GetTexture("_ClipTex"), nullptr);
    // The hook runs after the clip values are set; the base material is left alone.
    EXPECT_EQ(seen, std::vector<float>{0.3f});
    EXPECT_FLOAT_EQ(mat->GetFloat("_ClipValue"), 0.0f);
    // A soft-clipped panel never sets the value.
    p->SetClipping(uikit::UIPanel::Clipping::SoftClip);
    p->SetClipTextureValue(0.9f);
    Frame();
    EXPECT_FLOAT_EQ(p->drawCalls()[0]->dynamicMaterial->GetFloat("_ClipValue"), 0.3f);
}

TEST_F(PanelTest, RelativeBoundsLeaveOutIgnoredWidgetsButNotTheirChildren) {
    auto* content = Child(root, "Content");
    auto* bg = AddTexture(content, "Background", Vector3(0, 0, 0), 1000, 1000);
    bg->IgnoreBound = true;
    AddTexture(content, "A", Vector3(0, 0, 0), 100, 50);
    AddTexture(bg->gameObject(), "UnderBackground", Vector3(200, 0, 0), 20, 20);
    engine::Bounds b = uikit::UIMath::CalculateRelativeWidgetBounds(content->transform(), content->transform());
    EXPECT_NEAR(b.min().x, -50, 1e-3f);
    EXPECT_NEAR(b.max().x, 210, 1e-3f);
    EXPECT_NEAR(b.min().y, -25, 1e-3f);
    EXPECT_NEAR(b.max().y, 25, 1e-3f);
    // Counted again once it is not ignored; a disabled widget is left out the same way.
    bg->IgnoreBound = false;
    EXPECT_NEAR(uikit::UIMath::CalculateRelativeWidgetBounds(content->transform()).max().x, 500, 1e-3f);
    bg->SetEnabled(false);
    EXPECT_NEAR(uikit::UIMath::CalculateRelativeWidgetBounds(content->transform()).max().x, 210, 1e-3f);

    // A clipping panel below counts as its clipped area and hides what is inside it.
    auto* clip = Child(content, "Clip");
    auto* p = clip->AddComponent<uikit::UIPanel>();
    p->SetClipping(uikit::UIPanel::Clipping::SoftClip);
    p->SetBaseClipRegion(Vector4(0, 0, 40, 600));
    AddTexture(clip, "Huge", Vector3(0, 0, 0), 5000, 10);
    b = uikit::UIMath::CalculateRelativeWidgetBounds(content->transform());
    EXPECT_NEAR(b.max().y, 300, 1e-3f);
    EXPECT_NEAR(b.max().x, 210, 1e-3f);
}

}  // namespace
}  // namespace uikittest
