/*
 * Keeps a depth-sorted list of widgets and batches their geometry into draw calls, then feeds clip
 * values to the materials at render time. Changes mostly just raise mRebuild or mSortWidgets;
 * UpdateSelf, run from LateUpdate or on demand, sorts, updates each widget's geometry, and refills
 * the draw calls only if something changed. Rendering is separate: OnEnable registers a hook that
 * calls Render, and OnDisable removes it.
 */
#include "uikit/UIPanel.h"

#include <algorithm>

#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Screen.h"
#include "uikit/UIRoot.h"
#include "uikit/UIWidget.h"

namespace uikit {

std::vector<engine::Handle<UIPanel>> UIPanel::list;

UIPanel::UIPanel() = default;

// Widgets hold the panel by handle, so they notice it is gone.
UIPanel::~UIPanel() = default;

void UIPanel::SetAlpha(float a) {
    if (a == mAlpha) return;
    mAlpha = a;
    // Widget colours carry the panel's alpha.
    for (UIWidget* w : mWidgets) w->MarkAsChanged();
}

// Culling is decided while the draw calls are filled, so a change to the clip mode or area needs a
// refill, not just new material values.
void UIPanel::SetClipping(Clipping c) {
    if (c == mClipping) return;
    mClipping = c;
    SetDirty();
}

void UIPanel::SetBaseClipRegion(const Vector4& r) {
    mClipRange = r;
    SetDirty();
}

void UIPanel::SetClipOffset(const Vector2& o) {
    mClipOffset = o;
    SetDirty();
}

void UIPanel::SetClipSoftness(const Vector2& s) {
    mClipSoftness = s;
    SetDirty();
}

Vector4 UIPanel::finalClipRegion() const {
    // ConstrainButDontClip also takes this branch, though hasClipping is false for it: it has a
    // region but culls nothing.
    if (mClipping != Clipping::None)
        return Vector4(mClipRange.x + mClipOffset.x, mClipRange.y + mClipOffset.y, mClipRange.z, mClipRange.w);
    float adj = UIRoot::GetPixelSizeAdjustment(gameObject());
    return Vector4(mClipOffset.x, mClipOffset.y, engine::Screen::width() * adj, engine::Screen::height() * adj);
}

Corners UIPanel::localCorners() const {
    Vector4 r = finalClipRegion();
    // The region is a centre and a size: centre 0, 0 with size 300, 200 runs from -150, -100 to
    // 150, 100.
    float x0 = r.x - r.z * 0.5f, y0 = r.y - r.w * 0.5f, x1 = x0 + r.z, y1 = y0 + r.w;
    return {Vector3(x0, y0, 0), Vector3(x0, y1, 0), Vector3(x1, y1, 0), Vector3(x1, y0, 0)};
}

Corners UIPanel::worldCorners() const {
    Corners c = localCorners();
    engine::Matrix4x4 m = transform()->localToWorldMatrix();
    for (auto& p : c) p = m.MultiplyPoint3x4(p);
    return c;
}

bool UIPanel::IsVisible(const Vector3& worldPos) const {
    if (!hasClipping()) return true;
    // Tested in the panel's local space, so its rotation and scale are accounted for. Points on
    // the edge count as inside.
    Vector3 p = transform()->InverseTransformPoint(worldPos);
    Vector4 r = finalClipRegion();
    return std::abs(p.x - r.x) <= r.z * 0.5f && std::abs(p.y - r.y) <= r.w * 0.5f;
}

// Compares the widget's bounding box in panel space with the region, so a rotated widget may count
// as visible when only its box overlaps. The matrix is built from the current transforms, unlike
// in Culled.
bool UIPanel::IsVisibleWidget(const UIWidget* w) const {
    if (!w || !hasClipping()) return true;
    engine::Matrix4x4 m = transform()->worldToLocalMatrix() * w->transform()->localToWorldMatrix();
    Vector4 r = finalClipRegion();
    float minX = 1e30f, minY = 1e30f, maxX = -1e30f, maxY = -1e30f;
    for (auto& c : w->localCorners()) {
        Vector3 p = m.MultiplyPoint3x4(c);
        minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
    }
    return maxX >= r.x - r.z * 0.5f && minX <= r.x + r.z * 0.5f && maxY >= r.y - r.w * 0.5f &&
           minY <= r.y + r.w * 0.5f;
}

// Uses the matrix the widget keeps, so it belongs after the UpdateGeometry pass in UpdateSelf. A
// box that merely touches the edge is not culled.
bool UIPanel::Culled(const UIWidget* w) const {
    if (!hasClipping()) return false;
    const engine::Matrix4x4& m = w->localToPanel();
    Vector4 r = finalClipRegion();
    float minX = 1e30f, minY = 1e30f, maxX = -1e30f, maxY = -1e30f;
    for (auto& c : w->localCorners()) {
        Vector3 p = m.MultiplyPoint3x4(c);
        minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
    }
    return maxX < r.x - r.z * 0.5f || minX > r.x + r.z * 0.5f || maxY < r.y - r.w * 0.5f ||
           minY > r.y + r.w * 0.5f;
}

// The search starts at the given transform itself and does not check whether the panel is enabled.
// A null transform gives null.
UIPanel* UIPanel::Find(engine::Transform* t) {
    for (; t; t = t->parent())
        if (auto* p = t->gameObject()->GetComponent<UIPanel>()) return p;
    return nullptr;
}

void UIPanel::AddWidget(UIWidget* w) {
    // A second entry would draw the widget twice.
    if (std::find(mWidgets.begin(), mWidgets.end(), w) != mWidgets.end()) return;
    mWidgets.push_back(w);
    mSortWidgets = true;
    mRebuild = true;
}

void UIPanel::RemoveWidget(UIWidget* w) {
    auto it = std::find(mWidgets.begin(), mWidgets.end(), w);
    if (it == mWidgets.end()) return;
    // Erasing keeps the order of the rest, so no new sort is needed.
    mWidgets.erase(it);
    // The draw calls read its geometry where it lies: not once it may be gone.
    for (auto& dc : mDrawCalls) dc->Remove(w);
    mRebuild = true;
}

void UIPanel::RebuildAllDrawCalls() {
    for (UIWidget* w : mWidgets) w->mChanged = true;
    mRebuild = true;
    UpdateSelf();
}

void UIPanel::UpdateSelf() {
    if (mSortWidgets) {
        // The sort is stable, so widgets of equal depth keep their relative order and do not swap
        // from one sort to the next.
        std::stable_sort(mWidgets.begin(), mWidgets.end(),
                         [](const UIWidget* a, const UIWidget* b) { return a->depth() < b->depth(); });
        mSortWidgets = false;
        mRebuild = true;
    }
    engine::Transform* self = transform();
    engine::Matrix4x4 toLocal = self->worldToLocalMatrix();
    bool changed = mRebuild;
    // Widgets and their transforms lie apart in memory, and each is touched once a frame:
    // fetching ahead overlaps the waits for them with the work on this one. A widget is fetched
    // eight ahead, its transform (found through the widget) four ahead.
    const size_t n = mWidgets.size();
    // 512 bytes take eight requests and 192 take three. A prefetch is only a hint and does not
    // fault.
    auto fetch = [](const void* p, int bytes) {
        for (int k = 0; k < bytes; k += 64) __builtin_prefetch(static_cast<const char*>(p) + k);
    };
    for (size_t i = 0; i < n; ++i) {
        if (i + 8 < n) fetch(mWidgets[i + 8], 512);
        if (i + 4 < n) fetch(mWidgets[i + 4]->transform(), 192);
        // The call is made for each widget even when a refill is already certain; skipping it once
        // `changed` is set would leave later widgets stale.
        if (mWidgets[i]->UpdateGeometry(self, toLocal)) changed = true;
    }
    if (changed) FillAllDrawCalls();
    mRebuild = false;
}

// Draw calls are reused from the front and hold runs of neighbouring widgets with the same
// material and texture. Materials A, A, B, A with one texture make three draw calls, not two,
// because merging the last A would break the depth order.
void UIPanel::FillAllDrawCalls() {
    mDrawCallsUsed = 0;
    UIDrawCall* dc = nullptr;
    for (UIWidget* w : mWidgets) {
        const UIGeometry& g = w->mGeom;
        // A skipped widget does not end a run, so its neighbours can still share a draw call.
        if (!g.hasVertices() || w->finalAlpha() < 0.001f || Culled(w)) continue;
        const auto& mat = w->materialRef();
        const auto& tex = w->mainTextureRef();
        if (!dc || dc->baseMaterial != mat || dc->mainTexture != tex) {
            // The draw calls are held by pointer, so `dc` stays valid when the vector grows.
            if (mDrawCallsUsed == mDrawCalls.size()) mDrawCalls.push_back(std::make_unique<UIDrawCall>());
            dc = mDrawCalls[mDrawCallsUsed++].get();
            dc->Clear();
            dc->UpdateMaterial(mat, tex);
            dc->depthStart = w->depth();
        }
        // A fill keeps its three lists the same length; a shorter one would leave the others'
        // entries without a partner, so the shortest decides.
        dc->Add(w, std::min({g.rtpVerts.size(), g.uvs.size(), g.cols.size()}));
        dc->depthEnd = w->depth();
    }
    // Drops what an earlier, longer fill left over: after five draw calls, a fill that uses three
    // keeps three.
    if (mDrawCalls.size() > mDrawCallsUsed) mDrawCalls.resize(mDrawCallsUsed);
}

void UIPanel::Render() {
    // Clip values go to the shaders in world units: the centre and half size of the clipped
    // area, and the widths of its soft edges.
    Vector4 r = finalClipRegion();
    engine::Transform* t = transform();
    // The centre is transformed as a point, but sizes as vectors, which leaves out the panel's
    // position.
    Vector3 c = t->TransformPoint(Vector3(r.x, r.y, 0));
    Vector3 h = t->TransformVector(Vector3(r.z * 0.5f, r.w * 0.5f, 0));
    Vector3 s = t->TransformVector(Vector3(mClipSoftness.x, mClipSoftness.y, 0));
    // A mirrored panel turns the half sizes negative, hence the absolute values.
    Vector4 range(c.x, c.y, std::abs(h.x), std::abs(h.y));
    for (auto& dc : mDrawCalls) {
        engine::Material& m = *dc->dynamicMaterial;
        if (mClipping == Clipping::SoftClip) {
            m.SetVector("_ClipRange0", range);
            m.SetVector("_ClipArgs0", Vector4(std::abs(s.x), std::abs(s.y), 0, 0));
        } else if (mClipping == Clipping::TextureMask) {
            m.SetVector("_ClipRange0", range);
            m.SetTexture("_ClipTex", mClipTexture);
            if (m.HasProperty("_ClipValue")) m.SetFloat("_ClipValue", mClipTextureValue);
        }
        ++dc->renderCount;
        // The hook runs after the clip values are set, so what it writes to the material stands.
        if (dc->onRender) dc->onRender(m);
    }
}

void UIPanel::OnEnable() {
    // Entries of destroyed panels are dropped before this one is appended.
    std::erase_if(list, [](auto& p) { return !p; });
    list.emplace_back(this);
    engine::Handle<UIPanel> self(this);
    if (auto* e = engine::Engine::Current())
        mRenderHook = e->AddRenderHook([self] {
            if (UIPanel* p = self.Get(); p && p->isActiveAndEnabled()) p->Render();
        });
    // Widgets that came up before this panel did look for it again.
    for (auto* w : gameObject()->GetComponentsInChildren<UIWidget>())
        if (!w->panel()) w->CreatePanel();
}

void UIPanel::OnDisable() {
    std::erase_if(list, [this](auto& p) { return !p || p.Get() == this; });
    if (auto* e = engine::Engine::Current(); e && mRenderHook) e->RemoveRenderHook(mRenderHook);
    // Zero means no hook, so a second disable does not remove one again.
    mRenderHook = 0;
}

}  // namespace uikit
