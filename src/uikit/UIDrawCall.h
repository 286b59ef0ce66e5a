#pragma once
// One batch of a panel's widgets that share a material and texture, and the material copy that
// the clip values are handed to. The batch is a run of spans over its widgets' geometry in the
// panel's space, where the widgets keep it, rather than a copy of it: the three lists of the
// whole batch are put together only when they are read.
#include <functional>
#include <memory>
#include <vector>

#include "engine/Material.h"
#include "engine/Math.h"
#include "engine/Texture.h"

namespace uikit {

class UIWidget;

class UIDrawCall {
public:
    // Runs each time the draw call renders, after the panel's clip values are set.
    using OnRenderCallback = std::function<void(engine::Material&)>;
    // A widget's part of the batch: the first `count` entries of its geometry. Valid until the
    // panel fills its draw calls again; a widget that leaves the panel is taken out at once.
    struct Span {
        const UIWidget* widget;
        size_t count;
    };

    std::shared_ptr<engine::Material> baseMaterial;
    // This draw call's own copy, made when the base material or texture changes.
    std::shared_ptr<engine::Material> dynamicMaterial;
    std::shared_ptr<engine::Texture> mainTexture;
    int depthStart = 0;
    int depthEnd = 0;
    int widgetCount = 0;
    int renderCount = 0;
    OnRenderCallback onRender;

    const std::vector<Span>& spans() const { return mSpans; }
    size_t vertexCount() const { return mVertexCount; }
    int triangles() const { return int(mVertexCount / 4 * 2); }
    // The batch's vertices (in the panel's space), uvs and colours, in draw order.
    const std::vector<engine::Vector3>& verts() const;
    const std::vector<engine::Vector2>& uvs() const;
    const std::vector<engine::Color>& cols() const;

    // Makes the material copy when the base or the texture changed; true when it did.
    bool UpdateMaterial(const std::shared_ptr<engine::Material>& base, const std::shared_ptr<engine::Texture>& tex);
    // The panel's side: a new batch, a widget added to it, a widget gone.
    void Clear();
    void Add(const UIWidget* w, size_t count) {
        mSpans.push_back({w, count});
        mVertexCount += count;
        ++widgetCount;
        mGathered = false;
    }
    void Remove(const UIWidget* w);

private:
    void Gather() const;
    std::vector<Span> mSpans;
    size_t mVertexCount = 0;
    mutable bool mGathered = false;
    mutable std::vector<engine::Vector3> mVerts;
    mutable std::vector<engine::Vector2> mUvs;
    mutable std::vector<engine::Color> mCols;
};

}  // namespace uikit
