#include "uikit/UIAtlas.h"

namespace uikit {

const UISpriteData* UIAtlas::GetSprite(const std::string& name) const {
    for (auto& s : mSprites)
        if (s.name == name) return &s;
    return nullptr;
}

std::vector<std::string> UIAtlas::GetListOfSprites() const {
    std::vector<std::string> out;
    for (auto& s : mSprites) out.push_back(s.name);
    return out;
}

bool UIAtlas::premultipliedAlpha() const {
    return material && material->GetShaderName().find("Premultiplied") != std::string::npos;
}

engine::Rect UIAtlas::ConvertToTexCoords(const engine::Rect& r, int w, int h) {
    if (w <= 0 || h <= 0) return r;
    return engine::Rect(r.x / w, 1.0f - (r.y + r.height) / h, r.width / w, r.height / h);
}

}  // namespace uikit
