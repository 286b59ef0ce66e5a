#pragma once
// A label: text in a bitmap font, one quad per printed character, with a printed size from
// the text metrics. Markup (colours, links, underlines) is kept as text.
#include <string>
#include <vector>

#include "uikit/UIFont.h"
#include "uikit/UIWidget.h"

namespace uikit {

class UILabel : public UIWidget {
public:
    enum class Overflow { ShrinkContent = 0, ClampContent = 1, ResizeFreely = 2, ResizeHeight = 3 };
    enum class Alignment { Automatic = 0, Left = 1, Center = 2, Right = 3, Justified = 4 };
    enum class Effect { None = 0, Shadow = 1, Outline = 2, Outline8 = 3 };

    // Every enabled label, so that a font change reaches the labels that use it.
    static std::vector<UILabel*> list;

    // Serialised state, as templates set it.
    std::string mText;
    int mFontSize = 16;
    engine::Handle<UIFont> mFont;
    Overflow mOverflow = Overflow::ShrinkContent;
    Alignment mAlignment = Alignment::Automatic;
    int mSpacingX = 0;
    int mSpacingY = 0;
    int mMaxLineCount = 0;
    bool mEncoding = true;
    Effect mEffectStyle = Effect::None;
    Color mEffectColor = Color(0, 0, 0, 1);

    ~UILabel() override;

    const std::string& text() const { return mText; }
    void SetText(const std::string& t);
    int fontSize() const { return mFontSize; }
    void SetFontSize(int s);
    UIFont* bitmapFont() const { return mFont.Get(); }
    void SetBitmapFont(UIFont* f);
    Overflow overflowMethod() const { return mOverflow; }
    void SetOverflowMethod(Overflow o);
    Alignment alignment() const { return mAlignment; }
    void SetAlignment(Alignment a);
    int spacingX() const { return mSpacingX; }
    void SetSpacingX(int s);
    int spacingY() const { return mSpacingY; }
    void SetSpacingY(int s);
    bool supportEncoding() const { return mEncoding; }
    void SetSupportEncoding(bool e) { mEncoding = e; }
    Effect effectStyle() const { return mEffectStyle; }
    void SetEffectStyle(Effect e) { mEffectStyle = e; MarkAsChanged(); }
    Color effectColor() const { return mEffectColor; }
    void SetEffectColor(const Color& c) { mEffectColor = c; MarkAsChanged(); }

    // Size of the text as printed, after processing it when it changed.
    Vector2 printedSize();
    // The text as it is printed (the lines kept by the line limit).
    std::string processedText();
    // Measures the text again now; resizes the widget when the overflow resizes it.
    void ProcessText();
    bool shouldBeProcessed() const { return mShouldBeProcessed; }
    // Whether this label draws with the font (itself or a font it replaces).
    bool UsesFont(const UIFont* f) const;

    const std::shared_ptr<engine::Material>& materialRef() const override;
    void MakePixelPerfect() override;
    void OnFill(VertexList& verts, UvList& uvs, ColorList& cols) override;

    template <class V> static void Describe(V& v) {
        v.template Base<UIWidget>();
        v.Field("mText", &UILabel::mText);
        v.Field("mFontSize", &UILabel::mFontSize);
        v.Field("mFont", &UILabel::mFont);
        v.Field("mOverflow", &UILabel::mOverflow);
        v.Field("mAlignment", &UILabel::mAlignment);
        v.Field("mSpacingX", &UILabel::mSpacingX);
        v.Field("mSpacingY", &UILabel::mSpacingY);
        v.Field("mMaxLineCount", &UILabel::mMaxLineCount);
        v.Field("mEncoding", &UILabel::mEncoding);
        v.Field("mEffectStyle", &UILabel::mEffectStyle);
        v.Field("mEffectColor", &UILabel::mEffectColor);
        v.Property("text", &UILabel::text, &UILabel::SetText);
        v.Property("fontSize", &UILabel::fontSize, &UILabel::SetFontSize);
        v.Property("bitmapFont", &UILabel::bitmapFont, &UILabel::SetBitmapFont);
        v.Property("overflowMethod", &UILabel::overflowMethod, &UILabel::SetOverflowMethod);
        v.Property("alignment", &UILabel::alignment, &UILabel::SetAlignment);
        v.Property("spacingX", &UILabel::spacingX, &UILabel::SetSpacingX);
        v.Property("spacingY", &UILabel::spacingY, &UILabel::SetSpacingY);
        v.Property("supportEncoding", &UILabel::supportEncoding, &UILabel::SetSupportEncoding);
        v.Property("effectStyle", &UILabel::effectStyle, &UILabel::SetEffectStyle);
        v.Property("effectColor", &UILabel::effectColor, &UILabel::SetEffectColor);
        v.Property("printedSize", &UILabel::printedSize, nullptr);
        v.Property("processedText", &UILabel::processedText, nullptr);
        v.Method("ProcessText", &UILabel::ProcessText);
    }

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    struct Line {
        size_t begin = 0, end = 0;  // code points of mChars
        float width = 0;
    };
    void Measure();
    std::vector<char32_t> mChars;
    std::vector<float> mAdvances;
    std::vector<Line> mLines;
    Vector2 mPrinted;
    float mLineHeight = 0;
    bool mShouldBeProcessed = true;
};

}  // namespace uikit

namespace engine {
template <> struct Reflect<uikit::UILabel::Overflow> {
    template <class V> static void Describe(V& v) {
        using O = uikit::UILabel::Overflow;
        v.Value("ShrinkContent", O::ShrinkContent);
        v.Value("ClampContent", O::ClampContent);
        v.Value("ResizeFreely", O::ResizeFreely);
        v.Value("ResizeHeight", O::ResizeHeight);
    }
};
template <> struct Reflect<uikit::UILabel::Alignment> {
    template <class V> static void Describe(V& v) {
        using A = uikit::UILabel::Alignment;
        v.Value("Automatic", A::Automatic);
        v.Value("Left", A::Left);
        v.Value("Center", A::Center);
        v.Value("Right", A::Right);
        v.Value("Justified", A::Justified);
    }
};
}  // namespace engine

namespace engine {
template <> struct Reflect<uikit::UILabel::Effect> {
    template <class V> static void Describe(V& v) {
        v.Value("None", uikit::UILabel::Effect::None);
        v.Value("Shadow", uikit::UILabel::Effect::Shadow);
        v.Value("Outline", uikit::UILabel::Effect::Outline);
        v.Value("Outline8", uikit::UILabel::Effect::Outline8);
    }
};
}  // namespace engine
