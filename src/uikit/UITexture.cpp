/*
 * Draws a texture through the basic sprite's fill, using a uv rectangle for the outer part and one
 * shrunk by the border for the inner part. Setters mark the widget changed so that new values
 * reach the geometry.
 */
#include "uikit/UITexture.h"

namespace uikit {

const std::shared_ptr<engine::Texture>& UITexture::mainTextureRef() const {
    static const std::shared_ptr<engine::Texture> none;
    // The widget's own texture wins over the material's.
    if (mTexture) return mTexture;
    return mMat ? mMat->mainTextureRef() : none;
}

void UITexture::SetMainTexture(std::shared_ptr<engine::Texture> t) {
    if (t == mTexture) return;
    mTexture = std::move(t);
    MarkAsChanged();
}

void UITexture::SetMaterial(std::shared_ptr<engine::Material> m) {
    if (m == mMat) return;
    mMat = std::move(m);
    MarkAsChanged();
}

void UITexture::SetUVRect(const Rect& r) {
    if (r == mRect) return;
    mRect = r;
    MarkAsChanged();
}

void UITexture::SetMoveX(float x) {
    mRect.x = x;
    MarkAsChanged();
}

void UITexture::MakePixelPerfect() {
    UIWidget::MakePixelPerfect();
    const auto& t = mainTextureRef();
    if (!t || mType == Type::Tiled) return;
    // A 256 pixel wide texture with a uv width of 0.5 gives a widget 128 wide.
    SetDimensions(int(std::lround(t->GetWidth() * mRect.width)), int(std::lround(t->GetHeight() * mRect.height)));
}

void UITexture::OnFill(VertexList& verts, UvList& uvs, ColorList& cols) {
    const auto& t = mainTextureRef();
    if (!t) return;
    float w = float(t->GetWidth()), h = float(t->GetHeight());
    Rect inner = mRect;
    if (w > 0 && h > 0 && hasBorder()) {
        // Border pixels become fractions of the uv window: with a 100 pixel texture, borders of 10
        // and 20 and a window 0.5 wide, the inner part starts 0.05 in and is 0.35 wide.
        inner = Rect(mRect.x + mBorder.x / w * mRect.width, mRect.y + mBorder.y / h * mRect.height,
                     mRect.width * (1 - (mBorder.x + mBorder.z) / w), mRect.height * (1 - (mBorder.y + mBorder.w) / h));
    }
    Fill(verts, uvs, cols, mRect, inner);
}

}  // namespace uikit
