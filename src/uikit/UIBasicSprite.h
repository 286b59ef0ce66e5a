/*
 * Holds the settings that decide how a sprite's quads are built, with setters that mark the widget
 * as changed so it can be rebuilt. Derived sprites supply the border, the pixel size and the
 * premultiplied flag through virtual getters, and may replace Fill altogether. Fill receives the
 * uv rectangles and keeps them for the protected fill routines. The Reflect specialisations at the
 * end give the nested enums their value names.
 */
#pragma once
// The sprite base: a widget drawn from a rectangle of a texture, in one of five ways (simple,
// nine-sliced, tiled, filled, advanced), with flips.
#include "uikit/UIWidget.h"

namespace uikit {

class UIBasicSprite : public UIWidget {
public:
    // Fill switches on this without a default, so a new kind needs a case there, or it draws
    // nothing, and a Value line in its Reflect specialisation.
    enum class Type { Simple = 0, Sliced = 1, Tiled = 2, Filled = 3, Advanced = 4 };
    // FilledFill treats a direction without its own branch as Radial360, so a new one left out
    // there would sweep the full circle.
    enum class FillDirection { Horizontal = 0, Vertical = 1, Radial90 = 2, Radial180 = 3, Radial360 = 4 };
    enum class AdvancedType { Invisible = 0, Sliced = 1, Tiled = 2 };
    // The code compares against Both explicitly instead of testing bits, so a new flip test has to
    // name it as well.
    enum class Flip { Nothing = 0, Horizontally = 1, Vertically = 2, Both = 3 };

    // Serialised state, as templates set it.
    Type mType = Type::Simple;
    FillDirection mFillDirection = FillDirection::Radial360;
    // SetFillAmount keeps this within 0 to 1. Writing the field directly skips both the clamp and
    // MarkAsChanged.
    float mFillAmount = 1.0f;
    // Fills from the opposite end in the straight directions and sweeps the other way in the
    // radial ones.
    bool mInvert = false;
    Flip mFlip = Flip::Nothing;
    // Read by SlicedFill; AdvancedFill decides about the middle cell by centerType instead.
    bool mFillCenter = true;
    bool mApplyGradient = false;
    Color mGradientTop = Color(1, 1, 1, 1);
    Color mGradientBottom = Color(0.7f, 0.7f, 0.7f, 1);
    // With the five settings at Sliced, an advanced sprite looks like a sliced one with its centre
    // filled. They have no setters here, so a change from code needs its own MarkAsChanged.
    AdvancedType centerType = AdvancedType::Sliced;
    AdvancedType leftType = AdvancedType::Sliced;
    AdvancedType rightType = AdvancedType::Sliced;
    AdvancedType bottomType = AdvancedType::Sliced;
    AdvancedType topType = AdvancedType::Sliced;

    Type type() const { return mType; }
    // The comparison lets callers set the same type repeatedly without causing a rebuild.
    void SetType(Type t) { if (t != mType) { mType = t; MarkAsChanged(); } }
    // An override that returns true makes drawingColor multiply the colour by the final alpha.
    virtual bool premultipliedAlpha() const { return false; }
    // Units per atlas pixel.
    virtual float pixelSize() const { return 1.0f; }
    // Overridable: a sprite of another shape replaces the whole fill.
    virtual void Fill(VertexList& verts, UvList& uvs, ColorList& cols,
                      const Rect& outer, const Rect& inner);

    FillDirection fillDirection() const { return mFillDirection; }
    void SetFillDirection(FillDirection d) { if (d != mFillDirection) { mFillDirection = d; MarkAsChanged(); } }
    float fillAmount() const { return mFillAmount; }
    void SetFillAmount(float f);
    bool invert() const { return mInvert; }
    void SetInvert(bool i) { if (i != mInvert) { mInvert = i; MarkAsChanged(); } }
    Flip flip() const { return mFlip; }
    void SetFlip(Flip f) { if (f != mFlip) { mFlip = f; MarkAsChanged(); } }
    bool fillCenter() const { return mFillCenter; }
    void SetFillCenter(bool f) { if (f != mFillCenter) { mFillCenter = f; MarkAsChanged(); } }
    bool applyGradient() const { return mApplyGradient; }
    // This and the two gradient colour setters mark the widget even when the value is the same,
    // unlike the setters above.
    void SetApplyGradient(bool g) { mApplyGradient = g; MarkAsChanged(); }
    Color gradientTop() const { return mGradientTop; }
    void SetGradientTop(const Color& c) { mGradientTop = c; MarkAsChanged(); }
    Color gradientBottom() const { return mGradientBottom; }
    void SetGradientBottom(const Color& c) { mGradientBottom = c; MarkAsChanged(); }

    // Left, bottom, right, top, in atlas pixels.
    virtual Vector4 border() const { return Vector4(0, 0, 0, 0); }
    // True when at least one of the four sides is nonzero; it asks the virtual border(), so an
    // override is respected.
    bool hasBorder() const;
    // Left, bottom, right, top of the outer uv rectangle, flips applied.
    Vector4 drawingUVs() const;
    // The colour with the final alpha (premultiplied when the material wants it).
    Color drawingColor() const;
    const Rect& outerUV() const { return mOuterUV; }
    const Rect& innerUV() const { return mInnerUV; }
    // Does not mark the widget as changed, and the base Fill overwrites both rectangles with its
    // own arguments. It serves code that needs drawingUVs or a fill routine without going through
    // Fill.
    void SetUVRects(const Rect& outer, const Rect& inner) { mOuterUV = outer, mInnerUV = inner; }

    template <class V> static void Describe(V& v) {
        v.template Base<UIWidget>();
        // The fields with the m prefix give raw access to the stored state. The properties further
        // down reach the same state through the setters, which also mark the widget as changed.
        v.Field("mType", &UIBasicSprite::mType);
        v.Field("mFillDirection", &UIBasicSprite::mFillDirection);
        v.Field("mFillAmount", &UIBasicSprite::mFillAmount);
        v.Field("mInvert", &UIBasicSprite::mInvert);
        v.Field("mFlip", &UIBasicSprite::mFlip);
        v.Field("mFillCenter", &UIBasicSprite::mFillCenter);
        v.Field("mApplyGradient", &UIBasicSprite::mApplyGradient);
        v.Field("mGradientTop", &UIBasicSprite::mGradientTop);
        v.Field("mGradientBottom", &UIBasicSprite::mGradientBottom);
        v.Field("centerType", &UIBasicSprite::centerType);
        v.Field("leftType", &UIBasicSprite::leftType);
        v.Field("rightType", &UIBasicSprite::rightType);
        v.Field("bottomType", &UIBasicSprite::bottomType);
        v.Field("topType", &UIBasicSprite::topType);
        v.Property("type", &UIBasicSprite::type, &UIBasicSprite::SetType);
        v.Property("fillDirection", &UIBasicSprite::fillDirection, &UIBasicSprite::SetFillDirection);
        v.Property("fillAmount", &UIBasicSprite::fillAmount, &UIBasicSprite::SetFillAmount);
        v.Property("invert", &UIBasicSprite::invert, &UIBasicSprite::SetInvert);
        v.Property("flip", &UIBasicSprite::flip, &UIBasicSprite::SetFlip);
        v.Property("fillCenter", &UIBasicSprite::fillCenter, &UIBasicSprite::SetFillCenter);
        v.Property("applyGradient", &UIBasicSprite::applyGradient, &UIBasicSprite::SetApplyGradient);
        v.Property("gradientTop", &UIBasicSprite::gradientTop, &UIBasicSprite::SetGradientTop);
        v.Property("gradientBottom", &UIBasicSprite::gradientBottom, &UIBasicSprite::SetGradientBottom);
        // These four have no setter: they are derived or come from virtual getters, so a visitor
        // can only read them.
        v.Property("border", &UIBasicSprite::border, nullptr);
        v.Property("pixelSize", &UIBasicSprite::pixelSize, nullptr);
        v.Property("premultipliedAlpha", &UIBasicSprite::premultipliedAlpha, nullptr);
        v.Property("hasBorder", &UIBasicSprite::hasBorder, nullptr);
    }

protected:
    // The routines read mOuterUV and mInnerUV, so Fill or SetUVRects must have run first for them
    // to show the right part of the texture.
    void SimpleFill(VertexList& verts, UvList& uvs, ColorList& cols);
    void SlicedFill(VertexList& verts, UvList& uvs, ColorList& cols);
    void TiledFill(VertexList& verts, UvList& uvs, ColorList& cols);
    void FilledFill(VertexList& verts, UvList& uvs, ColorList& cols);
    void AdvancedFill(VertexList& verts, UvList& uvs, ColorList& cols);

    // The whole texture until rectangles are given, so the uv getters return something usable
    // before the first Fill.
    Rect mOuterUV = Rect(0, 0, 1, 1);
    Rect mInnerUV = Rect(0, 0, 1, 1);

private:
    // The nine-slice grid: four x and y edges in local units and in uvs.
    void SliceGrid(const Vector4& border, float* x, float* y, float* u, float* w) const;
    // Tiles of the inner uv rectangle across a rectangle, the last ones cut.
    void TileRect(VertexList& verts, UvList& uvs, ColorList& cols, float x0, float y0, float x1, float y1,
                  const Color& c) const;
};

}  // namespace uikit

namespace engine {
// Placed after the class because the nested enum must be complete to be named. The specialisation
// has to be seen before anything instantiates Reflect for this type.
template <> struct Reflect<uikit::UIBasicSprite::Type> {
    template <class V> static void Describe(V& v) {
        using T = uikit::UIBasicSprite::Type;
        v.Value("Simple", T::Simple);
        v.Value("Sliced", T::Sliced);
        v.Value("Tiled", T::Tiled);
        v.Value("Filled", T::Filled);
        v.Value("Advanced", T::Advanced);
    }
};
// The strings are the public names of the directions; a new enumerator stays unknown to visitors
// until it is listed here.
template <> struct Reflect<uikit::UIBasicSprite::FillDirection> {
    template <class V> static void Describe(V& v) {
        using F = uikit::UIBasicSprite::FillDirection;
        v.Value("Horizontal", F::Horizontal);
        v.Value("Vertical", F::Vertical);
        v.Value("Radial90", F::Radial90);
        v.Value("Radial180", F::Radial180);
        v.Value("Radial360", F::Radial360);
    }
};
template <> struct Reflect<uikit::UIBasicSprite::Flip> {
    template <class V> static void Describe(V& v) {
        using F = uikit::UIBasicSprite::Flip;
        v.Value("Nothing", F::Nothing);
        v.Value("Horizontally", F::Horizontally);
        v.Value("Vertically", F::Vertically);
        v.Value("Both", F::Both);
    }
};
// Covers the settings of the middle cell and the four edges alike, as they share the one enum.
template <> struct Reflect<uikit::UIBasicSprite::AdvancedType> {
    template <class V> static void Describe(V& v) {
        using A = uikit::UIBasicSprite::AdvancedType;
        v.Value("Invisible", A::Invisible);
        v.Value("Sliced", A::Sliced);
        v.Value("Tiled", A::Tiled);
    }
};
}  // namespace engine
