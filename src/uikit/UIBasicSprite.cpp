/*
 * Builds a sprite's quads as positions, uvs and colours. Fill stores the outer and inner uv
 * rectangles, then hands over to the routine for the current type. Those routines read the stored
 * rectangles, take their area from drawingDimensions and their tint from drawingColor. Sliced and
 * advanced sprites share the grid from SliceGrid, and fall back on SimpleFill without a border;
 * tiled areas go through TileRect. The three lists must grow in step, since one index describes
 * one vertex.
 */
#include "uikit/UIBasicSprite.h"

#include <cmath>

namespace uikit {
namespace {

Vector2 Lerp2(const Vector2& a, const Vector2& b, float t) { return Vector2(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t); }

// One point of a quadrant fan in positions and uvs.
struct Pt {
    Vector2 p, t;
};
// Position and uv move by the same share, so a cut edge shows the texture point that lay there in
// the full sprite.
Pt Mix(const Pt& a, const Pt& b, float k) { return {Lerp2(a.p, b.p, k), Lerp2(a.t, b.t, k)}; }

}  // namespace

void UIBasicSprite::SetFillAmount(float f) {
    // Clamping comes before the comparison, so asking for 1.5 on a full sprite counts as no change
    // and causes no rebuild.
    f = engine::Mathf::Clamp01(f);
    if (f == mFillAmount) return;
    mFillAmount = f;
    MarkAsChanged();
}

bool UIBasicSprite::hasBorder() const {
    Vector4 b = border();
    return b.x != 0 || b.y != 0 || b.z != 0 || b.w != 0;
}

Vector4 UIBasicSprite::drawingUVs() const {
    float x0 = mOuterUV.xMin(), y0 = mOuterUV.yMin(), x1 = mOuterUV.xMax(), y1 = mOuterUV.yMax();
    bool h = mFlip == Flip::Horizontally || mFlip == Flip::Both;
    bool v = mFlip == Flip::Vertically || mFlip == Flip::Both;
    // A flip swaps the uv ends and leaves the positions alone: with outer x from 0.2 to 0.5, a
    // horizontal flip puts 0.5 on the left and 0.2 on the right.
    return Vector4(h ? x1 : x0, v ? y1 : y0, h ? x0 : x1, v ? y0 : y1);
}

Color UIBasicSprite::drawingColor() const {
    Color c = mColor;
    c.a = finalAlpha();
    // The final alpha must already be in place here: (1, 0.5, 0) at alpha 0.5 becomes (0.5, 0.25,
    // 0, 0.5).
    if (premultipliedAlpha()) c = Color(c.r * c.a, c.g * c.a, c.b * c.a, c.a);
    return c;
}

void UIBasicSprite::Fill(VertexList& verts, UvList& uvs, ColorList& cols,
                         const Rect& outer, const Rect& inner) {
    // Stored before the switch because the fill routines take no rectangles of their own.
    mOuterUV = outer;
    mInnerUV = inner;
    switch (mType) {
        case Type::Simple: SimpleFill(verts, uvs, cols); break;
        case Type::Sliced: SlicedFill(verts, uvs, cols); break;
        case Type::Tiled: TiledFill(verts, uvs, cols); break;
        case Type::Filled: FilledFill(verts, uvs, cols); break;
        case Type::Advanced: AdvancedFill(verts, uvs, cols); break;
    }
}

void UIBasicSprite::SimpleFill(VertexList& verts, UvList& uvs, ColorList& cols) {
    Vector4 v = drawingDimensions(), u = drawingUVs();
    WriteRect(verts.extend(4), uvs.extend(4), cols.extend(4), v.x, v.y, v.z, v.w, u.x, u.y, u.z, u.w, drawingColor());
}

void UIBasicSprite::SliceGrid(const Vector4& border, float* x, float* y, float* u, float* w) const {
    Vector4 v = drawingDimensions();
    // The border arrives in atlas pixels and is scaled to local units before it is laid against
    // the drawing area.
    Vector4 b = border * pixelSize();
    bool fh = mFlip == Flip::Horizontally || mFlip == Flip::Both;
    bool fv = mFlip == Flip::Vertically || mFlip == Flip::Both;
    // A flipped sprite shows its right border on the left, and its uvs run the other way.
    float bl = fh ? b.z : b.x, br = fh ? b.x : b.z, bb = fv ? b.w : b.y, bt = fv ? b.y : b.w;
    // An area from 0 to 100 with borders of 10 left and 20 right gives edges 0, 10, 80 and 100.
    // The borders keep their size and the middle takes the rest.
    x[0] = v.x, x[1] = v.x + bl, x[2] = v.z - br, x[3] = v.z;
    y[0] = v.y, y[1] = v.y + bb, y[2] = v.w - bt, y[3] = v.w;
    float u0 = mOuterUV.xMin(), u1 = mInnerUV.xMin(), u2 = mInnerUV.xMax(), u3 = mOuterUV.xMax();
    float v0 = mOuterUV.yMin(), v1 = mInnerUV.yMin(), v2 = mInnerUV.yMax(), v3 = mOuterUV.yMax();
    if (fh) u[0] = u3, u[1] = u2, u[2] = u1, u[3] = u0;
    else u[0] = u0, u[1] = u1, u[2] = u2, u[3] = u3;
    if (fv) w[0] = v3, w[1] = v2, w[2] = v1, w[3] = v0;
    else w[0] = v0, w[1] = v1, w[2] = v2, w[3] = v3;
}

void UIBasicSprite::SlicedFill(VertexList& verts, UvList& uvs, ColorList& cols) {
    Vector4 b = border();
    // SimpleFill does not look at mFillCenter, so a sprite without a border is drawn whole even
    // with its centre turned off.
    if (b.x == 0 && b.y == 0 && b.z == 0 && b.w == 0) return SimpleFill(verts, uvs, cols);
    float x[4], y[4], u[4], w[4];
    SliceGrid(b, x, y, u, w);
    const Color c = drawingColor();
    // The quads column by column, written in place.
    const bool centre = mFillCenter;
    // Must match the number of quad calls below: room for 36 or 32 vertices is claimed up front,
    // and each call fills four. One too few would leave unwritten vertices, one too many would
    // write past the claimed room.
    const size_t quads = centre ? 9 : 8;
    Vector3* pv = verts.extend(quads * 4);
    Vector2* pu = uvs.extend(quads * 4);
    Color* pc = cols.extend(quads * 4);
    auto quad = [&](int i, int j) {
        WriteRect(pv, pu, pc, x[i], y[j], x[i + 1], y[j + 1], u[i], w[j], u[i + 1], w[j + 1], c);
        pv += 4, pu += 4, pc += 4;
    };
    quad(0, 0), quad(0, 1), quad(0, 2);
    quad(1, 0);
    if (centre) quad(1, 1);
    quad(1, 2);
    quad(2, 0), quad(2, 1), quad(2, 2);
}

void UIBasicSprite::TileRect(VertexList& verts, UvList& uvs, ColorList& cols, float x0, float y0, float x1, float y1, const Color& c) const {
    const auto& tex = mainTextureRef();
    if (!tex) return;
    // Tile size in local units: an inner uv width of 0.25 on a 256-pixel texture at pixelSize 1
    // gives tiles 64 wide.
    float tw = mInnerUV.width * tex->GetWidth() * pixelSize();
    float th = mInnerUV.height * tex->GetHeight() * pixelSize();
    // Tiles under two units would make a flood of quads.
    if (tw < 2 || th < 2) return;
    float u0 = mInnerUV.xMin(), v0 = mInnerUV.yMin();
    for (float y = y0; y < y1; y += th) {
        // The last row is cut, not squeezed: 100 units of height with 64-unit tiles leave a second
        // row of 36, which shows 36/64 = 0.5625 of the tile's uv height. Columns work the same
        // way.
        float ye = std::min(y + th, y1);
        float ve = v0 + mInnerUV.height * (ye - y) / th;
        for (float x = x0; x < x1; x += tw) {
            float xe = std::min(x + tw, x1);
            float ue = u0 + mInnerUV.width * (xe - x) / tw;
            AddQuad(verts, uvs, cols, {x, y}, {x, ye}, {xe, ye}, {xe, y}, {u0, v0}, {u0, ve}, {ue, ve}, {ue, v0}, c);
        }
    }
}

void UIBasicSprite::TiledFill(VertexList& verts, UvList& uvs, ColorList& cols) {
    Vector4 v = drawingDimensions();
    TileRect(verts, uvs, cols, v.x, v.y, v.z, v.w, drawingColor());
}

void UIBasicSprite::AdvancedFill(VertexList& verts, UvList& uvs, ColorList& cols) {
    Vector4 b = border();
    if (b.x == 0 && b.y == 0 && b.z == 0 && b.w == 0) return SimpleFill(verts, uvs, cols);
    float x[4], y[4], u[4], w[4];
    SliceGrid(b, x, y, u, w);
    Color c = drawingColor();
    // i counts columns from the left and j rows from the bottom, following the order of the edges
    // from SliceGrid.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            // Corners are always stretched; the centre and the edges follow their own setting.
            AdvancedType t = AdvancedType::Sliced;
            if (i == 1 && j == 1) t = centerType;
            else if (i == 0 && j == 1) t = leftType;
            else if (i == 2 && j == 1) t = rightType;
            else if (i == 1 && j == 0) t = bottomType;
            else if (i == 1 && j == 2) t = topType;
            if (t == AdvancedType::Invisible) continue;
            if (t == AdvancedType::Tiled) {
                TileRect(verts, uvs, cols, x[i], y[j], x[i + 1], y[j + 1], c);
                continue;
            }
            AddQuad(verts, uvs, cols, {x[i], y[j]}, {x[i], y[j + 1]}, {x[i + 1], y[j + 1]}, {x[i + 1], y[j]}, {u[i], w[j]},
                  {u[i], w[j + 1]}, {u[i + 1], w[j + 1]}, {u[i + 1], w[j]}, c);
        }
}

void UIBasicSprite::FilledFill(VertexList& verts, UvList& uvs, ColorList& cols) {
    // Returns before any list grows, so an almost empty fill adds no sliver of a quad.
    if (mFillAmount < 0.001f) return;
    Vector4 v = drawingDimensions(), u = drawingUVs();
    Color c = drawingColor();
    float f = mFillAmount;
    if (mFillDirection == FillDirection::Horizontal || mFillDirection == FillDirection::Vertical) {
        if (mFillDirection == FillDirection::Horizontal) {
            // Position and uv are cut by the same share, so the sprite is cropped and not
            // squashed. From 0 to 200 at 0.25, the plain fill keeps 0 to 50 and the inverted one
            // 150 to 200.
            if (mInvert) v.x = v.z - (v.z - v.x) * f, u.x = u.z - (u.z - u.x) * f;
            else v.z = v.x + (v.z - v.x) * f, u.z = u.x + (u.z - u.x) * f;
        } else {
            if (mInvert) v.y = v.w - (v.w - v.y) * f, u.y = u.w - (u.w - u.y) * f;
            else v.w = v.y + (v.w - v.y) * f, u.w = u.y + (u.w - u.y) * f;
        }
        AddQuad(verts, uvs, cols, {v.x, v.y}, {v.x, v.w}, {v.z, v.w}, {v.z, v.y}, {u.x, u.y}, {u.x, u.w}, {u.z, u.w}, {u.z, u.y}, c);
        return;
    }
    // Radial fills sweep quadrants about a centre. Each quadrant runs from its start edge S
    // through its corner K to its end edge E; a part of it is the wedge up to the angle
    // (amount x 90 degrees), measured in the quadrant's own 0..1 square.
    auto quadrant = [&](const Pt& C, const Pt& S, const Pt& K, const Pt& E, float a) {
        // Callers pass raw shares such as f * 4 - 1. Clamping turns a quadrant already passed into
        // a full one and one not yet reached into nothing.
        a = engine::Mathf::Clamp01(a);
        if (a <= 0.0f) return;
        if (a >= 1.0f) return AddQuad(verts, uvs, cols, C.p, S.p, K.p, E.p, C.t, S.t, K.t, E.t, c);
        float theta = a * engine::Mathf::PI * 0.5f;
        // Up to 45 degrees the sweep line meets the side from S to K, at tan(theta) from S: an
        // amount of 1/3 is 30 degrees, about 0.58 of the way. Repeating P collapses the quad to a
        // triangle.
        if (theta <= engine::Mathf::PI * 0.25f) {
            Pt P = Mix(S, K, std::tan(theta));
            AddQuad(verts, uvs, cols, C.p, S.p, P.p, P.p, C.t, S.t, P.t, P.t, c);
        } else {
            // Past 45 degrees the line meets the side from K to E, so the distance is measured
            // back from E: 2/3 is 60 degrees, and tan(30) puts P about 0.58 of the way from E to
            // K.
            Pt P = Mix(E, K, std::tan(engine::Mathf::PI * 0.5f - theta));
            AddQuad(verts, uvs, cols, C.p, S.p, K.p, P.p, C.t, S.t, K.t, P.t, c);
        }
    };
    // Midpoints of the area and of its uvs, which arrive already flipped, so the radial cases need
    // no flip handling.
    float mx = (v.x + v.z) * 0.5f, my = (v.y + v.w) * 0.5f, mu = (u.x + u.z) * 0.5f, mv = (u.y + u.w) * 0.5f;
    Pt BL{{v.x, v.y}, {u.x, u.y}}, TL{{v.x, v.w}, {u.x, u.w}}, TR{{v.z, v.w}, {u.z, u.w}}, BR{{v.z, v.y}, {u.z, u.y}};
    Pt T{{mx, v.w}, {mu, u.w}}, B{{mx, v.y}, {mu, u.y}}, L{{v.x, my}, {u.x, mv}}, R{{v.z, my}, {u.z, mv}};
    Pt M{{mx, my}, {mu, mv}};
    switch (mFillDirection) {
        case FillDirection::Radial90:  // about the bottom-left corner, from the top edge
            // Inverting swaps the start and end edges, so the same wedge grows from the other
            // side.
            if (mInvert) quadrant(BL, BR, TR, TL, f);
            else quadrant(BL, TL, TR, BR, f);
            break;
        case FillDirection::Radial180:  // about the bottom centre, from the left edge over the top
            if (mInvert) {
                // Each half takes half the amount: at 0.75 the first gets 1.5, clamped to full,
                // and the second 0.5.
                quadrant(B, BR, TR, T, f * 2);
                quadrant(B, T, TL, BL, f * 2 - 1);
            } else {
                quadrant(B, BL, TL, T, f * 2);
                quadrant(B, T, TR, BR, f * 2 - 1);
            }
            break;
        default:  // Radial360: about the centre, clockwise from the top (counter-clockwise inverted)
            if (mInvert) {
                quadrant(M, T, TL, L, f * 4);
                quadrant(M, L, BL, B, f * 4 - 1);
                quadrant(M, B, BR, R, f * 4 - 2);
                quadrant(M, R, TR, T, f * 4 - 3);
            } else {
                // At 0.6 the four shares are 2.4, 1.4, 0.4 and -0.6: two full quadrants, one
                // partial and one left out. The order of the calls sets the direction of the
                // sweep.
                quadrant(M, T, TR, R, f * 4);
                quadrant(M, R, BR, B, f * 4 - 1);
                quadrant(M, B, BL, L, f * 4 - 2);
                quadrant(M, L, TL, T, f * 4 - 3);
            }
            break;
    }
}

}  // namespace uikit
