// Widget geometry as the panel builds it: sprite fills against hand-computed vertices and uvs,
// labels from the text metrics, textures from their uv rect, and rebuilds only on change.
#include "UikitFixture.h"
#include "uikit/UIFont.h"
#include "uikit/UILabel.h"
#include "uikit/UITexture.h"

namespace uikittest {
namespace {

void ExpectVerts(const uikit::VertexList& got, const std::vector<Vector2>& want) {
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_NEAR(got[i].x, want[i].x, 1e-4f) << "vertex " << i;
        EXPECT_NEAR(got[i].y, want[i].y, 1e-4f) << "vertex " << i;
    }
}
void ExpectUvs(const uikit::UvList& got, const std::vector<Vector2>& want) {
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_NEAR(got[i].x, want[i].x, 1e-5f) << "uv " << i;
        EXPECT_NEAR(got[i].y, want[i].y, 1e-5f) << "uv " << i;
    }
}

class GeometryTest : public UiTest {};

TEST_F(GeometryTest, SlicedSpriteIsNineQuadsOnTheBorderGrid) {
    // A 32 x 32 sprite at the atlas's top-left with an 8-pixel border, drawn 100 x 50.
    uikit::UISpriteData d;
    d.name = "box";
    d.width = d.height = 32;
    d.borderLeft = d.borderRight = d.borderTop = d.borderBottom = 8;
    auto* atlas = MakeAtlas({d});
    auto* s = Child(root, "S")->AddComponent<uikit::UISprite>();
    s->SetAtlas(atlas);
    s->SetSpriteName("box");
    s->SetType(uikit::UISprite::Type::Sliced);
    s->SetDimensions(100, 50);
    Frame();

    const auto& g = s->geometry();
    ASSERT_EQ(g.verts.size(), 36u);
    // Columns x = -50, -42, 42, 50; rows y = -25, -17, 17, 25; uvs u = 0, .125, .375, .5 and
    // v = .5, .625, .875, 1 (the sprite is the texture's top-left quarter).
    float X[4] = {-50, -42, 42, 50}, Y[4] = {-25, -17, 17, 25};
    float U[4] = {0, 0.125f, 0.375f, 0.5f}, V[4] = {0.5f, 0.625f, 0.875f, 1};
    std::vector<Vector2> wantV, wantU;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            wantV.insert(wantV.end(), {{X[i], Y[j]}, {X[i], Y[j + 1]}, {X[i + 1], Y[j + 1]}, {X[i + 1], Y[j]}});
            wantU.insert(wantU.end(), {{U[i], V[j]}, {U[i], V[j + 1]}, {U[i + 1], V[j + 1]}, {U[i + 1], V[j]}});
        }
    ExpectVerts(g.verts, wantV);
    ExpectUvs(g.uvs, wantU);

    // Without its centre, the middle quad is left out.
    s->SetFillCenter(false);
    Frame();
    EXPECT_EQ(s->geometry().verts.size(), 32u);
    ASSERT_EQ(panel->drawCallCount(), 1);
    EXPECT_EQ(panel->drawCalls()[0]->verts().size(), 32u);
}

TEST_F(GeometryTest, FilledRadialQuarterIsTheTopRightQuadrant) {
    uikit::UISpriteData d;
    d.name = "disc";
    d.width = d.height = 64;
    auto* atlas = MakeAtlas({d});
    auto* s = Child(root, "S")->AddComponent<uikit::UISprite>();
    s->SetAtlas(atlas);
    s->SetSpriteName("disc");
    s->SetType(uikit::UISprite::Type::Filled);
    s->SetFillDirection(uikit::UISprite::FillDirection::Radial360);
    s->SetDimensions(100, 100);
    s->SetFillAmount(0.25f);
    Frame();
    // Centre, top centre, top-right corner, right centre.
    ExpectVerts(s->geometry().verts, {{0, 0}, {0, 50}, {50, 50}, {50, 0}});
    ExpectUvs(s->geometry().uvs, {{0.5f, 0.5f}, {0.5f, 1}, {1, 1}, {1, 0.5f}});

    // An eighth: the wedge up to 45 degrees, a triangle drawn as a quad with a repeated point.
    s->SetFillAmount(0.125f);
    Frame();
    ExpectVerts(s->geometry().verts, {{0, 0}, {0, 50}, {50, 50}, {50, 50}});
    // Three eighths: the first quadrant whole and half of the second, down to the corner.
    s->SetFillAmount(0.375f);
    Frame();
    ExpectVerts(s->geometry().verts, {{0, 0}, {0, 50}, {50, 50}, {50, 0}, {0, 0}, {50, 0}, {50, -50}, {50, -50}});
    s->SetFillAmount(0.0f);
    Frame();
    EXPECT_TRUE(s->geometry().verts.empty());
}

TEST_F(GeometryTest, SimpleHorizontalFillAndFlipAndPadding) {
    uikit::UISpriteData d;
    d.name = "bar";
    d.x = 32;
    d.width = 32;
    d.height = 16;
    auto* atlas = MakeAtlas({d});
    auto* s = Child(root, "S")->AddComponent<uikit::UISprite>();
    s->SetAtlas(atlas);
    s->SetSpriteName("bar");
    s->SetDimensions(200, 20);
    s->SetPivot(uikit::UIWidget::Pivot::Left);
    s->SetType(uikit::UISprite::Type::Filled);
    s->SetFillDirection(uikit::UISprite::FillDirection::Horizontal);
    s->SetFillAmount(0.5f);
    Frame();
    ExpectVerts(s->geometry().verts, {{0, -10}, {0, 10}, {100, 10}, {100, -10}});
    ExpectUvs(s->geometry().uvs, {{0.5f, 0.75f}, {0.5f, 1}, {0.75f, 1}, {0.75f, 0.75f}});

    s->SetType(uikit::UISprite::Type::Simple);
    s->SetFlip(uikit::UISprite::Flip::Horizontally);
    Frame();
    EXPECT_NEAR(s->geometry().uvs[0].x, 1.0f, 1e-6f);
    EXPECT_NEAR(s->geometry().uvs[2].x, 0.5f, 1e-6f);

    // Padding is part of the sprite's size: 8 of 40 pixels on the left is a fifth of the width.
    atlas->mSprites[0].paddingLeft = 8;
    s->SetFlip(uikit::UISprite::Flip::Nothing);
    s->MarkAsChanged();
    Frame();
    EXPECT_NEAR(s->geometry().verts[0].x, 40.0f, 1e-4f);
}

TEST_F(GeometryTest, AtlasWithoutSpritesFallsBackWithAnError) {
    auto* atlas = MakeAtlas({});
    atlas->gameObject()->SetName("Empty");
    auto* s = Child(root, "S")->AddComponent<uikit::UISprite>();
    s->SetAtlas(atlas);
    Frame();
    EXPECT_TRUE(s->geometry().verts.empty());
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "Empty seems to have a null sprite!"));

    // Without a name the first sprite is drawn.
    uikit::UISpriteData d;
    d.name = "first";
    d.width = d.height = 8;
    atlas->mSprites = {d};
    s->MarkAsChanged();
    Frame();
    EXPECT_EQ(s->geometry().verts.size(), 4u);
    ASSERT_NE(s->GetAtlasSprite(), nullptr);
    EXPECT_EQ(s->GetAtlasSprite()->name, "first");
}

// A metrics double: every glyph 10 wide, lines 20 high.
struct TenWide : uikit::TextMetrics {
    float Advance(char32_t, int, const uikit::UIFont*) const override { return 10; }
    float LineHeight(int, const uikit::UIFont*) const override { return 20; }
};

TEST_F(GeometryTest, LabelPrintsFromTheMetricsAndFollowsFontReplacement) {
    auto* l = Child(root, "L")->AddComponent<uikit::UILabel>();
    l->SetText("ab c");
    // The fixed-advance default: half the size per character.
    EXPECT_EQ(l->printedSize(), Vector2(32, 16));
    uikit::TextMetrics::Set(std::make_shared<TenWide>());
    l->SetText("ab c\nde");
    EXPECT_EQ(l->printedSize(), Vector2(40, 40));
    l->SetOverflowMethod(uikit::UILabel::Overflow::ResizeFreely);
    Frame();
    EXPECT_EQ(l->width(), 40);
    EXPECT_EQ(l->height(), 40);
    // One quad per printed character: a, b, c, d, e.
    EXPECT_EQ(l->geometry().verts.size(), 20u);

    auto* f1 = Child(root, "F1")->AddComponent<uikit::UIFont>();
    auto* f2 = Child(root, "F2")->AddComponent<uikit::UIFont>();
    f2->SetMaterial(std::make_shared<engine::Material>("Font2"));
    l->SetBitmapFont(f1);
    Frame();
    f1->SetReplacement(f2);
    Frame();
    ASSERT_EQ(panel->drawCallCount(), 1);
    EXPECT_EQ(panel->drawCalls()[0]->baseMaterial->GetShaderName(), "Font2");
    uikit::TextMetrics::Set(nullptr);
}

TEST_F(GeometryTest, TextureMoveXScrollsTheUvWindowAndRebuilds) {
    auto* t = Child(root, "T")->AddComponent<uikit::UITexture>();
    t->SetMainTexture(std::make_shared<engine::Texture2D>(16, 16));
    Frame();
    EXPECT_EQ(t->geometry().uvs[0], Vector2(0, 0));
    t->SetMoveX(0.25f);
    EXPECT_EQ(t->uvRect(), engine::Rect(0.25f, 0, 1, 1));
    EXPECT_TRUE(t->isChanged());
    Frame();
    // The window runs from 0.25 to 1.25.
    EXPECT_NEAR(t->geometry().uvs[0].x, 0.25f, 1e-6f);
    EXPECT_NEAR(t->geometry().uvs[2].x, 1.25f, 1e-6f);
}

TEST_F(GeometryTest, EveryFilledVertexHasDepthZeroAndTheDrawingColour) {
    // The colour carries the panel's alpha; each kind of fill writes it into every vertex.
    uikit::UISpriteData d;
    d.name = "box";
    d.width = d.height = 32;
    d.borderLeft = d.borderRight = d.borderTop = d.borderBottom = 8;
    auto* atlas = MakeAtlas({d});
    const engine::Color c(0.9f, 0.6f, 0.3f, 0.8f);
    panel->SetAlpha(0.5f);
    std::vector<uikit::UIWidget*> widgets;
    for (auto type : {uikit::UISprite::Type::Simple, uikit::UISprite::Type::Sliced}) {
        auto* s = Child(root, "S")->AddComponent<uikit::UISprite>();
        s->SetAtlas(atlas);
        s->SetSpriteName("box");
        s->SetType(type);
        widgets.push_back(s);
    }
    auto* l = Child(root, "L")->AddComponent<uikit::UILabel>();
    l->SetText("a b");
    widgets.push_back(l);
    auto* t = Child(root, "T")->AddComponent<uikit::UITexture>();
    t->SetMainTexture(std::make_shared<engine::Texture2D>(16, 16));
    widgets.push_back(t);
    for (auto* w : widgets) {
        w->SetColor(c);
        w->transform()->SetLocalPosition(Vector3(10, 20, 7));
    }
    Frame();
    const size_t want[] = {4, 36, 8, 4};
    for (size_t k = 0; k < widgets.size(); ++k) {
        const auto& g = widgets[k]->geometry();
        ASSERT_EQ(g.verts.size(), want[k]) << "widget " << k;
        ASSERT_EQ(g.cols.size(), want[k]) << "widget " << k;
        ASSERT_EQ(g.rtpVerts.size(), want[k]) << "widget " << k;
        for (size_t i = 0; i < want[k]; ++i) {
            EXPECT_EQ(g.verts[i].z, 0.0f) << "widget " << k << " vertex " << i;
            EXPECT_EQ(g.rtpVerts[i], g.verts[i] + Vector3(10, 20, 7)) << "widget " << k << " vertex " << i;
            EXPECT_EQ(g.cols[i], engine::Color(0.9f, 0.6f, 0.3f, 0.4f)) << "widget " << k << " vertex " << i;
        }
    }
}

TEST_F(GeometryTest, UnchangedWidgetsAreNotRefilledAndMovedOnesAreRebatched) {
    auto* t = Child(root, "T")->AddComponent<uikit::UITexture>();
    t->SetMainTexture(std::make_shared<engine::Texture2D>(16, 16));
    t->SetDimensions(10, 10);
    Frame();
    ASSERT_EQ(panel->drawCallCount(), 1);
    const auto* dc = panel->drawCalls()[0].get();
    EXPECT_NEAR(dc->verts()[0].x, -5, 1e-4f);
    const Vector3* before = t->geometry().verts.data();
    Frame();
    EXPECT_FALSE(t->isChanged());
    EXPECT_EQ(t->geometry().verts.data(), before);
    // Moving the widget moves its vertices in the draw call, without a refill.
    t->transform()->SetLocalPosition(Vector3(100, 0, 0));
    Frame();
    EXPECT_NEAR(panel->drawCalls()[0]->verts()[0].x, 95, 1e-3f);
    // Alpha 0 drops the widget from the draw calls.
    t->SetAlpha(0);
    Frame();
    EXPECT_EQ(panel->drawCallCount(), 0);
}

}  // namespace
}  // namespace uikittest
