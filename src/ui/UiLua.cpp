/*
 * Builds the table of classes that scripts and templates can use. Toolkit classes and this
 * program's own stand side by side, each entered through Bind or TemplateOnly, and some Bind calls
 * also take a function that adds methods to the class builder. Those functions attach lambdas, so
 * scripts gain methods without a change to the toolkit classes. Nothing is registered here: the
 * caller receives the finished vector and passes it on.
 */
#include "ui/UiLua.h"

#include "ui/Buttons.h"
#include "ui/CustomTypeWriter.h"
#include "ui/FontReplace.h"
#include "ui/IntDragDropItem.h"
#include "ui/LayoutFollowers.h"
#include "ui/ScenePlacement.h"
#include "ui/SpriteNumberLabel.h"
#include "ui/TElement.h"
#include "ui/ToolkitAdditions.h"
#include "ui/UISimpleTooltip.h"
#include "ui/UiTweens.h"
#include "ui/WidgetGroupAnimate.h"
#include "uikit/EventDelegate.h"
#include "uikit/Tweens.h"
#include "uikit/UIAnchor.h"
#include "uikit/UIAtlas.h"
#include "uikit/UICamera.h"
#include "uikit/UIFont.h"
#include "uikit/UILabel.h"
#include "uikit/UIPanel.h"
#include "uikit/UIRoot.h"
#include "uikit/UIScrollView.h"
#include "uikit/UISprite.h"
#include "uikit/UITexture.h"
#include "uikit/UIWidgetContainer.h"

namespace ui {
namespace {

using namespace uikit;

// The activation helper this program adds to each of these toolkit classes.
template <class T> void SetActiveExtra(luabind::ClassBuilder<T>& c) {
    // The call inside the lambda goes to the free function SetActive of ToolkitAdditions.h, which
    // takes an engine::Component, so T has to derive from that class.
    c.Method("SetActive", [](T& self, bool on) { SetActive(self, on); });
}

// Bind takes the address of a function written for one class, so each class has its own small
// function here that forwards to the shared template.
void UIWidgetExtras(luabind::ClassBuilder<UIWidget>& c) { SetActiveExtra(c); }
void UISpriteExtras(luabind::ClassBuilder<UISprite>& c) { SetActiveExtra(c); }
void UILabelExtras(luabind::ClassBuilder<UILabel>& c) { SetActiveExtra(c); }
void UITextureExtras(luabind::ClassBuilder<UITexture>& c) { SetActiveExtra(c); }

// The additions go on the tween base, which the tweens in UiTweens.h name as their Base in
// Describe.
void UITweenerExtras(luabind::ClassBuilder<UITweener>& c) {
    SetActiveExtra(c);
    c.Method("SetEnable", [](UITweener& t, bool on) { t.SetEnabled(on); });
}

void UIWidgetContainerExtras(luabind::ClassBuilder<UIWidgetContainer>& c) {
    SetActiveExtra(c);
    // Offers the accessor as a method, so a script obtains the transform by calling getTransform
    // on the container.
    c.Method("getTransform", [](UIWidgetContainer& w) { return w.transform(); });
}

}  // namespace

// Builds a new vector at each call and keeps no copy, so the caller may move from the result. A
// new component needs an entry in this list to reach RegisterTypes and the Lua host by this route.
std::vector<luabind::BindEntry> LuaBindings() {
    using luabind::Bind;
    using luabind::TemplateOnly;
    // The braces form an initializer list, whose elements are constant, so the vector copies its
    // entries and BindEntry has to stay copyable. A function passed to Bind must take the builder
    // of the same class as the template argument, or the line does not compile.
    return {
        // The toolkit's classes that scripts use, with this program's additions.
        Bind<UIRoot>(),
        Bind<UIRect>(),
        Bind<UIWidget>(&UIWidgetExtras),
        Bind<UIWidgetContainer>(&UIWidgetContainerExtras),
        Bind<UICamera>(),
        Bind<UILabel>(&UILabelExtras),
        Bind<UIPanel>(),
        Bind<UIBasicSprite>(),
        Bind<UISprite>(&UISpriteExtras),
        Bind<UITexture>(&UITextureExtras),
        Bind<UIGrid>(),
        Bind<UITable>(),
        Bind<UITweener>(&UITweenerExtras),
        Bind<TweenAlpha>(),
        Bind<TweenColor>(),
        Bind<TweenPosition>(),
        Bind<TweenRotation>(),
        Bind<TweenScale>(),
        Bind<TweenWidth>(),
        Bind<TweenHeight>(),
        Bind<TweenVolume>(),
        Bind<EventDelegate>(),
        Bind<UIScrollView>(),
        Bind<UIDragScrollView>(),
        Bind<UIAtlas>(),
        Bind<UIProgressBar>(),
        Bind<UISlider>(),
        TemplateOnly<UIFont>(),
        TemplateOnly<UIButton>(),
        TemplateOnly<SpringPosition>(),
        TemplateOnly<SpringPanel>(),
        TemplateOnly<UIAnchor>(),
        // Layout followers.
        TemplateOnly<UIWidgetAnchor>(),
        TemplateOnly<UILabelAnchor>(),
        TemplateOnly<MatchLabelSize>(),
        TemplateOnly<MatchWidgetSize>(),
        TemplateOnly<MatchUIPanelHeight>(),
        TemplateOnly<MatchUIPanelHeightChild>(),
        TemplateOnly<ScaleWidgetHeightToAnchor>(),
        Bind<ItemDealerAdapter>(),
        TemplateOnly<PositionByView>(),
        TemplateOnly<PositionByY>(),
        TemplateOnly<ScaleByLocalX>(),
        TemplateOnly<ScaleByLocalY>(),
        TemplateOnly<FuncItem>(),
        Bind<ScrollViewToCenter>(),
        TemplateOnly<IgnoreBoundReset>(),
        // Input forwarders.
        Bind<IntButton>(),
        Bind<IntTransformButton>(),
        Bind<IntDragDropItem>(),
        TemplateOnly<TElement>(),
        Bind<TButtonAll>(),
        Bind<TButtonOnly>(),
        Bind<TButtonParentOnly>(),
        Bind<ThroughNameButton>(),
        Bind<UISimpleButton>(),
        TemplateOnly<UISimpleButtonGameObject>(),
        Bind<UISimpleDrag>(),
        Bind<UISimpleTouch>(),
        Bind<UISimpleTooltip>(),
        // Display widgets and tweens.
        TemplateOnly<CustomTypeWriter>(),
        Bind<SpriteNumberLabel>(),
        Bind<SpriteNumberLabel2>(),
        Bind<TweenIntText>(),
        Bind<TweenUIPanelClipValue>(),
        Bind<TweenUITextureX>(),
        TemplateOnly<WidgetGroupAnimate>(),
        Bind<FontReplace>(),
    };
}

}  // namespace ui
