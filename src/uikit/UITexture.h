#pragma once
// A widget that draws a whole texture, or the part of it that its uv rectangle selects.
#include "uikit/UIBasicSprite.h"

namespace uikit {

class UITexture : public UIBasicSprite {
public:
    // Serialised state, as templates set it.
    std::shared_ptr<engine::Texture> mTexture;
    std::shared_ptr<engine::Material> mMat;
    Rect mRect = Rect(0, 0, 1, 1);
    // Left, bottom, right, top in texture pixels, for the sliced kinds.
    Vector4 mBorder = Vector4(0, 0, 0, 0);

    const std::shared_ptr<engine::Texture>& mainTextureRef() const override;
    void SetMainTexture(std::shared_ptr<engine::Texture> t);
    const std::shared_ptr<engine::Material>& materialRef() const override { return mMat; }
    void SetMaterial(std::shared_ptr<engine::Material> m);
    Rect uvRect() const { return mRect; }
    void SetUVRect(const Rect& r);
    // The left edge of the uv window; moving it keeps the width, so a repeating texture scrolls.
    float MoveX() const { return mRect.x; }
    void SetMoveX(float x);
    Vector4 border() const override { return mBorder; }
    void SetBorder(const Vector4& b) { mBorder = b; MarkAsChanged(); }
    void MakePixelPerfect() override;
    void OnFill(VertexList& verts, UvList& uvs, ColorList& cols) override;

    template <class V> static void Describe(V& v) {
        v.template Base<UIBasicSprite>();
        v.Field("mTexture", &UITexture::mTexture);
        v.Field("mMat", &UITexture::mMat);
        v.Field("mRect", &UITexture::mRect);
        v.Field("mBorder", &UITexture::mBorder);
        v.Property("mainTexture", &UITexture::mainTexture, &UITexture::SetMainTexture);
        v.Property("material", &UITexture::material, &UITexture::SetMaterial);
        v.Property("uvRect", &UITexture::uvRect, &UITexture::SetUVRect);
        v.Property("MoveX", &UITexture::MoveX, &UITexture::SetMoveX);
        v.Property("border", &UITexture::border, &UITexture::SetBorder);
    }
};

}  // namespace uikit
