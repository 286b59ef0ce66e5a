#pragma once
// The relay-route chooser: one row per selectable route with its name, a selection mark and a
// rating from the measured delay; OK hands the chosen index to the caller.
#include <functional>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "uikit/Tweens.h"
#include "uikit/UISprite.h"

namespace loading {

class LoginNATDialog : public engine::MonoBehaviour {
public:
    engine::Handle<uikit::TweenAlpha> alphaTweener;
    engine::Handle<engine::GameObject> btnOKObj;
    engine::Handle<engine::GameObject> btnHelpObj;
    // Row i has an IntButton and the children "Name" (label), "On" and "State" (sprite).
    std::vector<engine::Handle<engine::GameObject>> routeObjs;

    std::function<void(int)> okCallback;
    std::function<void()> helpCallback;
    bool isInited = false;
    int selectedIndex = 0;
    std::vector<engine::Handle<engine::GameObject>> onObjs;
    std::vector<engine::Handle<uikit::UISprite>> stateSprites;

    void Show(std::function<void(int)> okCallback, std::function<void()> helpCallback);
    void RouteSelect(int index);
    void RefreshDelay(int index, float delay);

    // "state_1" up to 0.55 s, "state_2" up to 0.8 s, else "state_3" (a route never measured
    // reports 100).
    static std::string RatingOf(float delay);

    template <class V> static void Describe(V& v) {
        v.template Base<engine::MonoBehaviour>();
        v.Field("alphaTweener", &LoginNATDialog::alphaTweener);
        v.Field("btnOKObj", &LoginNATDialog::btnOKObj);
        v.Field("btnHelpObj", &LoginNATDialog::btnHelpObj);
        v.Field("routeObjs", &LoginNATDialog::routeObjs);
    }

protected:
    // Probe reports that arrive once the dialog is gone reach nobody.
    void OnDisable() override;

private:
    void Build();
};

}  // namespace loading
