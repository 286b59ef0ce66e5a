#pragma once
// Components that keep UI elements beside, or the size of, other elements: the edge followers,
// the size matchers, the shop panel's relayout, the scroll view centring and the bounds
// exclusion aid. Targets are held by handle: a destroyed target makes its follower idle.
#include "engine/Component.h"
#include "engine/Transform.h"
#include "uikit/UIAnchor.h"
#include "uikit/UILabel.h"
#include "uikit/UIPanel.h"
#include "uikit/UIScrollView.h"
#include "uikit/UIWidget.h"

namespace ui {

enum class ToLabelPivot { ToLeft = 0, ToRight = 1, ToTop = 2, ToBottom = 3 };

// Places `self` (local, beside a target of the same parent) by a target rectangle at (x, y) of
// size (w, h) with the given pivot.
void FollowEdge(engine::Transform* self, engine::Vector3 targetPos, engine::Vector2 size,
                uikit::UIWidget::Pivot pivot, ToLabelPivot toPivot, float relativePixel);

class UIWidgetAnchor : public engine::MonoBehaviour {
public:
    engine::Handle<uikit::UIWidget> target;
    ToLabelPivot toPivot = ToLabelPivot::ToRight;
    float relativePixel = 0.0f;

    // The per-frame step; the shop relayout also calls it.
    void LateUpdate() override;

    template <class V> static void Describe(V& v) {
        v.template Base<engine::MonoBehaviour>();
        v.Field("target", &UIWidgetAnchor::target);
        v.Field("toPivot", &UIWidgetAnchor::toPivot);
        v.Field("relativePixel", &UIWidgetAnchor::relativePixel);
    }
};

class UILabelAnchor : public engine::MonoBehaviour {
public:
    engine::Handle<uikit::UILabel> target;
    ToLabelPivot toPivot = ToLabelPivot::ToRight;
    float relativePixel = 0.0f;

    void LateUpdate() override;

    template <class V> static void Describe(V& v) {
        v.template Base<engine::MonoBehaviour>();
        v.Field("target", &UILabelAnchor::target);
        v.Field("toPivot", &UILabelAnchor::toPivot);
        v.Field("relativePixel", &UILabelAnchor::relativePixel);
    }
};

class MatchLabelSize : public engine::MonoBehaviour {
public:
    engine::Handle<uikit::UIWidget> selfWidget;
    engine::Handle<uikit::UILabel> targetLabel;
    int sizeXAdd = 0;
    int sizeYAdd = 0;
    bool matchX = true;
    bool matchY = true;

    // The editor's add/reset hook: takes the widget on this object.
    void Reset();
    void LateUpdate() override;

    template <class V> static void Describe(V& v) {
        v.template Base<engine::MonoBehaviour>();
        v.Field("selfWidget", &MatchLabelSize::selfWidget);
        v.Field("targetLabel", &MatchLabelSize::targetLabel);
        v.Field("sizeXAdd", &MatchLabelSize::sizeXAdd);
        v.Field("sizeYAdd", &MatchLabelSize::sizeYAdd);
        v.Field("matchX", &MatchLabelSize::matchX);
        v.Field("matchY", &MatchLabelSize::matchY);
    }

protected:
    void OnEnable() override;
};

class MatchWidgetSize : public engine::MonoBehaviour {
public:
    engine::Handle<uikit::UIWidget> selfWidget;
    engine::Handle<uikit::UIWidget> targetWidget;
    int sizeXAdd = 0;
    int sizeYAdd = 0;
    bool fitWidth = true;
    bool fitHeight = true;

    void Reset();
    // The per-frame size step; the shop relayout also calls it.
    void LateUpdate() override;

    template <class V> static void Describe(V& v) {
        v.template Base<engine::MonoBehaviour>();
        v.Field("selfWidget", &MatchWidgetSize::selfWidget);
        v.Field("targetWidget", &MatchWidgetSize::targetWidget);
        v.Field("sizeXAdd", &MatchWidgetSize::sizeXAdd);
        v.Field("sizeYAdd", &MatchWidgetSize::sizeYAdd);
        v.Field("fitWidth", &MatchWidgetSize::fitWidth);
        v.Field("fitHeight", &MatchWidgetSize::fitHeight);
    }
};

class MatchUIPanelHeightChild : public engine::MonoBehaviour {
public:
    float add = 0.0f;
    float mul = 1.0f;
    engine::Handle<engine::Transform> anchorTrans;

    // Moves this object down (or up) to the anchor's height.
    void Refresh();

    template <class V> static void Describe(V& v) {
        v.template Base<engine::MonoBehaviour>();
        v.Field("add", &MatchUIPanelHeightChild::add);
        v.Field("mul", &MatchUIPanelHeightChild::mul);
        v.Field("anchorTrans", &MatchUIPanelHeightChild::anchorTrans);
        v.Method("Refresh", &MatchUIPanelHeightChild::Refresh);
    }
};

class MatchUIPanelHeight : public engine::MonoBehaviour {
public:
    int addY = 0;
    int addHeight = 0;
    engine::Handle<uikit::UIWidget> widget;
    engine::Handle<MatchUIPanelHeightChild> child;
    bool runOnce = true;

    void Update1();
    // Fits the panel on this object around the widget, vertically.
    void Update2();

    template <class V> static void Describe(V& v) {
        v.template Base<engine::MonoBehaviour>();
        v.Field("addY", &MatchUIPanelHeight::addY);
        v.Field("addHeight", &MatchUIPanelHeight::addHeight);
        v.Field("widget", &MatchUIPanelHeight::widget);
        v.Field("child", &MatchUIPanelHeight::child);
        v.Field("runOnce", &MatchUIPanelHeight::runOnce);
        v.Method("Update1", &MatchUIPanelHeight::Update1);
        v.Method("Update2", &MatchUIPanelHeight::Update2);
    }

private:
    engine::Handle<uikit::UIPanel> panel;
    float lastHeight = 0.0f;
};

class ScaleWidgetHeightToAnchor : public engine::MonoBehaviour {
public:
    int add = 0;
    float mul = 1.0f;
    engine::Handle<engine::Transform> anchorTrans;
    engine::Handle<engine::Transform> bottomTrans;

    // Stretches the widget on this object down to the anchor.
    void Update1();

    template <class V> static void Describe(V& v) {
        v.template Base<engine::MonoBehaviour>();
        v.Field("add", &ScaleWidgetHeightToAnchor::add);
        v.Field("mul", &ScaleWidgetHeightToAnchor::mul);
        v.Field("anchorTrans", &ScaleWidgetHeightToAnchor::anchorTrans);
        v.Field("bottomTrans", &ScaleWidgetHeightToAnchor::bottomTrans);
        v.Method("Update1", &ScaleWidgetHeightToAnchor::Update1);
    }

private:
    engine::Handle<uikit::UIWidget> widget;
};

class ItemDealerAdapter : public engine::MonoBehaviour {
public:
    engine::Handle<uikit::UIAnchor> bottomAnchor;
    engine::Handle<ScaleWidgetHeightToAnchor> bgWidgetScaler;
    engine::Handle<MatchUIPanelHeight> panelHeightMatcher;
    engine::Handle<MatchWidgetSize> bg1;
    engine::Handle<UIWidgetAnchor> btn1;
    engine::Handle<UIWidgetAnchor> btn2;

    // One relayout of the shop panel, after Lua has filled it.
    void Adapt();

    template <class V> static void Describe(V& v) {
        v.template Base<engine::MonoBehaviour>();
        v.Field("bottomAnchor", &ItemDealerAdapter::bottomAnchor);
        v.Field("bgWidgetScaler", &ItemDealerAdapter::bgWidgetScaler);
        v.Field("panelHeightMatcher", &ItemDealerAdapter::panelHeightMatcher);
        v.Field("bg1", &ItemDealerAdapter::bg1);
        v.Field("btn1", &ItemDealerAdapter::btn1);
        v.Field("btn2", &ItemDealerAdapter::btn2);
        v.Method("Adapt", &ItemDealerAdapter::Adapt);
    }
};

class ScrollViewToCenter : public engine::MonoBehaviour {
public:
    // Moves the content so that `target` (inside it) sits at the view's centre, or as near as
    // the content's ends allow.
    static void CenterInstant(uikit::UIScrollView* scrollView, engine::Transform* target);
    // The same, with the toolkit's spring.
    static void Center(uikit::UIScrollView* scrollView, engine::Transform* target);

    template <class V> static void Describe(V& v) {
        v.template Base<engine::MonoBehaviour>();
        v.StaticMethod("CenterInstant", &ScrollViewToCenter::CenterInstant);
        v.StaticMethod("Center", &ScrollViewToCenter::Center);
    }
};

// An authoring aid: takes every widget on its object and below out of the bounds.
class IgnoreBoundReset : public engine::MonoBehaviour {
public:
    // The editor's add/reset hook; nothing runs at play time.
    void Reset();

    template <class V> static void Describe(V& v) { v.template Base<engine::MonoBehaviour>(); }
};

}  // namespace ui

namespace engine {
template <> struct Reflect<ui::ToLabelPivot> {
    template <class V> static void Describe(V& v) {
        v.Value("ToLeft", ui::ToLabelPivot::ToLeft);
        v.Value("ToRight", ui::ToLabelPivot::ToRight);
        v.Value("ToTop", ui::ToLabelPivot::ToTop);
        v.Value("ToBottom", ui::ToLabelPivot::ToBottom);
    }
};
}  // namespace engine
