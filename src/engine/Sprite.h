#pragma once
// A region of a texture drawn as a quad: the texture, the pixel rectangle in it and the pivot.
#include <memory>

#include "engine/Math.h"
#include "engine/Texture2D.h"

namespace engine {

class Sprite {
public:
    // pivot is relative to the rectangle, (0.5, 0.5) its centre; a non-positive pixelsPerUnit
    // counts as 100.
    Sprite(std::shared_ptr<Texture2D> texture, const Rect& rect, const Vector2& pivot, float pixelsPerUnit = 100.0f);
    Sprite(const Sprite&) = delete;  // an asset: held by reference
    Sprite& operator=(const Sprite&) = delete;

    static std::shared_ptr<Sprite> Create(std::shared_ptr<Texture2D> texture, const Rect& rect, const Vector2& pivot) {
        return std::make_shared<Sprite>(std::move(texture), rect, pivot);
    }
    static std::shared_ptr<Sprite> CreateWithDensity(std::shared_ptr<Texture2D> texture, const Rect& rect,
                                                     const Vector2& pivot, float pixelsPerUnit) {
        return std::make_shared<Sprite>(std::move(texture), rect, pivot, pixelsPerUnit);
    }

    const std::string& GetName() const { return name_; }
    void SetName(const std::string& name) { name_ = name; }
    const std::shared_ptr<Texture2D>& texture() const { return texture_; }
    Rect rect() const { return rect_; }
    // In pixels from the rectangle's bottom-left corner, as the engine reports it.
    Vector2 pivot() const { return Vector2(pivot_.x * rect_.width, pivot_.y * rect_.height); }
    float pixelsPerUnit() const { return pixelsPerUnit_; }
    // The quad in the sprite's own space, in world units.
    Bounds bounds() const;

    template <class V> static void Describe(V& v) {
        v.StaticMethod("Create", &Sprite::Create);
        v.StaticMethod("Create", &Sprite::CreateWithDensity);
        v.Property("name", &Sprite::GetName, &Sprite::SetName);
        v.Property("texture", &Sprite::texture, nullptr);
        v.Property("rect", &Sprite::rect, nullptr);
        v.Property("pivot", &Sprite::pivot, nullptr);
        v.Property("pixelsPerUnit", &Sprite::pixelsPerUnit, nullptr);
        v.Property("bounds", &Sprite::bounds, nullptr);
    }

private:
    std::string name_;
    std::shared_ptr<Texture2D> texture_;
    Rect rect_;
    Vector2 pivot_;
    float pixelsPerUnit_;
};

}  // namespace engine
