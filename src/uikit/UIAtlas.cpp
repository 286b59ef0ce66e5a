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
    if (!material) return false;
    // Every sprite asks at every fill: the name is searched again only when it changed.
    const std::string& shader = material->GetShaderName();
    if (shader != mPmaShader) {
        mPmaShader = shader;
        mPma = shader.find("Premultiplied") != std::string::npos;
    }
    return mPma;
}

}  // namespace uikit
