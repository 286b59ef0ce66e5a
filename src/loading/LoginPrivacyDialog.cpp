/*
 * Asks for consent and holds back the caller's action until the player agrees. TryShow picks the
 * path from two stored flags: PrivacyStateNew above 0 runs the action at once, otherwise
 * PrivacyState above 0 shows the old notice, and with neither set the new form appears. Both forms
 * end in Agree, which runs the stored action and hides the form. Declining the new form goes
 * through the loading page's shared LoginDialog, so FirstLoadingPage::INSTANCE and its dialog must
 * be set by then.
 */
#include "loading/LoginPrivacyDialog.h"

#include "engine/Debug.h"
#include "engine/PlayerPrefs.h"
#include "engine/Transform.h"
#include "loading/FirstLoadingPage.h"
#include "loading/LoginDialog.h"
#include "loading/TextFormat.h"
#include "startup/GameSettings.h"
#include "startup/LocalizeLabel.h"
#include "ui/Buttons.h"

namespace loading {

using startup::LocalizeLabel;

std::string LoginPrivacyDialog::termsOfServiceURL = "https://www.larkvane.com/terms-of-service.html";
std::string LoginPrivacyDialog::privacyPolicyURL = "http://www.larkvane.com/privacy-policy.html";

namespace {

std::string T(const char* key) { return LocalizeLabel::GetText(key); }

// Replaces the button's text and handler together, so showing another form on the same buttons
// leaves no earlier handler behind. A missing button, label or click component is skipped.
void Wire(engine::GameObject* button, const std::string& text, std::function<void()> click) {
    if (!button) return;
    if (engine::Transform* t = button->transform()->Find("Text"))
        if (auto* l = t->gameObject()->GetComponent<uikit::UILabel>()) l->SetText(text);
    if (auto* b = button->GetComponent<ui::UISimpleButton>()) b->onClick = std::move(click);
}

}  // namespace

void LoginPrivacyDialog::TryShow(Action action) {
    endAction = std::move(action);
    if (engine::PlayerPrefs::GetInt("PrivacyStateNew", 0) > 0) {
        if (Action a = endAction) a();
        return;
    }
    if (engine::PlayerPrefs::GetInt("PrivacyState", 0) <= 0) ShowNew();
    else ShowOld();
}

void LoginPrivacyDialog::SetText(const std::string& text) {
    if (auto* l = textLabel.Get()) l->SetText(text);
    // Scrolls back to the beginning, because a new text may be set after the panel was scrolled.
    if (auto* s = panelScrollView.Get()) s->ResetPosition();
}

void LoginPrivacyDialog::Agree(bool store) {
    // Consent is stored before the action runs, so whatever the action starts already reads it as
    // given.
    if (store) engine::PlayerPrefs::SetInt("PrivacyStateNew", 1);
    if (Action a = endAction) a();
    gameObject()->SetActive(false);
}

void LoginPrivacyDialog::ShowNew() {
    gameObject()->SetActive(true);
    std::string terms = LinkMarkup(termsOfServiceURL, T("text_privacy_16"));
    std::string privacy = LinkMarkup(privacyPolicyURL, T("text_privacy_17"));
    // Blank lines separate the first four texts, with the two links filled into the second; texts
    // 5 to 9 then follow on a line each.
    std::string text = T("text_privacy_1") + "\n\n" + FormatText(T("text_privacy_2"), {terms, privacy}) + "\n\n" +
                       T("text_privacy_3") + "\n\n" + T("text_privacy_4");
    for (const char* key : {"text_privacy_5", "text_privacy_6", "text_privacy_7", "text_privacy_8", "text_privacy_9"})
        text += "\n" + T(key);
    SetText(text);
    engine::Handle<LoginPrivacyDialog> self(this);
    Wire(okBtnObj.Get(), T("text_privacy_13"), [self] {
        if (LoginPrivacyDialog* d = self.Get()) d->Agree(true);
    });
    Wire(cancelBtnObj.Get(), T("text_privacy_14"), [self] {
        if (LoginPrivacyDialog* d = self.Get()) d->Decline();
    });
}

// Declining asks once more, with only agreeing or quitting left.
void LoginPrivacyDialog::Decline() {
    // The form stays active under the question. Agreeing there takes the same Agree(true) path as
    // the form's own button, while the left button quits the game.
    FirstLoadingPage* page = FirstLoadingPage::INSTANCE.Get();
    LoginDialog* dialog = page ? page->dialog.Get() : nullptr;
    if (!dialog) {
        engine::Debug::LogError(GetName() + ": no loading page dialog to ask with");
        return;
    }
    engine::Handle<LoginPrivacyDialog> self(this);
    dialog->ShowChoice(
        FormatText(T("text_privacy_11"), {T("text_privacy_16"), T("text_privacy_17")}),
        [self] {
            if (LoginPrivacyDialog* d = self.Get()) d->Agree(true);
        },
        T("text_privacy_13"), [] { startup::GameSettings::QuitGame(); }, T("text_privacy_15"));
}

void LoginPrivacyDialog::ShowOld() {
    gameObject()->SetActive(true);
    // The notice offers nothing to decline, so the cancel button is hidden and the remaining
    // button moves to its parent's origin.
    if (auto* c = cancelBtnObj.Get()) c->SetActive(false);
    if (auto* ok = okBtnObj.Get()) ok->transform()->SetLocalPosition(engine::Vector3(0, 0, 0));
    SetText(FormatText(T("text_privacy_12"), {LinkMarkup(privacyPolicyURL, T("text_privacy_17"))}));
    engine::Handle<LoginPrivacyDialog> self(this);
    // The old notice stores nothing: it is shown again at the next start.
    Wire(okBtnObj.Get(), T("text_privacy_13"), [self] {
        if (LoginPrivacyDialog* d = self.Get()) d->Agree(false);
    });
}

}  // namespace loading
