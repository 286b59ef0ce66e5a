/*
 * Provides the text metrics in force and follows chains of font replacements, marking the affected
 * labels as changed when metrics, a replacement or a material is set.
 */
#include "uikit/UIFont.h"

#include "uikit/UILabel.h"

namespace uikit {
namespace {
// A static inside the function is built on first use, so it does not depend on initialisation
// order between source files.
std::shared_ptr<TextMetrics>& Installed() {
    static std::shared_ptr<TextMetrics> m;
    return m;
}
}  // namespace

float TextMetrics::Advance(char32_t, int fontSize, const UIFont*) const { return fontSize * 0.5f; }
float TextMetrics::LineHeight(int fontSize, const UIFont*) const { return float(fontSize); }

const TextMetrics& TextMetrics::Current() {
    static const TextMetrics fixed;
    auto& m = Installed();
    return m ? *m : fixed;
}

void TextMetrics::Set(std::shared_ptr<TextMetrics> metrics) {
    Installed() = std::move(metrics);
    for (UILabel* l : UILabel::list) l->MarkAsChanged();
}

void UIFont::SetReplacement(UIFont* f) {
    if (f == this) f = nullptr;
    if (f == mReplacement.Get()) return;
    MarkAsChanged();  // labels of the old chain
    mReplacement = f;
    MarkAsChanged();
}

const UIFont* UIFont::Resolved() const {
    const UIFont* f = this;
    // A chain that loops stops where it would come round again.
    for (int i = 0; i < 16; ++i) {
        // The test catches only a return to the starting font. For A to B to C and back to B, the
        // limit of 16 steps ends the walk, on C.
        UIFont* next = f->mReplacement.Get();
        if (!next || next == this) break;
        f = next;
    }
    return f;
}

void UIFont::SetMaterial(std::shared_ptr<engine::Material> m) {
    mMat = std::move(m);
    MarkAsChanged();
}

void UIFont::MarkAsChanged() const {
    for (UILabel* l : UILabel::list)
        if (l->UsesFont(this)) {
            l->ProcessText();
            l->MarkAsChanged();
        }
}

}  // namespace uikit
