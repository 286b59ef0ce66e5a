/*
 * Keeps lists of fonts that belong together by index and redirects each font to its partner in the
 * chosen list.
 */
#pragma once
// Switches a set of bitmap fonts to other fonts (every label using them follows) and back.
#include <vector>

#include "engine/Component.h"
#include "uikit/UIFont.h"

namespace ui {

class FontReplace : public engine::MonoBehaviour {
public:
    std::vector<engine::Handle<uikit::UIFont>> fonts, targetFonts, origFonts;

    void Replace() { Redirect(targetFonts); }
    // Relies on origFonts being filled beforehand, since Replace does not record what a font
    // pointed to.
    void Reset() { Redirect(origFonts); }

    template <class V> static void Describe(V& v) {
        v.template Base<engine::MonoBehaviour>();
        v.Field("fonts", &FontReplace::fonts);
        v.Field("targetFonts", &FontReplace::targetFonts);
        v.Field("origFonts", &FontReplace::origFonts);
        v.Method("Replace", &FontReplace::Replace);
        v.Method("Reset", &FontReplace::Reset);
    }

private:
    void Redirect(const std::vector<engine::Handle<uikit::UIFont>>& to) {
        // The shorter list sets the end: with three fonts and two targets the third font is left
        // as it is.
        for (size_t i = 0; i < fonts.size() && i < to.size(); ++i)
            if (uikit::UIFont* f = fonts[i].Get()) f->SetReplacement(to[i].Get());
    }
};

}  // namespace ui
