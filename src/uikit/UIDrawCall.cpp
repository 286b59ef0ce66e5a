/*
 * Keeps a batch as spans over its widgets' geometry and joins them into flat lists on demand.
 * Changing the spans marks the lists stale, and the next read through verts, uvs or cols makes
 * Gather rebuild all three together. The material copy is managed apart from this, by
 * UpdateMaterial.
 */
#include "uikit/UIDrawCall.h"

#include <algorithm>

#include "uikit/UIWidget.h"

namespace uikit {

bool UIDrawCall::UpdateMaterial(const std::shared_ptr<engine::Material>& base,
                                const std::shared_ptr<engine::Texture>& tex) {
    // Compares pointers, so a change made inside the same base material does not renew the copy.
    if (dynamicMaterial && base == baseMaterial && tex == mainTexture) return false;
    baseMaterial = base;
    mainTexture = tex;
    dynamicMaterial = base ? std::make_shared<engine::Material>(*base)
                           : std::make_shared<engine::Material>("Unlit/Transparent Colored");
    if (tex) dynamicMaterial->SetMainTexture(tex);
    return true;
}

void UIDrawCall::Clear() {
    mSpans.clear();
    mVertexCount = 0;
    widgetCount = 0;
    mGathered = false;
}

void UIDrawCall::Remove(const UIWidget* w) {
    auto before = mSpans.size();
    std::erase_if(mSpans, [&](const Span& s) {
        if (s.widget != w) return false;
        mVertexCount -= s.count;
        return true;
    });
    widgetCount -= int(before - mSpans.size());
    mGathered = false;
}

void UIDrawCall::Gather() const {
    if (mGathered) return;
    mVerts.clear();
    mUvs.clear();
    mCols.clear();
    for (const Span& s : mSpans) {
        const UIGeometry& g = s.widget->geometry();
        // The count was fixed when the span was added; the widget must still hold at least that
        // many entries in each list.
        mVerts.insert(mVerts.end(), g.rtpVerts.begin(), g.rtpVerts.begin() + s.count);
        mUvs.insert(mUvs.end(), g.uvs.begin(), g.uvs.begin() + s.count);
        mCols.insert(mCols.end(), g.cols.begin(), g.cols.begin() + s.count);
    }
    mGathered = true;
}

const std::vector<engine::Vector3>& UIDrawCall::verts() const { return Gather(), mVerts; }
const std::vector<engine::Vector2>& UIDrawCall::uvs() const { return Gather(), mUvs; }
const std::vector<engine::Color>& UIDrawCall::cols() const { return Gather(), mCols; }

}  // namespace uikit
