/*
 * Shows one reusable dialog whose text, buttons and actions are replaced by each show. ShowConfirm
 * and ShowChoice store the actions first, then Open wires the buttons if needed, counts the show
 * and restarts the fade, and last the buttons are placed. The click handlers look up the stored
 * actions when clicked, so a later show needs no new wiring.
 */
#include "loading/LoginDialog.h"

#include "engine/Debug.h"
#include "engine/Transform.h"
#include "loading/FirstLoadingBackUtil.h"
#include "ui/Buttons.h"

namespace loading {

const engine::Vector3 LoginDialog::btnPosCenter(0, -145, 0);
const engine::Vector3 LoginDialog::btn1Pos(-180, -145, 0);
const engine::Vector3 LoginDialog::btn2Pos(170, -145, 0);

namespace {

void Place(engine::GameObject* button, uikit::UILabel* label, const engine::Vector3& pos, const std::string& text) {
    if (!button) return;
    // Activates the button again because an earlier ShowConfirm may have hidden it.
    button->SetActive(true);
    button->transform()->SetLocalPosition(pos);
    if (label) label->SetText(text);
}

}  // namespace

void LoginDialog::Init() {
    if (isInited) return;
    isInited = true;
    engine::Handle<LoginDialog> self(this);
    auto wire = [&](engine::GameObject* button, void (LoginDialog::*click)(), const char* which) {
        auto* b = button ? button->GetComponent<ui::UISimpleButton>() : nullptr;
        if (!b) {
            engine::Debug::LogError(GetName() + ": the " + which + " button has no UISimpleButton");
            return;
        }
        // The handler holds a handle instead of a bare pointer, so a click after the dialog is
        // gone does nothing.
        b->onClick = [self, click] {
            if (LoginDialog* d = self.Get()) (d->*click)();
        };
    };
    wire(btn1Obj.Get(), &LoginDialog::OnLeftClick, "left");
    wire(btn2Obj.Get(), &LoginDialog::OnRightClick, "right");
}

void LoginDialog::OnLeftClick() {
    // A copy: the action may show the dialog again with other actions.
    if (Action a = cancelAction) a();
}

void LoginDialog::OnRightClick() {
    // If the count is 3 here and the action shows the dialog again, it becomes 4 and the new
    // content stays open; if it is still 3, the dialog closes.
    int before = shows_;
    if (Action a = confirmAction) a();
    // An action that opened the dialog again (a retry whose update failed at once) keeps it
    // open with what it shows now.
    if (shows_ == before) gameObject()->SetActive(false);
}

void LoginDialog::Open(const std::string& content) {
    Init();
    ++shows_;
    gameObject()->SetActive(true);
    if (auto* t = alphaTweener.Get()) {
        // Rewinds the fade so that a reopened dialog plays it from the start.
        t->ResetFactor();
        t->PlayForward();
    }
    if (auto* l = contentLabel.Get()) l->SetText(content);
}

void LoginDialog::ShowConfirm(const std::string& content, Action confirmCallback, const std::string& btnText) {
    confirmAction = std::move(confirmCallback);
    Open(content);
    // A cancelAction from an earlier choice stays stored, but with the left button hidden it
    // cannot be clicked.
    if (auto* b = btn1Obj.Get()) b->SetActive(false);
    Place(btn2Obj.Get(), btn2Label.Get(), btnPosCenter, btnText);
}

void LoginDialog::ShowChoice(const std::string& content, Action confirmCallback, const std::string& btn2Text,
                             Action cancelCallback, const std::string& btn1Text) {
    confirmAction = std::move(confirmCallback);
    cancelAction = std::move(cancelCallback);
    Open(content);
    Place(btn1Obj.Get(), btn1Label.Get(), btn1Pos, btn1Text);
    Place(btn2Obj.Get(), btn2Label.Get(), btn2Pos, btn2Text);
}

void LoginDialog::RegisterBack(Action closed) {
    engine::Handle<LoginDialog> self(this);
    FirstLoadingBackUtil::SetDeep("LoginDialog", gameObject(), [self, closed](const std::string&) {
        if (LoginDialog* d = self.Get()) d->gameObject()->SetActive(false);
        // The deep level is removed before the closed action runs, so that action can register a
        // level of its own. Closing this way runs neither button's action.
        FirstLoadingBackUtil::RemoveDeep();
        if (closed) closed();
    });
}

}  // namespace loading
