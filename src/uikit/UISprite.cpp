/*
 * Finds a named record in an atlas and feeds its rectangle, borders and padding to the basic
 * sprite's drawing. Size, border and fill code all go through GetAtlasSprite, which remembers the
 * record's index between calls. Changing the atlas or the name drops that memory and marks the
 * widget changed. During OnFill the record is pinned, so calls made by the fill skip the lookup.
 */
#include "uikit/UISprite.h"

#include "engine/Debug.h"

namespace uikit {

void UISprite::SetAtlas(UIAtlas* a) {
    if (a == mAtlas.Get()) return;
    mAtlas = a;
    mSpriteSet = false;
    mSpriteIndex = SIZE_MAX;
    MarkAsChanged();
}

void UISprite::SetSpriteName(const std::string& name) {
    // An equal name is ignored only once a lookup has been made; before that the call still marks
    // the widget changed.
    if (name == mSpriteName && mSpriteSet) return;
    mSpriteName = name;
    mSpriteSet = false;
    MarkAsChanged();
}

// Tries the pinned record, then the remembered index, then a search by name. The result points
// into the atlas's own list, so it must not be kept across a change to that list.
const UISpriteData* UISprite::GetAtlasSprite() const {
    if (mFillSprite) return mFillSprite;
    UIAtlas* a = mAtlas.Get();
    if (!a) return nullptr;
    auto& list = a->mSprites;
    // SIZE_MAX marks a failed lookup and never passes the size test, so a missing name is searched
    // for again on each call and is found if the atlas gains it later.
    if (mSpriteSet && mSpriteIndex < list.size() &&
        (mSpriteName.empty() ? mSpriteIndex == 0 : list[mSpriteIndex].name == mSpriteName))
        return &list[mSpriteIndex];
    // True when the previous lookup also failed, which keeps an empty atlas from logging its error
    // on every call.
    bool again = mSpriteSet && mSpriteIndex == SIZE_MAX;
    mSpriteSet = true;
    mSpriteIndex = SIZE_MAX;
    if (!mSpriteName.empty()) {
        for (size_t i = 0; i < list.size(); ++i)
            if (list[i].name == mSpriteName) {
                mSpriteIndex = i;
                return &list[i];
            }
        return nullptr;
    }
    if (list.empty()) {
        if (!again) engine::Debug::LogError(a->gameObject()->GetName() + " seems to have a null sprite!");
        return nullptr;
    }
    mSpriteIndex = 0;
    return &list.front();
}

const std::shared_ptr<engine::Material>& UISprite::materialRef() const {
    // An empty pointer with static lifetime, so that a reference can be returned even without an
    // atlas.
    static const std::shared_ptr<engine::Material> none;
    UIAtlas* a = mAtlas.Get();
    return a ? a->material : none;
}

// The atlas's texture, without going through materialRef again.
const std::shared_ptr<engine::Texture>& UISprite::mainTextureRef() const {
    static const std::shared_ptr<engine::Texture> none;
    UIAtlas* a = mAtlas.Get();
    return a && a->material ? a->material->mainTextureRef() : none;
}

Vector4 UISprite::border() const {
    const UISpriteData* s = GetAtlasSprite();
    if (!s) return Vector4(0, 0, 0, 0);
    return Vector4(float(s->borderLeft), float(s->borderBottom), float(s->borderRight), float(s->borderTop));
}

float UISprite::pixelSize() const {
    UIAtlas* a = mAtlas.Get();
    return a ? a->pixelSize() : 1.0f;
}

bool UISprite::premultipliedAlpha() const {
    UIAtlas* a = mAtlas.Get();
    return a && a->premultipliedAlpha();
}

int UISprite::minWidth() const {
    if (mType != Type::Sliced && mType != Type::Advanced) return UIWidget::minWidth();
    Vector4 b = border() * pixelSize();
    // Left plus right border, rounded to the nearest unit, so the corners do not overlap: borders
    // of 12 and 13 at pixel size 0.5 give 12.5, hence 13.
    return std::max(UIWidget::minWidth(), int(b.x + b.z + 0.5f));
}

int UISprite::minHeight() const {
    if (mType != Type::Sliced && mType != Type::Advanced) return UIWidget::minHeight();
    Vector4 b = border() * pixelSize();
    return std::max(UIWidget::minHeight(), int(b.y + b.w + 0.5f));
}

Vector4 UISprite::drawingDimensions() const {
    Vector4 v = UIWidget::drawingDimensions();
    const UISpriteData* s = GetAtlasSprite();
    if (!s || !s->hasPadding()) return v;
    if (mType == Type::Simple || mType == Type::Filled) {
        // Padding is part of the sprite's pixel size: scale it to the widget's size.
        float w = float(s->width + s->paddingLeft + s->paddingRight);
        float h = float(s->height + s->paddingTop + s->paddingBottom);
        // A 90 pixel sprite with 5 pixels of padding on each side counts as 100; in a widget 200
        // wide each pixel is 2 units, so each side is inset by 10. An empty size falls back to 1
        // to avoid dividing by zero.
        float px = w > 0 ? mWidth / w : 1, py = h > 0 ? mHeight / h : 1;
        return Vector4(v.x + s->paddingLeft * px, v.y + s->paddingBottom * py, v.z - s->paddingRight * px,
                       v.w - s->paddingTop * py);
    }
    // The other kinds do not stretch their padding with the widget; it depends on the atlas's
    // pixel size alone.
    float p = pixelSize();
    return Vector4(v.x + s->paddingLeft * p, v.y + s->paddingBottom * p, v.z - s->paddingRight * p,
                   v.w - s->paddingTop * p);
}

void UISprite::MakePixelPerfect() {
    UIWidget::MakePixelPerfect();
    const UISpriteData* s = GetAtlasSprite();
    if (!s || mType == Type::Tiled) return;
    float p = pixelSize();
    int w = int(std::lround((s->width + s->paddingLeft + s->paddingRight) * p));
    int h = int(std::lround((s->height + s->paddingTop + s->paddingBottom) * p));
    // Sliced and advanced sprites, like tiled ones above, keep the size the base call left them.
    if (mType == Type::Sliced || mType == Type::Advanced) return;
    SetDimensions(w, h);
}

void UISprite::OnFill(VertexList& verts, UvList& uvs, ColorList& cols) {
    const auto& tex = mainTextureRef();
    const UISpriteData* s = GetAtlasSprite();
    if (!tex || !s) return;
    int tw = tex->GetWidth(), th = tex->GetHeight();
    Rect outer(float(s->x), float(s->y), float(s->width), float(s->height));
    // Pixel rectangles here count y from the top, hence borderTop. A sprite at x 10, 64 wide with
    // side borders of 8, has an inner part at 18, 48 wide.
    Rect inner(float(s->x + s->borderLeft), float(s->y + s->borderTop),
               float(s->width - s->borderLeft - s->borderRight), float(s->height - s->borderBottom - s->borderTop));
    struct FillSprite {  // set for the fill only, even when a fill throws
        const UISpriteData*& slot;
        ~FillSprite() { slot = nullptr; }
    } scope{mFillSprite};
    // Pinned only after the lookup above, and released by the guard on every way out; a pin left
    // behind would hide later atlas or name changes.
    mFillSprite = s;
    Fill(verts, uvs, cols, UIAtlas::ConvertToTexCoords(outer, tw, th), UIAtlas::ConvertToTexCoords(inner, tw, th));
}

}  // namespace uikit
