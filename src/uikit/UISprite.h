#pragma once
// A sprite drawn from an atlas by name.
#include "uikit/UIAtlas.h"
#include "uikit/UIBasicSprite.h"

namespace uikit {

class UISprite : public UIBasicSprite {
public:
    // Serialised state, as templates set it.
    engine::Handle<UIAtlas> mAtlas;
    std::string mSpriteName;

    UIAtlas* atlas() const { return mAtlas.Get(); }
    void SetAtlas(UIAtlas* a);
    const std::string& spriteName() const { return mSpriteName; }
    void SetSpriteName(const std::string& name);
    bool isValid() const { return GetAtlasSprite() != nullptr; }

    // The named sprite; without a name, the atlas's first (logged when the atlas has none).
    const UISpriteData* GetAtlasSprite() const;

    const std::shared_ptr<engine::Material>& materialRef() const override;
    const std::shared_ptr<engine::Texture>& mainTextureRef() const override;
    Vector4 border() const override;
    float pixelSize() const override;
    bool premultipliedAlpha() const override;
    Vector4 drawingDimensions() const override;
    int minWidth() const override;
    int minHeight() const override;
    void MakePixelPerfect() override;
    void OnFill(VertexList& verts, UvList& uvs, ColorList& cols) override;

    template <class V> static void Describe(V& v) {
        v.template Base<UIBasicSprite>();
        v.Field("mAtlas", &UISprite::mAtlas);
        v.Field("mSpriteName", &UISprite::mSpriteName);
        v.Property("atlas", &UISprite::atlas, &UISprite::SetAtlas);
        v.Property("spriteName", &UISprite::spriteName, &UISprite::SetSpriteName);
        v.Property("isValid", &UISprite::isValid, nullptr);
    }

private:
    // The record's place in the atlas, checked against its name on every use, so that an atlas
    // whose list changed is looked up again rather than read at a stale place.
    mutable size_t mSpriteIndex = SIZE_MAX;
    mutable bool mSpriteSet = false;
    // The record found when a fill began; the fill asks for it several times over (border,
    // padding), and nothing changes the atlas while it runs.
    const UISpriteData* mFillSprite = nullptr;
};

}  // namespace uikit
