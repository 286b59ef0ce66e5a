/*
 * Stores a sprite's texture region and works out its quad in world units from pixel size, density
 * and pivot.
 */
#include "engine/Sprite.h"

namespace engine {

Sprite::Sprite(std::shared_ptr<Texture2D> texture, const Rect& rect, const Vector2& pivot, float pixelsPerUnit)
    : texture_(std::move(texture)), rect_(rect), pivot_(pivot),
      pixelsPerUnit_(pixelsPerUnit > 0.0f ? pixelsPerUnit : 100.0f) {}

Bounds Sprite::bounds() const {
    Vector3 size(rect_.width / pixelsPerUnit_, rect_.height / pixelsPerUnit_, 0.0f);
    // A 200x100 rectangle at 100 pixels per unit with pivot (0, 0) gives size (2, 1) and centre
    // (1, 0.5).
    Vector3 center((0.5f - pivot_.x) * size.x, (0.5f - pivot_.y) * size.y, 0.0f);
    return Bounds(center, size);
}

}  // namespace engine
