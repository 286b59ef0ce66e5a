#pragma once
// One batch of a panel's widgets that share a material and texture: the vertices, uvs and
// colours in the panel's space, and the material copy that the clip values are handed to.
#include <functional>
#include <memory>
#include <vector>

#include "engine/Material.h"
#include "engine/Math.h"
#include "engine/Texture.h"

namespace uikit {

class UIDrawCall {
public:
    // Runs each time the draw call renders, after the panel's clip values are set.
    using OnRenderCallback = std::function<void(engine::Material&)>;

    std::shared_ptr<engine::Material> baseMaterial;
    // This draw call's own copy, made when the base material or texture changes.
    std::shared_ptr<engine::Material> dynamicMaterial;
    std::shared_ptr<engine::Texture> mainTexture;
    std::vector<engine::Vector3> verts;
    std::vector<engine::Vector2> uvs;
    std::vector<engine::Color> cols;
    int depthStart = 0;
    int depthEnd = 0;
    int widgetCount = 0;
    int renderCount = 0;
    OnRenderCallback onRender;

    int triangles() const { return int(verts.size() / 4 * 2); }
    // Makes the material copy when the base or the texture changed; true when it did.
    bool UpdateMaterial(const std::shared_ptr<engine::Material>& base, const std::shared_ptr<engine::Texture>& tex);
};

}  // namespace uikit
