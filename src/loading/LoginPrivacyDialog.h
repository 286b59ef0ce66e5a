#pragma once
// The privacy and terms consent of each start, before the first update: the new form (consent or
// decline) until the player consents, or the old one-button notice for a player whose only
// consent is the older on-page one.
#include <functional>
#include <string>

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "uikit/UILabel.h"
#include "uikit/UIScrollView.h"

namespace loading {

class LoginPrivacyDialog : public engine::MonoBehaviour {
public:
    using Action = std::function<void()>;

    // The maker's pages the consent texts link to.
    static std::string termsOfServiceURL;
    static std::string privacyPolicyURL;

    engine::Handle<uikit::UIScrollView> panelScrollView;
    engine::Handle<uikit::UILabel> textLabel;
    // Each with a UISimpleButton and a child label "Text".
    engine::Handle<engine::GameObject> okBtnObj;
    engine::Handle<engine::GameObject> cancelBtnObj;
    Action endAction;

    // Runs `endAction` at once when the player consented in the new form before; otherwise
    // shows a form and runs it once the player agrees.
    void TryShow(Action endAction);
    void ShowOld();
    void ShowNew();

    template <class V> static void Describe(V& v) {
        v.template Base<engine::MonoBehaviour>();
        v.Field("panelScrollView", &LoginPrivacyDialog::panelScrollView);
        v.Field("textLabel", &LoginPrivacyDialog::textLabel);
        v.Field("okBtnObj", &LoginPrivacyDialog::okBtnObj);
        v.Field("cancelBtnObj", &LoginPrivacyDialog::cancelBtnObj);
    }

private:
    void Agree(bool store);
    void Decline();
    void SetText(const std::string& text);
};

}  // namespace loading
