#include "ui/SpriteNumberLabel.h"

#include <string>

#include "engine/GameObject.h"
#include "uikit/UISprite.h"

namespace ui {

void SpriteNumberLabel::SetNumber(int64_t number) {
    std::string s = std::to_string(number);
    size_t n = std::min(sprites.size(), s.size());
    for (size_t k = 0; k < sprites.size(); ++k) {
        uikit::UISprite* sp = sprites[k].Get();
        if (!sp) continue;
        if (k < n) {
            sp->SetSpriteName(std::string(1, s[k]));
            sp->gameObject()->SetActive(true);
        } else {
            sp->gameObject()->SetActive(false);
        }
    }
    // The sprite after the last digit marks the digits' width. With no sprite after it, the
    // width is one step past the last digit (the spacing of the last two), or the one
    // sprite's own width.
    float width = 0;
    auto x = [&](size_t k) { return sprites[k] ? sprites[k]->transform()->localPosition().x : 0.0f; };
    if (n < sprites.size()) width = x(n);
    else if (n >= 2) width = x(n - 1) + (x(n - 1) - x(n - 2));
    else if (n == 1 && sprites[0]) width = x(0) + float(sprites[0]->width());
    if (engine::Transform* root = spritesRoot.Get()) root->SetLocalPosition(engine::Vector3(-0.5f * width, 0, 0));
}

void SpriteNumberLabel2::SetNumber(int64_t number) {
    std::string s = std::to_string(number);
    size_t n = std::min(sprites.size(), s.size());
    float w = 0;
    for (size_t k = 0; k < sprites.size(); ++k) {
        uikit::UISprite* sp = sprites[k].Get();
        if (!sp) continue;
        if (k < n) {
            sp->SetSpriteName(std::string(1, s[k]));
            sp->MakePixelPerfect();
            w += float(sp->width());
        }
        sp->gameObject()->SetActive(k < n);
    }
    if (engine::Transform* root = spritesRoot.Get()) root->SetLocalPosition(engine::Vector3(-0.5f * w, 0, 0));
}

}  // namespace ui
