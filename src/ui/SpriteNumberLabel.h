#pragma once
// An integer shown as a row of atlas sprites, one per character ("0".."9", "-"), centred.
#include <vector>

#include "engine/Component.h"
#include "engine/Transform.h"

namespace uikit {
class UISprite;
}

namespace ui {

class SpriteNumberLabel : public engine::MonoBehaviour {
public:
    engine::Handle<engine::Transform> spritesRoot;
    std::vector<engine::Handle<uikit::UISprite>> sprites;

    // Sprites past the number's characters are hidden; characters past the sprites are dropped.
    void SetNumber(int64_t number);

    template <class V> static void Describe(V& v) {
        v.template Base<engine::MonoBehaviour>();
        v.Field("spritesRoot", &SpriteNumberLabel::spritesRoot);
        v.Field("sprites", &SpriteNumberLabel::sprites);
        v.Method("SetNumber", &SpriteNumberLabel::SetNumber);
    }
};

// The same, each sprite sized to its image and the row centred on their total width.
class SpriteNumberLabel2 : public engine::MonoBehaviour {
public:
    engine::Handle<engine::Transform> spritesRoot;
    std::vector<engine::Handle<uikit::UISprite>> sprites;

    void SetNumber(int64_t number);

    template <class V> static void Describe(V& v) {
        v.template Base<engine::MonoBehaviour>();
        v.Field("spritesRoot", &SpriteNumberLabel2::spritesRoot);
        v.Field("sprites", &SpriteNumberLabel2::sprites);
        v.Method("SetNumber", &SpriteNumberLabel2::SetNumber);
    }
};

}  // namespace ui
