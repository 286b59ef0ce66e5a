/*
 * Keeps the sprite list beside the material that supplies the texture, finds sprites by name, and
 * converts their pixel rectangles to texture coordinates. The texture is read through the material
 * at each call and not stored, so replacing the material replaces both. Only the
 * premultiplied-alpha answer is cached, keyed by the shader's name.
 */
#pragma once
// An atlas: one texture (through its material) holding many sprites, each a pixel rectangle
// with a nine-slice border and padding. Pixel rectangles count from the texture's top-left.
#include <memory>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/Material.h"
#include "engine/Texture.h"

namespace uikit {

struct UISpriteData {
    std::string name = "Sprite";
    int x = 0, y = 0, width = 0, height = 0;
    int borderLeft = 0, borderRight = 0, borderTop = 0, borderBottom = 0;
    int paddingLeft = 0, paddingRight = 0, paddingTop = 0, paddingBottom = 0;

    // The bitwise or is nonzero exactly when at least one side is, negative values included.
    bool hasBorder() const { return (borderLeft | borderRight | borderTop | borderBottom) != 0; }
    bool hasPadding() const { return (paddingLeft | paddingRight | paddingTop | paddingBottom) != 0; }

    template <class V> static void Describe(V& v) {
        v.template Constructor<>();
        v.Field("name", &UISpriteData::name);
        v.Field("x", &UISpriteData::x);
        v.Field("y", &UISpriteData::y);
        v.Field("width", &UISpriteData::width);
        v.Field("height", &UISpriteData::height);
        v.Field("borderLeft", &UISpriteData::borderLeft);
        v.Field("borderRight", &UISpriteData::borderRight);
        v.Field("borderTop", &UISpriteData::borderTop);
        v.Field("borderBottom", &UISpriteData::borderBottom);
        v.Field("paddingLeft", &UISpriteData::paddingLeft);
        v.Field("paddingRight", &UISpriteData::paddingRight);
        v.Field("paddingTop", &UISpriteData::paddingTop);
        v.Field("paddingBottom", &UISpriteData::paddingBottom);
    }
};

class UIAtlas : public engine::MonoBehaviour {
public:
    // GetSprite searches from the front and returns a pointer into this vector: the first of two
    // equal names wins, and adding or removing sprites can leave earlier pointers dangling.
    std::vector<UISpriteData> mSprites;
    std::shared_ptr<engine::Material> material;
    float mPixelSize = 1.0f;

    // The sprite of that name, or none.
    const UISpriteData* GetSprite(const std::string& name) const;
    std::vector<std::string> GetListOfSprites() const;
    std::shared_ptr<engine::Texture> texture() const { return material ? material->mainTexture() : nullptr; }
    bool premultipliedAlpha() const;
    float pixelSize() const { return mPixelSize; }
    std::shared_ptr<engine::Material> spriteMaterial() const { return material; }
    void SetSpriteMaterial(std::shared_ptr<engine::Material> m) { material = std::move(m); }
    // Pixels (from the top-left) to texture coordinates (from the bottom-left).
    static engine::Rect ConvertToTexCoords(const engine::Rect& r, int w, int h) {
        // Without a valid texture size the rectangle comes back unchanged, still in pixels, which
        // avoids a division by zero.
        if (w <= 0 || h <= 0) return r;
        // The bottom edge, y plus height, becomes the new origin. In a 256 by 128 texture, (64,
        // 32, 128, 64) gives x 0.25, y 1 - 96/128 = 0.25, width 0.5 and height 0.5.
        return engine::Rect(r.x / w, 1.0f - (r.y + r.height) / h, r.width / w, r.height / h);
    }

    template <class V> static void Describe(V& v) {
        v.template Base<engine::MonoBehaviour>();
        v.Field("mSprites", &UIAtlas::mSprites);
        v.Field("material", &UIAtlas::material);
        v.Field("mPixelSize", &UIAtlas::mPixelSize);
        v.Property("spriteMaterial", &UIAtlas::spriteMaterial, &UIAtlas::SetSpriteMaterial);
        v.Property("texture", &UIAtlas::texture, nullptr);
        v.Property("pixelSize", &UIAtlas::pixelSize, nullptr);
        v.Method("GetListOfSprites", &UIAtlas::GetListOfSprites);
        v.StaticMethod("ConvertToTexCoords", &UIAtlas::ConvertToTexCoords);
    }

private:
    // The shader name from which mPma was worked out; the two must change together. They are
    // mutable so that the const getter can refresh them.
    mutable std::string mPmaShader;
    mutable bool mPma = false;
};

}  // namespace uikit
