/*
 * Runs click handlers, places child transforms, and turns a value into a bar's size or a pointer
 * position into a value. A grid is placed in one pass from two counters; a table measures its
 * children first, then places them. A slider hands its position to the progress bar's SetValue,
 * which stores, redraws, then notifies. A static `current` for buttons and another for bars mark
 * running handlers and stop nested runs.
 */
#include "uikit/UIWidgetContainer.h"

#include <cmath>

#include "engine/Collider.h"
#include "engine/GameObject.h"
#include "uikit/UIBasicSprite.h"
#include "uikit/UICamera.h"
#include "uikit/UIMath.h"
#include "uikit/UIWidget.h"

namespace uikit {

UIButton* UIButton::current = nullptr;
UIProgressBar* UIProgressBar::current = nullptr;

bool UIButton::isEnabled() const {
    if (!GetEnabled()) return false;
    auto* c = GetComponent<engine::Collider>();
    return !c || c->enabled;
}

// With a collider, the collider alone is switched and the button's own enabled flag stays as it
// was.
void UIButton::SetIsEnabled(bool e) {
    if (auto* c = GetComponent<engine::Collider>()) c->enabled = e;
    else SetEnabled(e);
}

void UIButton::OnClick() {
    if (current || !isEnabled()) return;
    current = this;
    EventDelegate::Execute(onClick);
    current = nullptr;
}

namespace {
std::vector<engine::Transform*> Children(engine::Transform* t, bool hideInactive) {
    std::vector<engine::Transform*> out;
    for (auto* c : t->Children())
        if (engine::Object::Alive(c) && (!hideInactive || c->gameObject()->activeSelf())) out.push_back(c);
    return out;
}
}  // namespace

std::vector<engine::Transform*> UIGrid::GetChildList() const { return Children(transform(), hideInactive); }

void UIGrid::Reposition() {
    // Cleared first, so that a request made by onReposition survives until the next Update.
    repositionNow = false;
    int x = 0, y = 0;
    for (auto* c : GetChildList()) {
        float z = c->localPosition().z;
        // x counts along a line and y counts lines. With 3 per line and 200-unit cells, the fourth
        // child has x 0, y 1: (0, -200) when Horizontal, (200, 0) when Vertical.
        c->SetLocalPosition(arrangement == Arrangement::Horizontal ? Vector3(cellWidth * x, -cellHeight * y, z)
                                                                   : Vector3(cellWidth * y, -cellHeight * x, z));
        if (++x >= maxPerLine && maxPerLine > 0) {
            x = 0;
            ++y;
        }
    }
    if (onReposition) onReposition();
}

std::vector<engine::Transform*> UITable::GetChildList() const { return Children(transform(), hideInactive); }

void UITable::Reposition() {
    repositionNow = false;
    auto kids = GetChildList();
    // Leaves before the division below, which would have zero columns, and without calling
    // onReposition.
    if (kids.empty()) return;
    int cols = columns > 0 ? columns : int(kids.size());
    // Rounded up: 7 children in 3 columns take 3 rows, the last holding one child.
    int rows = (int(kids.size()) + cols - 1) / cols;
    std::vector<engine::Bounds> b(kids.size());
    std::vector<float> colWidth(size_t(cols), 0), rowHeight(size_t(rows), 0);
    for (size_t i = 0; i < kids.size(); ++i) {
        b[i] = UIMath::CalculateRelativeWidgetBounds(kids[i], kids[i]);
        // A column is as wide as its widest child, so all must be measured before any is placed.
        colWidth[i % size_t(cols)] = std::max(colWidth[i % size_t(cols)], b[i].size().x);
        rowHeight[i / size_t(cols)] = std::max(rowHeight[i / size_t(cols)], b[i].size().y);
    }
    // Each cell's top-left corner, the child placed so that its bounds start there.
    float y = 0;
    for (int r = 0; r < rows; ++r) {
        float x = 0;
        for (int c = 0; c < cols; ++c) {
            size_t i = size_t(r * cols + c);
            if (i >= kids.size()) break;
            float px = x + padding.x - b[i].min().x;
            // Down puts the top edge at -(y + padding.y): with y 0, padding 10 and max y 20 the
            // child sits at -30. Up puts the bottom edge at y + padding.y.
            float py = direction == Direction::Down ? -(y + padding.y) - b[i].max().y : y + padding.y - b[i].min().y;
            kids[i]->SetLocalPosition(Vector3(px, py, kids[i]->localPosition().z));
            x += colWidth[size_t(c)] + padding.x * 2;
        }
        y += rowHeight[size_t(r)] + padding.y * 2;
    }
    if (onReposition) onReposition();
}

float UIProgressBar::value() const {
    // N steps give N stops with both ends included: 0.3 with 5 steps is round(1.2) / 4 = 0.25.
    if (numberOfSteps > 1) return std::round(mValue * (numberOfSteps - 1)) / float(numberOfSteps - 1);
    return mValue;
}

void UIProgressBar::SetValue(float v) {
    v = engine::Mathf::Clamp01(v);
    if (v == mValue) return;
    float before = value();
    mValue = v;
    ForceUpdate();
    // Compares stepped values, so with 5 steps a move from 0.3 to 0.35 stores the new value but
    // runs no handlers.
    if (before != value() && !current) {
        current = this;
        EventDelegate::Execute(onChange);
        current = nullptr;
    }
}

void UIProgressBar::ForceUpdate() {
    UIWidget* fg = mFG.Get();
    if (!fg) return;
    if (auto* s = dynamic_cast<UIBasicSprite*>(fg); s && s->type() == UIBasicSprite::Type::Filled) {
        s->SetFillAmount(value());
        return;
    }
    if (mFullWidth < 0) mFullWidth = fg->width();
    // Scaled from the width first seen, not the current one, or repeated updates would shrink it.
    // SetWidth still applies the widget's minimum.
    fg->SetWidth(engine::Mathf::RoundToInt(mFullWidth * value()));
}

void UISlider::SetByScreenPoint() {
    UIWidget* area = mBG.Get() ? mBG.Get() : mFG.Get();
    engine::Camera* cam = UICamera::mainCamera();
    if (!area || !cam) return;
    Corners c = area->worldCorners();
    Vector3 a = cam->WorldToScreenPoint(c[0]), b = cam->WorldToScreenPoint(c[3]);
    float span = b.x - a.x;
    if (std::abs(span) < 1e-6f) return;
    // From 100 to 300 on screen, a pointer at 150 gives 0.25; SetValue clamps points beyond the
    // ends.
    SetValue((UICamera::lastEventPosition.x - a.x) / span);
}

void UISlider::OnPress(bool pressed) {
    if (pressed && GetEnabled()) SetByScreenPoint();
}

void UISlider::OnDrag(const engine::Vector2&) {
    if (GetEnabled()) SetByScreenPoint();
}

}  // namespace uikit
