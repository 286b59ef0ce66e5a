#include "uikit/UIDrawCall.h"

namespace uikit {

bool UIDrawCall::UpdateMaterial(const std::shared_ptr<engine::Material>& base,
                                const std::shared_ptr<engine::Texture>& tex) {
    if (dynamicMaterial && base == baseMaterial && tex == mainTexture) return false;
    baseMaterial = base;
    mainTexture = tex;
    dynamicMaterial = base ? std::make_shared<engine::Material>(*base)
                           : std::make_shared<engine::Material>("Unlit/Transparent Colored");
    if (tex) dynamicMaterial->SetMainTexture(tex);
    return true;
}

}  // namespace uikit
