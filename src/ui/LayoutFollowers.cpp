/*
 * Places and sizes UI elements after other elements. The anchors and size matchers copy a target's
 * edge or size in LateUpdate, while the panel matcher and the height scaler work in separate steps
 * that ItemDealerAdapter runs in a fixed order. Distances between objects are taken from world
 * positions and divided by the world scale to get local units. The two scroll view functions share
 * one helper that computes a clamped panel position, and differ only in how the panel gets there.
 */
#include "ui/LayoutFollowers.h"

#include <algorithm>
#include <cmath>

#include "engine/Debug.h"
#include "engine/GameObject.h"
#include "engine/Mathf.h"

namespace ui {

using engine::Vector2;
using engine::Vector3;
using Pivot = uikit::UIWidget::Pivot;

namespace {

bool IsLeft(Pivot p) { return p == Pivot::TopLeft || p == Pivot::Left || p == Pivot::BottomLeft; }
bool IsRight(Pivot p) { return p == Pivot::TopRight || p == Pivot::Right || p == Pivot::BottomRight; }
bool IsTop(Pivot p) { return p == Pivot::TopLeft || p == Pivot::Top || p == Pivot::TopRight; }
bool IsBottom(Pivot p) { return p == Pivot::BottomLeft || p == Pivot::Bottom || p == Pivot::BottomRight; }

}  // namespace

// Works on local positions, so self and the target must share a parent space for the edges to
// meet. Only the coordinate across the chosen edge is written; the other one stays.
void FollowEdge(engine::Transform* self, Vector3 targetPos, Vector2 size, Pivot pivot, ToLabelPivot toPivot,
                float relativePixel) {
    float w = size.x, h = size.y;
    // The pivot tells which point of the box targetPos is. A box 100 wide with a centre pivot at x
    // = 50 has its left edge at 0, so ToRight with relativePixel 10 gives x = 110.
    float left = IsLeft(pivot) ? targetPos.x : IsRight(pivot) ? targetPos.x - w : targetPos.x - w * 0.5f;
    // y grows upwards: a box 40 high with a bottom pivot at y = 0 has its top at 40.
    float top = IsTop(pivot) ? targetPos.y : IsBottom(pivot) ? targetPos.y + h : targetPos.y + h * 0.5f;
    Vector3 p = self->localPosition();
    switch (toPivot) {
        case ToLabelPivot::ToLeft: p.x = left + relativePixel; break;
        case ToLabelPivot::ToRight: p.x = left + w + relativePixel; break;
        case ToLabelPivot::ToTop: p.y = top + relativePixel; break;
        case ToLabelPivot::ToBottom: p.y = top - h + relativePixel; break;
    }
    self->SetLocalPosition(p);
}

// Follows the widget's box, whereas UILabelAnchor follows the printed text, which can be smaller
// than the label's box.
void UIWidgetAnchor::LateUpdate() {
    uikit::UIWidget* t = target.Get();
    if (!t) return;
    FollowEdge(transform(), t->transform()->localPosition(), t->localSize(), t->pivot(), toPivot, relativePixel);
}

void UILabelAnchor::LateUpdate() {
    uikit::UILabel* t = target.Get();
    if (!t) return;
    // printedSize processes the text first when it changed.
    FollowEdge(transform(), t->transform()->localPosition(), t->printedSize(), t->pivot(), toPivot, relativePixel);
}

// LateUpdate does not look the widget up itself, so without this or a stored reference nothing is
// matched.
void MatchLabelSize::Reset() { selfWidget = GetComponent<uikit::UIWidget>(); }

// Shrinks the matched sides so that a size from an earlier text does not linger; LateUpdate then
// sets the real one.
void MatchLabelSize::OnEnable() {
    uikit::UIWidget* w = selfWidget.Get();
    if (!w) return;
    if (matchX) w->SetWidth(1);
    if (matchY) w->SetHeight(1);
}

void MatchLabelSize::LateUpdate() {
    uikit::UIWidget* w = selfWidget.Get();
    uikit::UILabel* l = targetLabel.Get();
    if (!w || !l) return;
    Vector2 s = l->printedSize();
    // The fraction is cut off, not rounded: a text 80.7 wide with sizeXAdd 20 gives 100.
    if (matchX) w->SetWidth(sizeXAdd + int(s.x));
    if (matchY) w->SetHeight(sizeYAdd + int(s.y));
}

void MatchWidgetSize::Reset() { selfWidget = GetComponent<uikit::UIWidget>(); }

void MatchWidgetSize::LateUpdate() {
    uikit::UIWidget* w = selfWidget.Get();
    uikit::UIWidget* t = targetWidget.Get();
    if (!w || !t) return;
    if (fitWidth) w->SetWidth(sizeXAdd + t->width());
    if (fitHeight) w->SetHeight(sizeYAdd + t->height());
}

void MatchUIPanelHeightChild::Refresh() {
    engine::Transform* a = anchorTrans.Get();
    if (!a) return;
    engine::Transform* t = transform();
    float scale = t->lossyScale().y;
    // A zero scale has no local distance to the anchor; moving by inf or NaN would lose the object.
    if (scale == 0.0f) return;
    Vector3 p = t->localPosition();
    // With the object at world y 10, the anchor at 4, scale 2, mul 1 and add 5, p.y drops by 3 + 5
    // = 8.
    p.y -= add + mul * ((t->position().y - a->position().y) / scale);
    t->SetLocalPosition(p);
}

// Must run before Update2, which overwrites the lastHeight compared here. It does nothing unless
// runOnce is set.
void MatchUIPanelHeight::Update1() {
    if (!panel) panel = GetComponent<uikit::UIPanel>();
    uikit::UIWidget* w = widget.Get();
    if (runOnce && w && float(w->height()) != lastHeight && child) child->Refresh();
}

void MatchUIPanelHeight::Update2() {
    if (!panel) panel = GetComponent<uikit::UIPanel>();
    uikit::UIWidget* w = widget.Get();
    if (!w) return;
    float h = float(w->height());
    if (runOnce) {
        // With runOnce set, a widget that moved but kept its height is not followed.
        if (h == lastHeight) return;
        lastHeight = h;
    }
    float y = w->transform()->localPosition().y;
    // Turns the pivot's y into the widget's centre: at y = 100 and height 40, a bottom pivot gives
    // 120 and a top pivot 80.
    if (IsBottom(w->pivot())) y += h * 0.5f;
    else if (IsTop(w->pivot())) y -= h * 0.5f;
    Vector3 p = transform()->localPosition();
    p.y = y + float(addY);
    transform()->SetLocalPosition(p);
    if (uikit::UIPanel* pn = panel.Get()) {
        // Clears the shift left by scrolling, so the clip region sits at its base place on the
        // moved panel.
        pn->SetClipOffset(Vector2(0, 0));
        engine::Vector4 r = pn->baseClipRegion();
        // Only the height changes; the region's centre and width are kept.
        r.w = h + float(addHeight);
        pn->SetBaseClipRegion(r);
    }
    // Comes after the panel has moved, because the child measures its distance to the anchor from
    // world positions.
    if (child) child->Refresh();
}

void ScaleWidgetHeightToAnchor::Update1() {
    if (!widget) widget = GetComponent<uikit::UIWidget>();
    engine::Transform* anchor = anchorTrans.Get();
    uikit::UIWidget* w = widget.Get();
    if (!anchor || !w) return;
    float a = anchor->position().y;
    // The higher of the two points ends the widget, so bottomTrans can only shorten it when mul is
    // positive.
    if (engine::Transform* bottom = bottomTrans.Get()) a = std::max(a, bottom->position().y);
    float scale = transform()->lossyScale().y;
    if (scale == 0.0f) return;  // no height in local units: the widget would get an absurd height
    float b = transform()->position().y;
    // With b = 9, a = 3, scale 0.5, mul 1 and add 10 the height is 12 + 10 = 22; add comes after
    // the rounding.
    w->SetHeight(engine::Mathf::RoundToInt(mul * ((b - a) / scale)) + add);
}

void ItemDealerAdapter::Adapt() {
    // Without any of the first four the panel cannot be laid out as a whole; half a layout
    // would look worse than the one already on screen.
    const char* missing = !bottomAnchor ? "bottomAnchor"
                          : !bgWidgetScaler ? "bgWidgetScaler"
                          : !panelHeightMatcher ? "panelHeightMatcher"
                          : !bg1 ? "bg1"
                          : nullptr;
    if (missing) {
        engine::Debug::LogError(std::string("ItemDealerAdapter.Adapt: ") + missing + " is not set on " +
                                gameObject()->GetName());
        return;
    }
    // Each step reads what earlier ones may have changed, so the anchors of the background and the
    // buttons come after the sizes are set.
    bottomAnchor->Update();
    bgWidgetScaler->Update1();
    panelHeightMatcher->Update1();
    panelHeightMatcher->Update2();
    bg1->LateUpdate();
    if (btn1) btn1->LateUpdate();
    if (btn2) btn2->LateUpdate();
}

namespace {

// The panel position that brings `target` to the view's centre, clamped to the content's ends;
// false when there is nothing to do.
bool CenteredPosition(uikit::UIScrollView* sv, engine::Transform* target, Vector3& out) {
    if (!engine::Object::Alive(sv) || !engine::Object::Alive(target)) return false;
    uikit::UIPanel* panel = sv->panel();
    if (!panel || !sv->shouldMove()) return false;
    engine::Transform* pt = panel->transform();
    Vector3 t = pt->InverseTransformPoint(target->position());
    uikit::Corners c = panel->worldCorners();
    // The midpoint of two opposite corners is the view's centre, brought into the same panel space
    // as the target.
    Vector3 m = pt->InverseTransformPoint((c[0] + c[2]) * 0.5f);
    // A spring still running would carry the panel on towards its old goal.
    sv->DisableSpring();
    engine::Bounds b = sv->bounds();
    engine::Vector4 r = panel->finalClipRegion();
    Vector2 soft = panel->clipping() == uikit::UIPanel::Clipping::SoftClip ? panel->clipSoftness() : Vector2(0, 0);
    // These are the furthest places for the view's centre: content from 0 to 1000 and a view 200
    // wide give 100 and 900. Softness widens the range, so the end items can clear the faded
    // border.
    float xMin = b.min().x + r.z * 0.5f - soft.x, xMax = b.max().x - r.z * 0.5f + soft.x;
    float yMin = b.min().y + r.w * 0.5f - soft.y, yMax = b.max().y - r.w * 0.5f + soft.y;
    Vector3 p = pt->localPosition();
    Vector3 n = p;
    // Only the axes the view scrolls along are moved and clamped: clamping a fixed axis whose
    // content is smaller than the view would shift the whole list off its place.
    if (sv->canMoveHorizontally()) {
        n.x = p.x - (t.x - m.x);
        // With r.x = 100, p.x = 0 and those limits, a target at 950 asks for -850 but gets -800,
        // where the content's end meets the view's edge.
        n.x = std::max(r.x + p.x - xMax, std::min(n.x, r.x + p.x - xMin));
    }
    if (sv->canMoveVertically()) {
        n.y = p.y - (t.y - m.y);
        n.y = std::max(r.y + p.y - yMax, std::min(n.y, r.y + p.y - yMin));
    }
    out = n;
    return true;
}

}  // namespace

void ScrollViewToCenter::CenterInstant(uikit::UIScrollView* scrollView, engine::Transform* target) {
    Vector3 n;
    if (!CenteredPosition(scrollView, target, n)) return;
    uikit::UIPanel* panel = scrollView->panel();
    Vector3 p = panel->transform()->localPosition();
    panel->transform()->SetLocalPosition(n);
    Vector2 off = panel->clipOffset();
    // The offset moves against the panel by the same amount, so the visible window stays in place
    // while the content shifts.
    panel->SetClipOffset(Vector2(off.x + p.x - n.x, off.y + p.y - n.y));
}

void ScrollViewToCenter::Center(uikit::UIScrollView* scrollView, engine::Transform* target) {
    Vector3 n;
    if (!CenteredPosition(scrollView, target, n)) return;
    // The spring carries the panel there over the following frames instead of in one step.
    uikit::SpringPanel::Begin(scrollView->panel()->gameObject(), n, 8.0f);
}

void IgnoreBoundReset::Reset() {
    // Passing true takes in widgets on inactive objects too; widgets added later stay unmarked
    // until this runs again.
    for (uikit::UIWidget* w : gameObject()->GetComponentsInChildren<uikit::UIWidget>(true)) w->IgnoreBound = true;
}

}  // namespace ui
