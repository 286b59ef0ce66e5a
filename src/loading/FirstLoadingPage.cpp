/*
 * Runs the loading screen up to the scene switch. Start leads through the optional mode selector
 * and the consent dialog to StartUpdate, whose callbacks draw status lines, open failure dialogs
 * or activate the Lua launcher; LoadEnd then loads the scene and destroys the page. Failures, the
 * quit question and sign-in messages share one dialog, so shownFailure_ remembers which failure to
 * reopen. Callbacks handed to other classes hold a Handle and check it, because the page may be
 * gone when they run.
 */
#include "loading/FirstLoadingPage.h"

#include <cstdio>

#include <nlohmann/json.hpp>

#include "content/AudioManager.h"
#include "content/BundleUpdater.h"
#include "content/SceneLoader.h"
#include "engine/Debug.h"
#include "engine/Mathf.h"
#include "engine/PlayerPrefs.h"
#include "engine/Templates.h"
#include "engine/Time.h"
#include "loading/FirstLoadingBackUtil.h"
#include "loading/LoginDialog.h"
#include "loading/LoginNATDialog.h"
#include "loading/LoginPrivacyDialog.h"
#include "loading/ModeSelector.h"
#include "loading/TextFormat.h"
#include "platform/FacebookUtil.h"
#include "platform/GameService.h"
#include "platform/HelpshiftUtil.h"
#include "platform/HsUserInfoData.h"
#include "startup/GameBuildSettings.h"
#include "startup/GameSettings.h"
#include "startup/LoadingData.h"
#include "startup/LocalizeLabel.h"
#include "startup/NATUtil.h"
#include "startup/TextLength.h"
#include "startup/WebURLUtil.h"
#include "ui/CustomTypeWriter.h"

namespace loading {

using engine::Debug;
using engine::PlayerPrefs;
using startup::LocalizeLabel;

engine::Handle<FirstLoadingPage> FirstLoadingPage::INSTANCE;

namespace {

std::string T(const std::string& key) { return LocalizeLabel::GetText(key); }

// The stages that show a status line: their text key, and whether the download size follows
// the text and the percentage goes into it.
struct Stage {
    const char* tag;
    const char* key;
    bool sizeText;
    bool progress;
};
// VersionInfo is the one stage without a percentage, so it takes the early branch of
// UpdateCallback and its line is typed once and left alone.
constexpr Stage kStages[] = {
    {"VersionInfo", "base_connecting_server", false, false},
    {"DownloadBundle", "base_downloading_bundle", true, true},
    {"LoadBundle", "base_loading_bundle", false, true},
    {"DownloadLua", "base_downloading_script", true, true},
    {"LoadLua", "base_loading_script", false, true},
    {"LoadProfile", "base_loading_profile", false, true},
};

// The tag must match exactly. Null tells UpdateCallback to ignore the report.
const Stage* StageOf(const std::string& tag) {
    for (const auto& s : kStages)
        if (tag == s.tag) return &s;
    return nullptr;
}

// The failure dialogs: the text key of the content ("" for the error as it came) and of the
// right button.
struct Failure {
    const char* tag;
    const char* contentKey;
    const char* buttonKey;
};
constexpr Failure kFailures[] = {
    {"VersionInfo", "base_connecting_server_error", "base_retry"},
    {"VersionInfo2", "", "base_retry"},
    {"ForceUpdate", "base_app_update", "base_update"},
    {"DownloadBundle", "base_downloading_bundle_error", "base_retry"},
    {"LoadBundle", "base_loading_bundle_error", "base_retry"},
    {"DownloadLua", "base_downloading_script_error", "base_retry"},
    {"LoadLua", "base_loading_script_error", "base_retry"},
};

// Null means the tag has no dialog: FailedCallback then only logs the error and the page stays as
// it is.
const Failure* FailureOf(const std::string& tag) {
    for (const auto& f : kFailures)
        if (tag == f.tag) return &f;
    return nullptr;
}

// A route index as the page and the route dialog read it: one outside the table counts as 0.
int RouteIndex(int stored) {
    // With three route names, 2 stays 2, while 3 and -1 both give 0. An empty table gives 0 as
    // well, so a caller must still check the size before indexing.
    return stored < 0 || size_t(stored) >= startup::NATUtil::specUrlName.size() ? 0 : stored;
}

}  // namespace

// ---- start ----

void FirstLoadingPage::Start() {
    INSTANCE = this;
    content::AudioManager::Init();
    if (content::AudioManager::isMusicEnabled) content::AudioManager::PlayBg("loading", "original");
    engine::Time::SetTimeScale(1);
    startup::LocalizeDataBase::LoadData();
    if (auto* l = versionLabel.Get()) l->SetText("Ver " + startup::GameSettings::versionName());
    ShowRoute(PlayerPrefs::GetInt("NATSpecRoute", 0));
    // Copied before CheckPrivacy can lead on to StartUpdate.
    startup::LoadingData::forceBundle = forceBundle;
    if (auto* root = labelRootTrans.Get()) labelRootGrid = root->gameObject()->GetComponent<uikit::UIGrid>();
    // UpdateEnd reads both addresses to decide on useNAT, so values left by an earlier loading
    // page must not survive into this one.
    startup::WebURLUtil::testServerURL.clear();
    startup::WebURLUtil::specialServerURL.clear();
    // With the test app installed and a selector present, the consent check waits for the
    // selector's answer; otherwise it runs at once. RegisterBack below waits for neither, so the
    // back key works while these dialogs are open.
    if (startup::GameSettingsAndroid::IsTestAppInstalled() && modeSelector) {
        engine::Handle<FirstLoadingPage> self(this);
        modeSelector->Show([self] {
            if (FirstLoadingPage* p = self.Get()) p->CheckPrivacy();
        });
    } else {
        CheckPrivacy();
    }
    RegisterBack();
}

void FirstLoadingPage::ShowRoute(int index) {
    index = RouteIndex(index);
    // The size is tested again because RouteIndex answers 0 even for an empty table.
    if (auto* l = natLabel.Get(); l && size_t(index) < startup::NATUtil::specUrlName.size())
        l->SetText(T(startup::NATUtil::specUrlName[size_t(index)]));
}

void FirstLoadingPage::CheckPrivacy() {
    LoginPrivacyDialog* d = privacyDialog.Get();
    if (!d) {
        Debug::LogError(GetName() + ": no privacyDialog to ask for consent with; the update does not start");
        return;
    }
    engine::Handle<FirstLoadingPage> self(this);
    d->TryShow([self] {
        if (FirstLoadingPage* p = self.Get()) p->StartUpdate();
    });
}

void FirstLoadingPage::StartUpdate() {
    // A retry may report the same stage as the failed run. With the old name kept, UpdateCallback
    // would take that for a repeat and open no new line.
    currentName.clear();
    engine::Handle<FirstLoadingPage> self(this);
    content::BundleUpdater::Go(
        [self](const std::string& name, float progress, const std::string& special) {
            if (FirstLoadingPage* p = self.Get()) p->UpdateCallback(name, progress, special);
        },
        [self](const std::string& name, const std::string& error) {
            if (FirstLoadingPage* p = self.Get()) p->FailedCallback(name, error);
        },
        [self] {
            if (FirstLoadingPage* p = self.Get()) p->UpdateEnd();
        });
}

// ---- status lines ----

void FirstLoadingPage::UpdateCallback(const std::string& name, float progress, const std::string& special) {
    const Stage* stage = StageOf(name);
    if (!stage) return;
    if (!stage->progress) {
        // The stage may be reported many times; without this test each report would add a line and
        // restart the typing.
        if (currentName == name) return;
        currentName = name;
        lockedText = true;
        CreatLabel("");
        std::string text = T(stage->key);
        engine::Handle<FirstLoadingPage> self(this);
        // currentLabel is empty when CreatLabel lacked its template or root, so the typewriter is
        // looked up only behind that test.
        if (auto* w = currentLabel ? currentLabel->GetComponent<ui::CustomTypeWriter>() : nullptr)
            w->Play(text, kTypeSpeed, [self, name] {
                FirstLoadingPage* p = self.Get();
                if (p && p->currentName == name) p->lockedText = false;
            });
        return;
    }
    // For DownloadBundle the percentage goes into the text and special, the size text, follows it;
    // LoadBundle leaves special out. The lambda captures by reference and must not outlive this
    // call, which is why the typewriter gets a finished string and not the lambda.
    auto line = [&](int percent) {
        return FormatText(T(stage->key), {std::to_string(percent)}) + (stage->sizeText ? special : std::string());
    };
    // The first report of a stage types the line at 0 percent. lockedText holds later percentages
    // back until the typing ends, so the two do not write over each other.
    if (currentName != name) {
        currentName = name;
        lockedText = true;
        CreatLabel("");
        engine::Handle<FirstLoadingPage> self(this);
        if (auto* w = currentLabel ? currentLabel->GetComponent<ui::CustomTypeWriter>() : nullptr)
            w->Play(line(0), kTypeSpeed, [self, name] {
                // A later stage may have started its own line meanwhile.
                FirstLoadingPage* p = self.Get();
                if (p && p->currentName == name) p->lockedText = false;
            });
    }
    uikit::UILabel* label = currentLabel.Get();
    // A stage can finish while its line is still being typed. The typewriter is stopped before the
    // full text is set, so it cannot go on writing over the 100 percent line.
    if (progress >= 1) {
        // The typing stops for good; lockedText keeps its value.
        if (auto* w = label ? label->GetComponent<ui::CustomTypeWriter>() : nullptr) w->Stop();
        if (label) label->SetText(line(100));
    }
    // Reports that arrive during the typing are dropped, not queued; the next one after it shows
    // the current value. A progress of 0.426 shows as 43.
    if (!lockedText && label) label->SetText(line(engine::Mathf::RoundToInt(progress * 100)));
}

void FirstLoadingPage::CreatLabel(const std::string& text) {
    // Only the line that was current is dimmed, so each older line is dimmed once and keeps that
    // colour while newer ones are added.
    if (auto* old = currentLabel.Get()) old->SetColor(old->color() * kFade);
    engine::Transform* sampler = labelSamplerTrans.Get();
    engine::Transform* root = labelRootTrans.Get();
    if (!sampler || !root) {
        Debug::LogError(GetName() + ": no labelSamplerTrans or labelRootTrans for a status line");
        // With the old label kept, UpdateCallback would write the new stage's text into the
        // previous stage's line.
        currentLabel.Reset();
        return;
    }
    engine::GameObject* line = engine::Templates::Instantiate(sampler->gameObject(), root, false);
    char name[16];
    // Index 7 gives "00007". The padding makes the names sort as text in the order of creation up
    // to 99999, and the buffer holds any 32-bit int with its sign and terminator.
    std::snprintf(name, sizeof name, "%05d", labelIndex);
    line->SetName(name);
    ++labelIndex;
    uikit::UILabel* label = line->GetComponent<uikit::UILabel>();
    if (label) label->SetText(text);
    currentLabel = label;
    line->SetActive(true);
    if (auto* g = labelRootGrid.Get()) g->Reposition();
}

// Keeps the block at the end of the current line, frame by frame, as the text grows. The world
// position is copied first, because block and label may have different parents; then the printed
// width is added in local units, so a width of 120 moves the block 120 to the right.
void FirstLoadingPage::LateUpdate() {
    uikit::UILabel* label = currentLabel.Get();
    engine::Transform* block = blockTrans.Get();
    if (!label || !block) return;
    block->SetPosition(label->transform()->position());
    block->SetLocalPosition(block->localPosition() + engine::Vector3(label->printedSize().x, 0, 0));
}

// ---- failures ----

void FirstLoadingPage::FailedCallback(const std::string& name, const std::string& error) {
    Debug::Log(name + ":" + error);
    if (!FailureOf(name)) return;
    ShowFailure(name, error);
}

void FirstLoadingPage::ShowFailure(const std::string& name, const std::string& error) {
    const Failure* f = FailureOf(name);
    LoginDialog* d = dialog.Get();
    if (!f || !d) {
        if (!d) Debug::LogError(GetName() + ": no dialog to show the failure " + name + " with");
        return;
    }
    // VersionInfo2 has no content key and shows the error itself; for DownloadBundle the error is
    // an argument of the localized text.
    std::string content = *f->contentKey ? FormatText(T(f->contentKey), {error}) : error;
    engine::Handle<FirstLoadingPage> self(this);
    Action retry = [self, name, error] {
        FirstLoadingPage* p = self.Get();
        if (!p) return;
        // Forgotten before the update restarts, or a later quit question would bring back a
        // failure the player has already answered.
        p->shownFailure_.reset();
        // For ForceUpdate the error text carries the address to open. The update is started again
        // as well, so the page does not stay idle behind the opened address.
        if (name == "ForceUpdate") startup::GameSettings::OpenURL(error);
        p->StartUpdate();
    };
    // Remembered until the retry is pressed. Choosing contact does not clear it, so the quit
    // question can still restore the failure.
    shownFailure_ = std::make_pair(name, error);
    d->ShowChoice(
        content, std::move(retry), T(f->buttonKey),
        [self] {
            if (FirstLoadingPage* p = self.Get()) p->ContactGM();
        },
        T("base_contact"));
}

void FirstLoadingPage::RestoreFailure() {
    if (shownFailure_) {
        // Copies, because ShowFailure takes references and assigns shownFailure_ while it runs.
        auto [name, error] = *shownFailure_;
        ShowFailure(name, error);
    }
}

// ---- end of the update, Lua's part ----

void FirstLoadingPage::UpdateEnd() {
    // True only for a dis build with neither server address set; one non-empty address is enough
    // to turn it off. It is decided before the launcher becomes active, so what starts there finds
    // the final value.
    startup::NATUtil::useNAT = startup::GameBuildSettings::mode() == startup::GameBuildSettings::BuildMode::dis &&
                               startup::WebURLUtil::testServerURL.empty() &&
                               startup::WebURLUtil::specialServerURL.empty();
    if (engine::GameObject* launcher = luaLauncherObj.Get()) launcher->SetActive(true);
    else Debug::LogError(GetName() + ": no luaLauncherObj to start Lua with");
}

void FirstLoadingPage::LoadEnd(Action loadEndCallback, const std::string& sceneName) {
    // Callback and scene name are kept in members because SceneSwitch gets only the page and reads
    // them from it.
    loadSceneEndCallback = std::move(loadEndCallback);
    loadSceneName = sceneName;
    StartCoroutine(SceneSwitch(this));
}

engine::Routine FirstLoadingPage::SceneSwitch(FirstLoadingPage* self) {
    auto op = content::SceneLoader::LoadSceneAsync(self->loadSceneName);
    co_await engine::WaitOperation(op);
    // Runs from a copy, so a callback that calls LoadEnd again does not replace the function it is
    // running in. The page is destroyed last and still exists during the callback.
    if (Action cb = self->loadSceneEndCallback) cb();
    engine::Object::Destroy(self->gameObject());
}

// ---- back key ----

void FirstLoadingPage::RegisterBack() {
    // The back-key state is static and can outlive the page, so the callback holds a handle and
    // not this.
    engine::Handle<FirstLoadingPage> self(this);
    FirstLoadingBackUtil::Set("FirstLoadingPage", gameObject(), [self](const std::string&) {
        if (FirstLoadingPage* p = self.Get()) p->QuitQuestion();
    });
}

// The quit question shares the dialog with a failure that may be open: however it closes, the
// back key's deep level goes and the failure with its retry comes back.
void FirstLoadingPage::QuitQuestion() {
    LoginDialog* d = dialog.Get();
    if (!d) return;
    engine::Handle<FirstLoadingPage> self(this);
    engine::Handle<LoginDialog> dh(d);
    // RemoveDeep works on static state and runs even when the page is gone; only restoring the
    // failure needs the page.
    auto closed = [self] {
        FirstLoadingBackUtil::RemoveDeep();
        if (FirstLoadingPage* p = self.Get()) p->RestoreFailure();
    };
    d->ShowChoice(
        T("base_quit_notice"),
        [closed] {
            startup::GameSettings::QuitGame();
            closed();  // still here: quitting failed
        },
        T("base_ge_confirm"),
        [dh, closed] {
            // Hide first, then restore: the failure reopens in this same dialog, and the reverse
            // order would hide it again.
            if (LoginDialog* d = dh.Get()) d->gameObject()->SetActive(false);
            closed();
        },
        T("base_ge_cancel"));
    // The dialog gets a back action of its own beside the two buttons, so restoring the failure is
    // repeated here.
    d->RegisterBack([self] {
        if (FirstLoadingPage* p = self.Get()) p->RestoreFailure();
    });
}

// ---- support ----

void FirstLoadingPage::ContactGM() {
    std::string hsTag = PlayerPrefs::GetString("helpshift_hstag", "paid_0");
    std::string userInfo = PlayerPrefs::GetString("helpshift_userinfo", "");
    // Stored user info of up to 10 characters, such as "{}" or nothing, counts as missing, and a
    // small record is built from the saved account instead.
    if (startup::CharacterCount(userInfo) <= 10) {
        std::string type = PlayerPrefs::GetString("AccountType", "");
        std::string id = PlayerPrefs::GetString("AccountID", "");
        nlohmann::ordered_json j;
        // An id needs at least 6 characters and a type. "12345" falls back to the device's UUID,
        // while "123456" with "fb" gives {"accountId":"123456","accountType":"fb"}; ordered_json
        // keeps the keys in the order they are set.
        if (startup::CharacterCount(id) < 6 || type.empty()) {
            j["accountId"] = startup::GameSettings::UUID();
            j["accountType"] = "uuid";
        } else {
            j["accountId"] = id;
            j["accountType"] = type;
        }
        userInfo = j.dump();
        platform::HelpshiftUtilAndroid::Login(id, "Unknown");
    } else {
        // The stored text is parsed only for the login; the conversation gets it unchanged.
        platform::HsUserInfoData info = platform::HsUserInfoData::FromJson(userInfo);
        platform::HelpshiftUtilAndroid::Login(info.uid, info.name);
    }
    platform::HelpshiftUtilAndroid::ShowConversation(userInfo, hsTag, "Network connection");
}

// ---- the on-page consent form and the sign-in buttons ----

void FirstLoadingPage::NatClick() {
    if (auto* t = natBtnTweener.Get()) {
        // Rewound first, so the animation plays from its start on every click.
        t->ResetFactor();
        t->PlayForward();
    }
    LoginNATDialog* nat = natSelector.Get();
    if (!nat) {
        Debug::LogError(GetName() + ": no natSelector to choose a route with");
        return;
    }
    engine::Handle<FirstLoadingPage> self(this);
    nat->Show(
        [self](int index) {
            // Saved before the page is checked, so the choice holds for the next Start even if
            // this page is gone. The raw index is stored; ShowRoute brings it into range when it
            // reads it.
            PlayerPrefs::SetInt("NATSpecRoute", index);
            if (FirstLoadingPage* p = self.Get()) p->ShowRoute(index);
        },
        [self] {
            if (FirstLoadingPage* p = self.Get()) p->ContactGM();
        });
}

void FirstLoadingPage::PrivacyCheckClick() {
    isPrivacyChecked = !isPrivacyChecked;
    if (auto* o = privacyCheckObj.Get()) o->SetActive(isPrivacyChecked);
}

// The common end of the form: the button, the guest confirmation and a successful sign-in all
// arrive here. It starts the update directly, without the dialog of CheckPrivacy, after storing
// the consent.
void FirstLoadingPage::PrivacyClick() {
    if (!isPrivacyChecked) return PrivacyReminder();
    if (auto* o = privacyRootObj.Get()) o->SetActive(false);
    PlayerPrefs::SetInt("PrivacyState", 1);
    StartUpdate();
}

void FirstLoadingPage::GuestClick() {
    if (!isPrivacyChecked) return PrivacyReminder();
    engine::Handle<FirstLoadingPage> self(this);
    if (LoginDialog* d = dialog.Get())
        d->ShowConfirm(
            T("base_login_notice"),
            [self] {
                if (FirstLoadingPage* p = self.Get()) p->PrivacyClick();
            },
            T("base_ge_confirm"));
}

void FirstLoadingPage::GoogleClick() {
    if (!isPrivacyChecked) return PrivacyReminder();
    engine::Handle<FirstLoadingPage> self(this);
    platform::GameService::Register(
        [self](const std::string& id) {
            // The type given here is saved with the id, and ContactGM later sends both to support.
            if (FirstLoadingPage* p = self.Get()) p->SignInSucceeded("android", id);
        },
        [self](const std::string& message) {
            if (FirstLoadingPage* p = self.Get()) p->SignInFailed(message);
        });
}

void FirstLoadingPage::FacebookClick() {
    if (!isPrivacyChecked) return PrivacyReminder();
    engine::Handle<FirstLoadingPage> self(this);
    platform::FacebookUtil::Login(
        [self](const std::string& id) {
            if (FirstLoadingPage* p = self.Get()) p->SignInSucceeded("fb", id);
        },
        [self](const std::string& message) {
            if (FirstLoadingPage* p = self.Get()) p->SignInFailed(message);
        });
}

void FirstLoadingPage::PrivacyReminder() {
    engine::Handle<FirstLoadingPage> self(this);
    if (LoginDialog* d = dialog.Get())
        d->ShowConfirm(
            T("base_privacy_error"),
            [self] {
                FirstLoadingPage* p = self.Get();
                if (!p) return;
                // Set and not toggled, so agreeing can never untick the box. The action the player
                // first pressed is not resumed; it has to be pressed again.
                p->isPrivacyChecked = true;
                if (auto* o = p->privacyCheckObj.Get()) o->SetActive(true);
            },
            T("base_privacy_agree"));
}

void FirstLoadingPage::SignInSucceeded(const std::string& accountType, const std::string& accountID) {
    // "12345" is refused and "123456" accepted, the same limit ContactGM applies to the saved id.
    // The account is saved before PrivacyClick, so it is kept even if that call ends in the
    // reminder.
    if (startup::CharacterCount(accountID) > 5) {
        PlayerPrefs::SetString("AccountType", accountType);
        PlayerPrefs::SetString("AccountID", accountID);
        PrivacyClick();
        return;
    }
    if (LoginDialog* d = dialog.Get()) d->ShowConfirm("Error ID", nullptr, T("base_ge_confirm"));
}

void FirstLoadingPage::SignInFailed(const std::string& message) {
    // Nothing is stored and the update does not start, so the player can try another button.
    if (LoginDialog* d = dialog.Get()) d->ShowConfirm(message, nullptr, T("base_ge_confirm"));
}

}  // namespace loading
