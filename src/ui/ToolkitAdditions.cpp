/*
 * Builds sprite geometry whose outline is given by rates or an edge count. The fill functions
 * first call Start, which sets the UV rects on the sprite and reads back its drawing box, UV box
 * and colour. They then place points relative to the box centre and append quads to the caller's
 * lists, leaving earlier entries in place.
 */
#include "ui/ToolkitAdditions.h"

#include <cmath>

#include "engine/GameObject.h"

namespace ui {

void SetActive(engine::Component& c, bool isActive) {
    if (auto* go = c.gameObject()) go->SetActive(isActive);
}

// Moves from c towards o separately on each axis. Rates are not clamped: from 10 to 20, a rate of
// 0.5 gives 15 and 2 gives 30.
Vector2 CalcVector2Rate(const Vector2& c, const Vector2& o, const Vector2& r) {
    return Vector2(c.x + (o.x - c.x) * r.x, c.y + (o.y - c.y) * r.y);
}

Vector3 CalcVector3Rate(const Vector2& c, const Vector3& o, const Vector2& r) {
    return Vector3(c.x + (o.x - c.x) * r.x, c.y + (o.y - c.y) * r.y, 0.0f);
}

namespace {
// In v and u, x and y hold one corner and z and w the opposite one; c and uc are the midpoints of
// those boxes.
struct Frame {
    engine::Vector4 v, u;
    Vector2 c, uc;
    Color k;
};
Frame Start(uikit::UIBasicSprite& s, const Rect& outer, const Rect& inner) {
    // Must come before the reads below, so that the UVs are taken with the new rects set.
    s.SetUVRects(outer, inner);
    Frame f{s.drawingDimensions(), s.drawingUVs(), {}, {}, s.drawingColor()};
    f.c = Vector2((f.v.x + f.v.z) * 0.5f, (f.v.y + f.v.w) * 0.5f);
    f.uc = Vector2((f.u.x + f.u.z) * 0.5f, (f.u.y + f.u.w) * 0.5f);
    return f;
}
}  // namespace

void HexgonFill(uikit::UIBasicSprite& s, uikit::VertexList& verts, uikit::UvList& uvs,
                uikit::ColorList& cols, const Rect& outer, const Rect& inner, const std::vector<Vector2>& dots) {
    Frame f = Start(s, outer, inner);
    // Fewer than six rates count as centre points.
    Vector2 P[6], T[6];
    for (int k = 0; k < 6; ++k) {
        Vector2 d = size_t(k) < dots.size() ? dots[size_t(k)] : Vector2(0, 0);
        // Rates are measured from the centre towards the (x, y) corner, so 1 reaches that corner
        // and -1 the opposite one. In a box from 0 to 100, a rate of 0.5 gives 25.
        P[k] = Vector2(f.c.x + (f.v.x - f.c.x) * d.x, f.c.y + (f.v.y - f.c.y) * d.y);
        T[k] = Vector2(f.uc.x + (f.u.x - f.uc.x) * d.x, f.uc.y + (f.u.y - f.uc.y) * d.y);
    }
    // The two quads share the edge between points 0 and 2, so the outline runs 0, 4, 1, 2, 5, 3
    // and the rates must be supplied to suit that order.
    uikit::AddQuad(verts, uvs, cols, P[0], P[4], P[1], P[2], T[0], T[4], T[1], T[2], f.k);
    uikit::AddQuad(verts, uvs, cols, P[3], P[0], P[2], P[5], T[3], T[0], T[2], T[5], f.k);
}

void CircleFill(uikit::UIBasicSprite& s, uikit::VertexList& verts, uikit::UvList& uvs,
                uikit::ColorList& cols, const Rect& outer, const Rect& inner, int edges, float offsetAngle) {
    Frame f = Start(s, outer, inner);
    // Stops before the division by edges; the sprite's UV rects have already been set by then.
    if (edges < 1) return;
    // Separate half sizes make the shape an ellipse when the box is not square.
    float hw = (f.v.z - f.v.x) * 0.5f, hh = (f.v.w - f.v.y) * 0.5f;
    float huw = (f.u.z - f.u.x) * 0.5f, huh = (f.u.w - f.u.y) * 0.5f;
    auto at = [&](int k, Vector2& p, Vector2& t) {
        float th = offsetAngle * 0.017453292f + (float(k) * 3.1415927f * 2.0f) / float(edges);
        p = Vector2(f.c.x + hw * std::cos(th), f.c.y + hh * std::sin(th));
        t = Vector2(f.uc.x + huw * std::cos(th), f.uc.y + huh * std::sin(th));
    };
    // Two segments per quad; an odd count draws its last quad over the first segment again.
    for (int i = 0; i < edges; i += 2) {
        Vector2 p0, p1, p2, t0, t1, t2;
        at(i, p0, t0);
        at(i + 1, p1, t1);
        at(i + 2, p2, t2);
        uikit::AddQuad(verts, uvs, cols, f.c, p2, p1, p0, f.uc, t2, t1, t0, f.k);
    }
}

void RectFill(uikit::UIBasicSprite& s, uikit::VertexList& verts, uikit::UvList& uvs,
              uikit::ColorList& cols, const Rect& outer, const Rect& inner, const Vector2& bl, const Vector2& tl,
              const Vector2& tr, const Vector2& br, bool isUV) {
    Frame f = Start(s, outer, inner);
    auto move = [](const Vector2& c, float x, float y, const Vector2& r) {
        return Vector2(c.x + (x - c.x) * r.x, c.y + (y - c.y) * r.y);
    };
    Vector2 pbl = move(f.c, f.v.x, f.v.y, bl), ptl = move(f.c, f.v.x, f.v.w, tl);
    Vector2 ptr = move(f.c, f.v.z, f.v.w, tr), pbr = move(f.c, f.v.z, f.v.y, br);
    // With isUV the texture corners move by the same rates, so the image is cropped in place.
    // Otherwise the whole image is stretched to the moved corners.
    if (isUV) {
        Vector2 tbl = move(f.uc, f.u.x, f.u.y, bl), ttl = move(f.uc, f.u.x, f.u.w, tl);
        Vector2 ttr = move(f.uc, f.u.z, f.u.w, tr), tbr = move(f.uc, f.u.z, f.u.y, br);
        uikit::AddQuad(verts, uvs, cols, pbl, ptl, ptr, pbr, tbl, ttl, ttr, tbr, f.k);
        return;
    }
    // The average of the moved corners carries the texture's centre, and both quads meet there, so
    // the middle of the image follows the shape.
    Vector2 m((pbl.x + ptl.x + ptr.x + pbr.x) / 4, (pbl.y + ptl.y + ptr.y + pbr.y) / 4);
    uikit::AddQuad(verts, uvs, cols, pbr, ptr, m, pbl, {f.u.z, f.u.y}, {f.u.z, f.u.w}, f.uc,
                                  {f.u.x, f.u.y}, f.k);
    uikit::AddQuad(verts, uvs, cols, m, ptr, ptl, pbl, f.uc, {f.u.z, f.u.w}, {f.u.x, f.u.w},
                                  {f.u.x, f.u.y}, f.k);
}

}  // namespace ui
