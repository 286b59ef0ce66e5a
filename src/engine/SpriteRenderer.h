/*
 * Holds what to draw as plain public fields and exposes them by name through Describe, on top of
 * what the base renderer describes.
 */
#pragma once
// A renderer of one sprite, tinted and optionally mirrored.
#include <memory>

#include "engine/Renderer.h"
#include "engine/Sprite.h"

namespace engine {

class SpriteRenderer : public Renderer {
public:

    // Shared ownership, so several renderers can use one sprite.
    std::shared_ptr<Sprite> sprite;
    Color color = Color::white;
    bool flipX = false;
    bool flipY = false;

    template <class V> static void Describe(V& v) {
        v.template Base<Renderer>();
        v.Field("sprite", &SpriteRenderer::sprite);
        v.Field("color", &SpriteRenderer::color);
        v.Field("flipX", &SpriteRenderer::flipX);
        v.Field("flipY", &SpriteRenderer::flipY);
    }

protected:
    Bounds LocalBounds() const override;
};

}  // namespace engine
