/*
 * Lets the player pick a route from rows that are built on the first Show and reused afterwards.
 * Each Show asks NATUtil for new delay reports and fills the ratings from the delays it already
 * has; later reports update single rows through RefreshDelay. Row i, onObjs[i], stateSprites[i]
 * and route i share one index, which is also what OK passes on. The back key is switched off while
 * the dialog waits for OK.
 */
#include "loading/LoginNATDialog.h"

#include "engine/Debug.h"
#include "engine/PlayerPrefs.h"
#include "engine/Transform.h"
#include "loading/FirstLoadingBackUtil.h"
#include "startup/LocalizeLabel.h"
#include "startup/NATUtil.h"
#include "ui/Buttons.h"
#include "uikit/UILabel.h"

namespace loading {

using startup::NATUtil;

std::string LoginNATDialog::RatingOf(float delay) {
    // The first bound compares in single precision, the second in double: the float nearest
    // 0.8 lies just above it and rates 3.
    if (delay <= 0.55f) return "state_1";
    if (double(delay) <= 0.8) return "state_2";
    return "state_3";
}

void LoginNATDialog::Build() {
    isInited = true;
    engine::Handle<LoginNATDialog> self(this);
    if (auto* ok = btnOKObj.Get() ? btnOKObj->GetComponent<ui::UISimpleButton>() : nullptr)
        ok->onClick = [self] {
            LoginNATDialog* d = self.Get();
            if (!d) return;
            // Reads selectedIndex at the click, so the caller gets the row marked last; clicking a
            // row by itself reports nothing.
            if (auto cb = d->okCallback) cb(d->selectedIndex);
            d->gameObject()->SetActive(false);
            FirstLoadingBackUtil::backEnabled = true;
        };
    if (auto* help = btnHelpObj.Get() ? btnHelpObj->GetComponent<ui::UISimpleButton>() : nullptr)
        help->onClick = [self] {
            LoginNATDialog* d = self.Get();
            if (d && d->helpCallback) d->helpCallback();
        };
    onObjs.clear();
    stateSprites.clear();
    // Limits the rows to the routes that have names, since the loop indexes specUrlName by row: 6
    // rows for 4 routes build rows 0 to 3.
    size_t rows = routeObjs.size();
    if (rows > NATUtil::specUrlName.size()) {
        engine::Debug::LogError(GetName() + ": " + std::to_string(rows) + " route rows for " +
                                std::to_string(NATUtil::specUrlName.size()) + " routes; the extra rows stay empty");
        rows = NATUtil::specUrlName.size();
    }
    for (size_t i = 0; i < rows; ++i) {
        engine::GameObject* row = routeObjs[i].Get();
        engine::Transform* t = row ? row->transform() : nullptr;
        if (auto* b = row ? row->GetComponent<ui::IntButton>() : nullptr) {
            // The number is the row's position, and the button hands it back to RouteSelect as the
            // route index.
            b->number = int(i);
            b->onClick = [self](int index) {
                if (LoginNATDialog* d = self.Get()) d->RouteSelect(index);
            };
        }
        if (engine::Transform* name = t ? t->Find("Name") : nullptr)
            if (auto* l = name->gameObject()->GetComponent<uikit::UILabel>())
                l->SetText(startup::LocalizeLabel::GetText(NATUtil::specUrlName[i]));
        engine::Transform* on = t ? t->Find("On") : nullptr;
        // An entry is added even when the row or its child is missing; skipping it would shift
        // later marks and sprites onto the wrong routes.
        onObjs.emplace_back(on ? on->gameObject() : nullptr);
        engine::Transform* state = t ? t->Find("State") : nullptr;
        stateSprites.emplace_back(state ? state->gameObject()->GetComponent<uikit::UISprite>() : nullptr);
    }
    int stored = engine::PlayerPrefs::GetInt("NATSpecRoute", 0);
    // A stored index without a row falls back to the first route: with 4 rows, 3 is kept while 4
    // and -1 become 0.
    RouteSelect(stored < 0 || size_t(stored) >= onObjs.size() ? 0 : stored);
}

void LoginNATDialog::Show(std::function<void(int)> ok, std::function<void()> help) {
    if (!isInited) Build();
    gameObject()->SetActive(true);
    if (auto* t = alphaTweener.Get()) {
        t->ResetFactor();
        t->PlayForward();
    }
    okCallback = std::move(ok);
    helpCallback = std::move(help);
    engine::Handle<LoginNATDialog> self(this);
    NATUtil::RefreshSpec([self](int index, float delay) {
        if (LoginNATDialog* d = self.Get()) d->RefreshDelay(index, delay);
    });
    // Gives every built row a rating at once instead of leaving it blank until its report arrives.
    for (size_t i = 0; i < stateSprites.size(); ++i) RefreshDelay(int(i), NATUtil::GetDelaySpec(int(i)));
    FirstLoadingBackUtil::backEnabled = false;
}

void LoginNATDialog::RouteSelect(int index) {
    // Marks the row whose position equals the index and clears the others, so one pass both moves
    // the mark and removes the old one.
    selectedIndex = index;
    for (size_t i = 0; i < onObjs.size(); ++i)
        if (engine::GameObject* on = onObjs[i].Get()) on->SetActive(int(i) == index);
}

void LoginNATDialog::RefreshDelay(int index, float delay) {
    // Reports are numbered by route, and a route may have no row here, so an index outside the
    // built rows is dropped.
    if (index < 0 || size_t(index) >= stateSprites.size()) return;
    if (uikit::UISprite* s = stateSprites[size_t(index)].Get()) s->SetSpriteName(RatingOf(delay));
}

// Deactivating the dialog after OK also leads here; the next Show hands RefreshSpec a new
// callback.
void LoginNATDialog::OnDisable() { NATUtil::refreshCallback = nullptr; }

}  // namespace loading
