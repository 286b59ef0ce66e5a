#pragma once
// A bitmap font, and the text metrics that size printed text. The metrics are injectable
// (there are no glyph images here); the default gives every character the same advance.
#include <memory>
#include <string>

#include "engine/Component.h"
#include "engine/Material.h"

namespace uikit {

class UIFont;

class TextMetrics {
public:
    virtual ~TextMetrics() = default;
    // Units the pen moves after the character at this size; half the size by default.
    virtual float Advance(char32_t ch, int fontSize, const UIFont* font) const;
    // Height of one line; the size by default.
    virtual float LineHeight(int fontSize, const UIFont* font) const;

    static const TextMetrics& Current();
    // None restores the fixed-advance default.
    static void Set(std::shared_ptr<TextMetrics> metrics);
};

class UIFont : public engine::MonoBehaviour {
public:
    // Serialised state, as templates set it.
    engine::Handle<UIFont> mReplacement;
    std::shared_ptr<engine::Material> mMat;
    int mDefaultSize = 16;

    // Labels that use this font draw with the replacement instead, when there is one.
    UIFont* replacement() const { return mReplacement.Get(); }
    void SetReplacement(UIFont* f);
    // This font, or the end of its chain of replacements.
    const UIFont* Resolved() const;
    std::shared_ptr<engine::Material> material() const { return Resolved()->mMat; }
    void SetMaterial(std::shared_ptr<engine::Material> m);
    int defaultSize() const { return Resolved()->mDefaultSize; }
    // Every label drawn with this font rebuilds.
    void MarkAsChanged() const;

    template <class V> static void Describe(V& v) {
        v.template Base<engine::MonoBehaviour>();
        v.Field("mReplacement", &UIFont::mReplacement);
        v.Field("mMat", &UIFont::mMat);
        v.Field("mDefaultSize", &UIFont::mDefaultSize);
        v.Property("replacement", &UIFont::replacement, &UIFont::SetReplacement);
        v.Property("material", &UIFont::material, &UIFont::SetMaterial);
        v.Property("defaultSize", &UIFont::defaultSize, nullptr);
        v.Method("MarkAsChanged", &UIFont::MarkAsChanged);
    }
};

}  // namespace uikit
