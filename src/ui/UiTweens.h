/*
 * Declares tweens that share one pattern: from and to hold the end points, OnUpdate turns the
 * base's factor into a value, and SetValue writes it to a component on the same object. That
 * component is kept in an engine::Handle filled by GetComponent, and a static Begin sets up a
 * tween on a given object. The strings in Describe are the names by which members are reached from
 * outside C++, so changing one breaks whatever uses it.
 */
#pragma once
// Value tweens of this program on the toolkit's tween base: a counting number in a label, a
// panel's clip value and a texture's scroll.
#include <cstdint>
#include <string>

#include "uikit/UITweener.h"

namespace uikit {
// Declarations are enough here, since the classes are used only through pointers and handles; the
// .cpp includes the full headers.
class UILabel;
class UIPanel;
class UITexture;
}  // namespace uikit

namespace ui {

// The end points are 64-bit integers; a float would represent every whole number only up to
// 16777216.
class TweenIntText : public uikit::UITweener {
public:
    int64_t from = 0, to = 0;
    // Scripts may set it; only "{0}" and "{0:spec}" are read as placeholders.
    std::string formatString = "{0:D}";
    // The number last set, or last parsed from the label by cachedLabel(). value() returns it
    // without looking at the label, so a text changed elsewhere is noticed only after a
    // cachedLabel() call.
    int64_t cachedValue = 0;

    uikit::UILabel* cachedLabel();
    int64_t value() const { return cachedValue; }
    void SetValue(int64_t v);
    void OnUpdate(float factor, bool isFinished) override;
    static TweenIntText* Begin(engine::GameObject* go, float duration, const std::string& formatText, int64_t from,
                               int64_t to);

    template <class V> static void Describe(V& v) {
        v.template Base<uikit::UITweener>();
        v.template Constructor<>();
        v.Field("from", &TweenIntText::from);
        v.Field("to", &TweenIntText::to);
        v.Field("formatString", &TweenIntText::formatString);
        // Has no setter. Reading it runs cachedLabel(), so it can also update what the value
        // property returns.
        v.Property("cachedLabel", &TweenIntText::cachedLabel, nullptr);
        v.Property("value", &TweenIntText::value, &TweenIntText::SetValue);
        v.StaticMethod("Begin", &TweenIntText::Begin);
    }

protected:
    void Awake() override;

private:
    engine::Handle<uikit::UILabel> mLabel;
};

class TweenUIPanelClipValue : public uikit::UITweener {
public:
    float from = 2.0f, to = -1.0f;

    float value();
    void SetValue(float v);
    void OnUpdate(float factor, bool isFinished) override;
    // Both read the panel through value(), so an object without a panel gives 0.
    void SetStartToCurrentValue() override { from = value(); }
    void SetEndToCurrentValue() override { to = value(); }
    static TweenUIPanelClipValue* Begin(engine::GameObject* go, float duration, float alpha, float delay);

    template <class V> static void Describe(V& v) {
        v.template Base<uikit::UITweener>();
        v.template Constructor<>();
        v.Field("from", &TweenUIPanelClipValue::from);
        v.Field("to", &TweenUIPanelClipValue::to);
        v.Property("value", &TweenUIPanelClipValue::value, &TweenUIPanelClipValue::SetValue);
        // A second name for the value property, with the same getter and setter.
        v.Property("alpha", &TweenUIPanelClipValue::value, &TweenUIPanelClipValue::SetValue);
        v.StaticMethod("Begin", &TweenUIPanelClipValue::Begin);
        v.Method("SetStartToCurrentValue", &TweenUIPanelClipValue::SetStartToCurrentValue);
        v.Method("SetEndToCurrentValue", &TweenUIPanelClipValue::SetEndToCurrentValue);
    }

private:
    uikit::UIPanel* Panel();
    // Set by the first Panel() call even when no panel is found, so the lookup is made once and a
    // panel added later is not picked up.
    bool mCached = false;
    engine::Handle<uikit::UIPanel> mPanel;
};

class TweenUITextureX : public uikit::UITweener {
public:
    float from = 0.0f, to = 0.0f;

    uikit::UITexture* cachedTexture();
    float value();
    void SetValue(float v);
    void OnUpdate(float factor, bool isFinished) override;
    // formatText is not used.
    static TweenUITextureX* Begin(engine::GameObject* go, float duration, const std::string& formatText, float from,
                                  float to);

    template <class V> static void Describe(V& v) {
        v.template Base<uikit::UITweener>();
        v.template Constructor<>();
        v.Field("from", &TweenUITextureX::from);
        v.Field("to", &TweenUITextureX::to);
        v.Property("cachedTexture", &TweenUITextureX::cachedTexture, nullptr);
        v.Property("value", &TweenUITextureX::value, &TweenUITextureX::SetValue);
        v.StaticMethod("Begin", &TweenUITextureX::Begin);
    }

protected:
    // Fills the handle early; while it is empty, later cachedTexture() calls search again.
    void Awake() override { cachedTexture(); }

private:
    engine::Handle<uikit::UITexture> mTexture;
};

}  // namespace ui
