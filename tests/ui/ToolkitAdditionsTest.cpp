// The custom-shape fills, the rate points and SetActive against values worked out by hand.
//
// The fills run on a texture widget 100 x 60 with its pivot at the bottom left, so the drawing
// rectangle is (0, 0)-(100, 60) and its centre (50, 30); the outer uv rectangle is the
// texture's lower right quarter, (0.5, 0)-(1, 0.5), centre (0.75, 0.25).
#include <cmath>

#include "UiFixture.h"
#include "ui/ToolkitAdditions.h"
#include "uikit/UILabel.h"
#include "uikit/UITexture.h"
#include "uikit/UITweener.h"
#include "uikit/Tweens.h"

namespace uitest {
namespace {

using engine::Color;
using engine::Rect;

struct Lists {
    uikit::VertexList verts;
    uikit::UvList uvs;
    uikit::ColorList cols;
};

class ShapeAdditionsTest : public UiTest {
protected:
    ShapeAdditionsTest() {
        tex = Child(root, "Shape")->AddComponent<uikit::UITexture>();
        tex->SetPivot(uikit::UIWidget::Pivot::BottomLeft);
        tex->SetDimensions(100, 60);
        tex->SetColor(kColor);
        // What a fill appends after must stay as it was.
        out.verts.push_back(Vector3(-1, -1, -1));
        out.uvs.push_back(Vector2(-1, -1));
        out.cols.push_back(Color(0, 0, 0, 0));
    }

    // The entries appended after the one placed first, checked against the expected points;
    // every vertex has z 0 and the widget's colour.
    void Expect(const std::vector<Vector2>& wantV, const std::vector<Vector2>& wantU) {
        ASSERT_EQ(out.verts.size(), wantV.size() + 1);
        ASSERT_EQ(out.uvs.size(), wantU.size() + 1);
        ASSERT_EQ(out.cols.size(), wantV.size() + 1);
        EXPECT_EQ(out.verts[0], Vector3(-1, -1, -1));
        for (size_t i = 0; i < wantV.size(); ++i) {
            EXPECT_NEAR(out.verts[i + 1].x, wantV[i].x, 1e-3f) << "vertex " << i;
            EXPECT_NEAR(out.verts[i + 1].y, wantV[i].y, 1e-3f) << "vertex " << i;
            EXPECT_EQ(out.verts[i + 1].z, 0.0f) << "vertex " << i;
            EXPECT_NEAR(out.uvs[i + 1].x, wantU[i].x, 1e-5f) << "uv " << i;
            EXPECT_NEAR(out.uvs[i + 1].y, wantU[i].y, 1e-5f) << "uv " << i;
            EXPECT_EQ(out.cols[i + 1], kColor) << "colour " << i;
        }
    }

    static constexpr Color kColor = Color(1, 0.5f, 0.25f, 0.8f);
    const Rect outer = Rect(0.5f, 0, 0.5f, 0.5f);
    const Rect inner = Rect(0.6f, 0.1f, 0.3f, 0.3f);
    uikit::UITexture* tex = nullptr;
    Lists out;
};

TEST_F(ShapeAdditionsTest, HexgonFillMeasuresRatesTowardsTheBottomLeft) {
    // Corners at the middle of the top and bottom edges: P = (50 - 50 x, 30 - 30 y) and
    // T = (0.75 - 0.25 x, 0.25 - 0.25 y) for each rate (x, y).
    std::vector<Vector2> dots = {{0.866f, -0.5f}, {-0.866f, -0.5f}, {-0.866f, 0.5f},
                                 {0.866f, 0.5f},  {0, -1},          {0, 1}};
    ui::HexgonFill(*tex, out.verts, out.uvs, out.cols, outer, inner, dots);
    Vector2 P[6] = {{6.7f, 45}, {93.3f, 45}, {93.3f, 15}, {6.7f, 15}, {50, 60}, {50, 0}};
    Vector2 T[6] = {{0.5335f, 0.375f}, {0.9665f, 0.375f}, {0.9665f, 0.125f},
                    {0.5335f, 0.125f}, {0.75f, 0.5f},     {0.75f, 0}};
    Expect({P[0], P[4], P[1], P[2], P[3], P[0], P[2], P[5]}, {T[0], T[4], T[1], T[2], T[3], T[0], T[2], T[5]});
    // The fill keeps the rectangles it was given.
    EXPECT_EQ(tex->drawingUVs(), Vector4(0.5f, 0, 1, 0.5f));
}

TEST_F(ShapeAdditionsTest, HexgonFillWithoutSixRatesPutsTheMissingPointsOnTheCentre) {
    ui::HexgonFill(*tex, out.verts, out.uvs, out.cols, outer, inner, {{1, 1}});
    Vector2 c(50, 30), uc(0.75f, 0.25f), p0(0, 0), t0(0.5f, 0);
    Expect({p0, c, c, c, c, p0, c, c}, {t0, uc, uc, uc, uc, t0, uc, uc});
}

TEST_F(ShapeAdditionsTest, CircleFillFansTwoSegmentsAQuad) {
    // Four edges: fan points at 0, 90, 180, 270 and 360 degrees on the inscribed ellipse.
    ui::CircleFill(*tex, out.verts, out.uvs, out.cols, outer, inner, 4, 0);
    Vector2 c(50, 30), uc(0.75f, 0.25f);
    Vector2 P[5] = {{100, 30}, {50, 60}, {0, 30}, {50, 0}, {100, 30}};
    Vector2 T[5] = {{1, 0.25f}, {0.75f, 0.5f}, {0.5f, 0.25f}, {0.75f, 0}, {1, 0.25f}};
    Expect({c, P[2], P[1], P[0], c, P[4], P[3], P[2]}, {uc, T[2], T[1], T[0], uc, T[4], T[3], T[2]});

    struct Case {
        int edges;
        float offset;
        size_t vertices;
    } cases[] = {{12, 0, 24}, {12, 90, 24}, {3, 0, 8}, {0, 0, 0}, {-2, 0, 0}};
    for (const Case& k : cases) {
        Lists l;
        ui::CircleFill(*tex, l.verts, l.uvs, l.cols, outer, inner, k.edges, k.offset);
        EXPECT_EQ(l.verts.size(), k.vertices) << k.edges << " edges";
        EXPECT_EQ(l.uvs.size(), k.vertices) << k.edges << " edges";
        if (k.vertices == 0) continue;
        // The fourth vertex of the first quad is fan point 0.
        Vector3 first = l.verts[3];
        Vector2 want = k.offset == 90 ? Vector2(50, 60) : Vector2(100, 30);
        EXPECT_NEAR(first.x, want.x, 1e-3f) << k.edges << " edges, offset " << k.offset;
        EXPECT_NEAR(first.y, want.y, 1e-3f) << k.edges << " edges, offset " << k.offset;
    }
}

TEST_F(ShapeAdditionsTest, RectFillCropsOrWarps) {
    // The bottom corners halfway up to the centre: the bottom edge at y 15.
    Vector2 half(1, 0.5f), whole(1, 1);
    ui::RectFill(*tex, out.verts, out.uvs, out.cols, outer, inner, half, whole, whole, half, true);
    // Crop: the uvs move with the corners, showing the upper three quarters (v .125 to .5).
    Expect({{0, 15}, {0, 60}, {100, 60}, {100, 15}}, {{0.5f, 0.125f}, {0.5f, 0.5f}, {1, 0.5f}, {1, 0.125f}});

    // Warp: the whole image about the corners' mean, (50, 37.5), which takes the image centre.
    out = Lists{};
    out.verts.push_back(Vector3(-1, -1, -1));
    out.uvs.push_back(Vector2(-1, -1));
    out.cols.push_back(Color(0, 0, 0, 0));
    ui::RectFill(*tex, out.verts, out.uvs, out.cols, outer, inner, half, whole, whole, half, false);
    Vector2 m(50, 37.5f);
    Expect({{100, 15}, {100, 60}, m, {0, 15}, m, {100, 60}, {0, 60}, {0, 15}},
           {{1, 0}, {1, 0.5f}, {0.75f, 0.25f}, {0.5f, 0}, {0.75f, 0.25f}, {1, 0.5f}, {0.5f, 0.5f}, {0.5f, 0}});
}

TEST_F(ShapeAdditionsTest, RectFillCropOfAFlippedSpriteUsesTheFlippedUvs) {
    // Flipped across, the uvs run from 1 on the left to 0.5 on the right.
    tex->SetFlip(uikit::UIBasicSprite::Flip::Horizontally);
    Vector2 half(0.5f, 1), whole(1, 1);
    ui::RectFill(*tex, out.verts, out.uvs, out.cols, outer, inner, half, half, whole, whole, true);
    Expect({{25, 0}, {25, 60}, {100, 60}, {100, 0}}, {{0.875f, 0}, {0.875f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0}});
}

TEST_F(ShapeAdditionsTest, RatePointsMoveEachAxisTowardsTheCentre) {
    struct Case {
        Vector2 center, orig, rate, want;
    } cases[] = {
        {{1, 1}, {3, 5}, {1, 1}, {3, 5}},        // the point itself
        {{1, 1}, {3, 5}, {0, 0}, {1, 1}},        // the centre
        {{2, -4}, {6, 4}, {0.5f, 0.25f}, {4, -2}},  // each axis by its own rate
        {{0, 0}, {10, -10}, {-1, 2}, {-10, -20}},   // through the centre and beyond
    };
    for (const Case& k : cases) {
        EXPECT_EQ(ui::CalcVector2Rate(k.center, k.orig, k.rate), k.want);
        EXPECT_EQ(ui::CalcVector3Rate(k.center, Vector3(k.orig.x, k.orig.y, 7), k.rate), Vector3(k.want.x, k.want.y, 0))
            << "z is dropped";
    }
}

TEST_F(ShapeAdditionsTest, SetActiveSetsTheObjectsActiveStateFromCodeAndLua) {
    auto* label = Child(root, "Label")->AddComponent<uikit::UILabel>();
    auto* tween = Child(root, "Tween")->AddComponent<uikit::TweenAlpha>();
    ui::SetActive(*label, false);
    EXPECT_FALSE(label->gameObject()->activeSelf());
    EXPECT_TRUE(label->GetEnabled()) << "the object, not the component";
    ui::SetActive(*label, true);
    EXPECT_TRUE(label->gameObject()->activeSelf());

    StartLua();
    ASSERT_EQ(Run(R"(
        GameObject.Find("UI Root/Shape"):GetComponent("UITexture"):SetActive(false)
        GameObject.Find("UI Root/Tween"):GetComponent("TweenAlpha"):SetActive(false)
    )"), "");
    EXPECT_FALSE(tex->gameObject()->activeSelf());
    EXPECT_FALSE(tween->gameObject()->activeSelf());
}

}  // namespace
}  // namespace uitest
