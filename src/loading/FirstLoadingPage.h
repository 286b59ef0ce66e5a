#pragma once
// The first scene's loading page: it drives start-up from the first frame to the hand-over to
// Lua (audio, texts, version and route, the test-server chooser, consent, the update with its
// status lines and failure dialogs, then the Lua launcher), shows Lua's own loading progress and
// switches to the scene Lua asks for.
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Routine.h"
#include "engine/Transform.h"
#include "uikit/Tweens.h"
#include "uikit/UILabel.h"
#include "uikit/UIWidgetContainer.h"

namespace loading {

class LoginDialog;
class LoginPrivacyDialog;
class ModeSelector;
class LoginNATDialog;

class FirstLoadingPage : public engine::MonoBehaviour {
public:
    using Action = std::function<void()>;

    // Editor-set.
    bool forceBundle = false;
    engine::Handle<uikit::UILabel> versionLabel;
    engine::Handle<engine::Transform> labelRootTrans;     // carries the grid of the status lines
    engine::Handle<engine::Transform> labelSamplerTrans;  // one status line: label and typewriter
    engine::Handle<engine::Transform> blockTrans;         // the cursor at the end of the newest line
    engine::Handle<engine::GameObject> luaLauncherObj;    // inactive until the update ends
    engine::Handle<LoginDialog> dialog;
    engine::Handle<LoginPrivacyDialog> privacyDialog;
    engine::Handle<ModeSelector> modeSelector;
    engine::Handle<LoginNATDialog> natSelector;
    engine::Handle<uikit::UILabel> natLabel;
    engine::Handle<uikit::TweenRotation> natBtnTweener;
    engine::Handle<engine::GameObject> privacyRootObj;
    engine::Handle<engine::GameObject> privacyCheckObj;

    // Run-time.
    bool isPrivacyChecked = true;
    static engine::Handle<FirstLoadingPage> INSTANCE;
    engine::Handle<uikit::UIGrid> labelRootGrid;
    int labelIndex = 1;
    engine::Handle<uikit::UILabel> currentLabel;
    std::string currentName;
    bool lockedText = false;
    Action loadSceneEndCallback;
    std::string loadSceneName = "HERO";

    static constexpr float kTypeSpeed = 80;  // characters per second
    static constexpr float kFade = 0.85f;    // of an older line's colour, per newer line

    void CheckPrivacy();
    void StartUpdate();
    void UpdateCallback(const std::string& name, float progress, const std::string& special);
    void FailedCallback(const std::string& name, const std::string& error);
    void UpdateEnd();
    void LoadProfile(float progress) { UpdateCallback("LoadProfile", progress, ""); }
    void LoadEnd(Action loadEndCallback, const std::string& sceneName);
    void RegisterBack();
    void ContactGM();
    void CreatLabel(const std::string& text);

    void NatClick();
    void PrivacyClick();
    void PrivacyCheckClick();
    void GuestClick();
    void GoogleClick();
    void FacebookClick();

    // The failure whose dialog is open (tag, error), until its retry runs.
    const std::optional<std::pair<std::string, std::string>>& shownFailure() const { return shownFailure_; }

    template <class V> static void Describe(V& v) {
        v.template Base<engine::MonoBehaviour>();
        v.Field("forceBundle", &FirstLoadingPage::forceBundle);
        v.Field("versionLabel", &FirstLoadingPage::versionLabel);
        v.Field("labelRootTrans", &FirstLoadingPage::labelRootTrans);
        v.Field("labelSamplerTrans", &FirstLoadingPage::labelSamplerTrans);
        v.Field("blockTrans", &FirstLoadingPage::blockTrans);
        v.Field("luaLauncherObj", &FirstLoadingPage::luaLauncherObj);
        v.Field("dialog", &FirstLoadingPage::dialog);
        engine::EditorField(v, "privacyDialog", &FirstLoadingPage::privacyDialog);
        v.Field("modeSelector", &FirstLoadingPage::modeSelector);
        v.Field("natSelector", &FirstLoadingPage::natSelector);
        v.Field("natLabel", &FirstLoadingPage::natLabel);
        v.Field("natBtnTweener", &FirstLoadingPage::natBtnTweener);
        v.Field("privacyRootObj", &FirstLoadingPage::privacyRootObj);
        v.Field("privacyCheckObj", &FirstLoadingPage::privacyCheckObj);
        v.StaticProperty("INSTANCE", +[] { return INSTANCE.Get(); },
                         +[](FirstLoadingPage* page) { INSTANCE = page; });
        v.Method("LoadProfile", &FirstLoadingPage::LoadProfile);
        v.Method("LoadEnd", &FirstLoadingPage::LoadEnd);
        // Without a scene name the page loads the one it keeps ("HERO" unless Lua said otherwise).
        v.Method("LoadEnd", &FirstLoadingPage::LoadEndKeepingScene);
        v.Method("RegisterBack", &FirstLoadingPage::RegisterBack);
        v.Method("NatClick", &FirstLoadingPage::NatClick);
        v.Method("PrivacyClick", &FirstLoadingPage::PrivacyClick);
        v.Method("PrivacyCheckClick", &FirstLoadingPage::PrivacyCheckClick);
        v.Method("GuestClick", &FirstLoadingPage::GuestClick);
        v.Method("GoogleClick", &FirstLoadingPage::GoogleClick);
        v.Method("FacebookClick", &FirstLoadingPage::FacebookClick);
    }

protected:
    void Start() override;
    void LateUpdate() override;

private:
    void LoadEndKeepingScene(Action loadEndCallback) { LoadEnd(std::move(loadEndCallback), loadSceneName); }
    void ShowFailure(const std::string& name, const std::string& error);
    // Shows the failure again once the quit question over it has closed.
    void RestoreFailure();
    void QuitQuestion();
    void PrivacyReminder();
    void SignInSucceeded(const std::string& accountType, const std::string& accountID);
    void SignInFailed(const std::string& message);
    void ShowRoute(int index);
    static engine::Routine SceneSwitch(FirstLoadingPage* self);

    std::optional<std::pair<std::string, std::string>> shownFailure_;
};

}  // namespace loading
