#pragma once
// The loading screen's dialog: a message with one centred button, or with a left and a right
// button. The right (or centre) button runs its action and closes the dialog; the left one runs
// its action and leaves the dialog open.
#include <functional>
#include <string>

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Math.h"
#include "uikit/Tweens.h"
#include "uikit/UILabel.h"

namespace loading {

class LoginDialog : public engine::MonoBehaviour {
public:
    using Action = std::function<void()>;

    engine::Handle<uikit::TweenAlpha> alphaTweener;
    engine::Handle<engine::GameObject> btn1Obj;
    engine::Handle<uikit::UILabel> btn1Label;
    engine::Handle<engine::GameObject> btn2Obj;
    engine::Handle<uikit::UILabel> btn2Label;
    engine::Handle<uikit::UILabel> contentLabel;

    static const engine::Vector3 btnPosCenter;
    static const engine::Vector3 btn1Pos;
    static const engine::Vector3 btn2Pos;

    Action confirmAction;
    Action cancelAction;
    bool isInited = false;

    void ShowConfirm(const std::string& content, Action confirmCallback, const std::string& btnText);
    void ShowChoice(const std::string& content, Action confirmCallback, const std::string& btn2Text,
                    Action cancelCallback, const std::string& btn1Text);
    // Makes the dialog the back key's deep level: the back key closes it.
    void RegisterBack() { RegisterBack(nullptr); }
    // The same, and `closed` runs once the back key has closed it.
    void RegisterBack(Action closed);

    // Each Show counts, so that a button can tell that its action opened the dialog anew.
    int shows() const { return shows_; }

    template <class V> static void Describe(V& v) {
        v.template Base<engine::MonoBehaviour>();
        v.Field("alphaTweener", &LoginDialog::alphaTweener);
        v.Field("btn1Obj", &LoginDialog::btn1Obj);
        v.Field("btn1Label", &LoginDialog::btn1Label);
        v.Field("btn2Obj", &LoginDialog::btn2Obj);
        v.Field("btn2Label", &LoginDialog::btn2Label);
        v.Field("contentLabel", &LoginDialog::contentLabel);
        v.Method("ShowConfirm", &LoginDialog::ShowConfirm);
        v.Method("ShowChoice", &LoginDialog::ShowChoice);
        v.Method("RegisterBack", static_cast<void (LoginDialog::*)()>(&LoginDialog::RegisterBack));
    }

private:
    void Init();
    void Open(const std::string& content);
    void OnRightClick();
    void OnLeftClick();
    int shows_ = 0;
};

}  // namespace loading
