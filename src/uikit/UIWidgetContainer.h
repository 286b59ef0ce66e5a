/*
 * Declares controls that react to events and layouts that react to a flag. Layouts arrange their
 * children at Start and again in Update while repositionNow is set, then call onReposition. A
 * progress bar keeps a raw value and derives the shown one from it; a slider adds pointer input on
 * top and leaves storing, drawing and notifying to the bar. Each Describe lists the members a
 * visitor may reach by name, starting from the base.
 */
#pragma once
// The base of the toolkit's controls and layouts, and those of them the game uses: buttons,
// grids, tables, progress bars and sliders.
#include <vector>

#include "engine/Component.h"
#include "uikit/EventDelegate.h"
#include "uikit/UIEventHandler.h"
#include "uikit/UIRect.h"
#include "uikit/UIWidget.h"

namespace uikit {

class UIWidget;
class UIBasicSprite;

// Adds no state or behaviour of its own; it gives the controls a common type between them and
// MonoBehaviour.
class UIWidgetContainer : public engine::MonoBehaviour {
public:
    template <class V> static void Describe(V& v) { v.template Base<engine::MonoBehaviour>(); }
};

class UIButton : public UIWidgetContainer, public UIEventHandler {
public:
    // The button whose onClick handlers are running, or null. While it is set, a click on any
    // button is dropped.
    static UIButton* current;

    Color hover = Color(225 / 255.0f, 200 / 255.0f, 150 / 255.0f, 1);
    Color pressed = Color(183 / 255.0f, 163 / 255.0f, 123 / 255.0f, 1);
    Color disabledColor = Color(0.5f, 0.5f, 0.5f, 1);
    // Run in OnClick while the button counts as enabled. Not listed in Describe, so a visitor does
    // not see it.
    std::vector<EventDelegate> onClick;

    // Enabled, and its collider (when it has one) enabled too.
    bool isEnabled() const;
    void SetIsEnabled(bool e);
    void OnClick() override;

    template <class V> static void Describe(V& v) {
        v.template Base<UIWidgetContainer>();
        v.Field("hover", &UIButton::hover);
        v.Field("pressed", &UIButton::pressed);
        v.Field("disabledColor", &UIButton::disabledColor);
        // Goes through the getter and setter, so a write by name also reaches the collider.
        v.Property("isEnabled", &UIButton::isEnabled, &UIButton::SetIsEnabled);
    }
};

// Children laid out in cells of a fixed size, row after row (or column after column).
class UIGrid : public UIWidgetContainer {
public:
    enum class Arrangement { Horizontal = 0, Vertical = 1 };

    Arrangement arrangement = Arrangement::Horizontal;
    // Cells per line; 0 puts every child on one line.
    int maxPerLine = 0;
    // Spacing along x in both arrangements, as cellHeight is along y; the children's own sizes are
    // not looked at.
    float cellWidth = 200.0f;
    float cellHeight = 200.0f;
    // Skips children whose own active flag is off, so they leave no gap. It does not deactivate
    // anything.
    bool hideInactive = true;
    // Asks for a layout at the next Update; several requests before then cost one layout.
    bool repositionNow = false;
    // Called after every child is placed, even when there are none; may be left empty.
    EventDelegate::Callback onReposition;

    std::vector<engine::Transform*> GetChildList() const;
    void Reposition();

    template <class V> static void Describe(V& v) {
        v.template Base<UIWidgetContainer>();
        v.Field("arrangement", &UIGrid::arrangement);
        v.Field("maxPerLine", &UIGrid::maxPerLine);
        v.Field("cellWidth", &UIGrid::cellWidth);
        v.Field("cellHeight", &UIGrid::cellHeight);
        v.Field("hideInactive", &UIGrid::hideInactive);
        v.Field("repositionNow", &UIGrid::repositionNow);
        v.Field("onReposition", &UIGrid::onReposition);
        v.Method("Reposition", &UIGrid::Reposition);
        v.Method("GetChildList", &UIGrid::GetChildList);
    }

protected:
    void Start() override { Reposition(); }
    void Update() override {
        if (repositionNow) Reposition();
    }
};

// Children laid out by their own widget bounds, in columns, top to bottom.
class UITable : public UIWidgetContainer {
public:
    enum class Direction { Down = 0, Up = 1 };

    // Zero or less puts all children in one row.
    int columns = 0;
    Direction direction = Direction::Down;
    // Added on both sides of each cell, so a padding of 5 leaves 10 between neighbouring columns.
    Vector2 padding = Vector2(0, 0);
    bool hideInactive = true;
    bool repositionNow = false;
    // Called after a layout that placed at least one child; an empty table does not call it.
    EventDelegate::Callback onReposition;

    std::vector<engine::Transform*> GetChildList() const;
    void Reposition();

    template <class V> static void Describe(V& v) {
        v.template Base<UIWidgetContainer>();
        v.Field("columns", &UITable::columns);
        v.Field("direction", &UITable::direction);
        v.Field("padding", &UITable::padding);
        v.Field("hideInactive", &UITable::hideInactive);
        v.Field("repositionNow", &UITable::repositionNow);
        v.Field("onReposition", &UITable::onReposition);
        v.Method("Reposition", &UITable::Reposition);
        v.Method("GetChildList", &UITable::GetChildList);
    }

protected:
    void Start() override { Reposition(); }
    void Update() override {
        if (repositionNow) Reposition();
    }
};

// A value 0..1 shown by a foreground widget: a filled sprite's fill amount, else its width.
class UIProgressBar : public UIWidgetContainer {
public:
    // The bar whose onChange handlers are running, or null. A SetValue on any bar meanwhile still
    // stores and redraws, but runs no handlers.
    static UIProgressBar* current;

    engine::Handle<UIWidget> mFG;
    engine::Handle<UIWidget> mBG;
    // The raw value, before stepping. Writing the field directly skips the clamp, the redraw and
    // the handlers that SetValue provides.
    float mValue = 1.0f;
    // Number of stops from 0 to 1, both included; 0 or 1 leaves the value continuous.
    int numberOfSteps = 0;
    std::vector<EventDelegate> onChange;

    float value() const;
    void SetValue(float v);
    UIWidget* foregroundWidget() const { return mFG.Get(); }
    // Changes the handle alone; the new widget shows the value at the next ForceUpdate.
    void SetForegroundWidget(UIWidget* w) { mFG = w; }
    UIWidget* backgroundWidget() const { return mBG.Get(); }
    void SetBackgroundWidget(UIWidget* w) { mBG = w; }
    // Redraws from the current value without running onChange; does nothing when there is no
    // foreground.
    void ForceUpdate();

    template <class V> static void Describe(V& v) {
        v.template Base<UIWidgetContainer>();
        v.Field("mFG", &UIProgressBar::mFG);
        v.Field("mBG", &UIProgressBar::mBG);
        v.Field("mValue", &UIProgressBar::mValue);
        v.Field("numberOfSteps", &UIProgressBar::numberOfSteps);
        v.Property("value", &UIProgressBar::value, &UIProgressBar::SetValue);
        v.Property("foregroundWidget", &UIProgressBar::foregroundWidget, &UIProgressBar::SetForegroundWidget);
        v.Property("backgroundWidget", &UIProgressBar::backgroundWidget, &UIProgressBar::SetBackgroundWidget);
        v.Method("ForceUpdate", &UIProgressBar::ForceUpdate);
    }

protected:
    // Brings the foreground in line with the value set on the object, without notifying.
    void Start() override { ForceUpdate(); }

private:
    // The foreground's width at value 1, taken at the first update that resizes it; -1 until then.
    // A filled sprite does not use it.
    int mFullWidth = -1;
};

// A progress bar that the player sets by pressing or dragging along its background.
class UISlider : public UIProgressBar, public UIEventHandler {
public:
    // Acts on the press; a release changes nothing.
    void OnPress(bool pressed) override;
    // Ignores the delta and reads the pointer's position afresh, so rounding does not build up
    // over a drag.
    void OnDrag(const engine::Vector2& delta) override;

    template <class V> static void Describe(V& v) { v.template Base<UIProgressBar>(); }

private:
    // Takes the pointer's horizontal share of the background, or of the foreground when there is
    // no background. Without a camera, or with both ends at the same screen x, the value is kept.
    void SetByScreenPoint();
};

}  // namespace uikit

namespace engine {
// Pairs each enum value with its name for reflection; a new enumerator needs a line here to be
// listed.
template <> struct Reflect<uikit::UIGrid::Arrangement> {
    template <class V> static void Describe(V& v) {
        v.Value("Horizontal", uikit::UIGrid::Arrangement::Horizontal);
        v.Value("Vertical", uikit::UIGrid::Arrangement::Vertical);
    }
};
}  // namespace engine

namespace engine {
template <> struct Reflect<uikit::UITable::Direction> {
    template <class V> static void Describe(V& v) {
        v.Value("Down", uikit::UITable::Direction::Down);
        v.Value("Up", uikit::UITable::Direction::Up);
    }
};
}  // namespace engine
