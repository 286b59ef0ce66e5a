/*
 * Lets a tester choose the server before the update flow goes on. Show wires the buttons and names
 * the build's default mode; btnClick then sets the test server for numbers 1 to 3, hides the
 * selector and runs the stored action.
 */
#include "loading/ModeSelector.h"

#include "engine/BundleCache.h"
#include "engine/Debug.h"
#include "startup/GameBuildSettings.h"
#include "startup/WebURLUtil.h"

namespace loading {

using startup::GameBuildSettings;
using startup::WebURLUtil;

namespace {

// A base URL as the update flow uses it: taken from the build settings when not set yet.
std::string BaseURL(std::string& field, std::string GameBuildSettings::*fromSettings) {
    // Writes the setting into the field itself, so the field holds it from then on; a URL already
    // set is kept.
    if (field.empty()) field = GameBuildSettings::Instance()->*fromSettings;
    return field;
}

}  // namespace

void ModeSelector::Show(std::function<void()> hideCallback) {
    gameObject()->SetActive(true);
    hideAction = std::move(hideCallback);
    engine::Handle<ModeSelector> self(this);
    for (auto& h : buttons)
        if (ui::IntButton* b = h.Get())
            b->onClick = [self](int number) {
                if (ModeSelector* m = self.Get()) m->btnClick(number);
            };
    if (uikit::UILabel* l = defaultLabel.Get()) {
        using M = GameBuildSettings::BuildMode;
        switch (GameBuildSettings::mode()) {
            case M::dev: l->SetText("Default:DEV"); break;
            case M::alpha: l->SetText("Default:ALPHA"); break;
            case M::dis: l->SetText("Default:DIS"); break;
        }
    }
}

void ModeSelector::btnClick(int index) {
    switch (index) {
        case 1: WebURLUtil::testServerURL = BaseURL(WebURLUtil::serverURLDev, &GameBuildSettings::_serverURLDev); break;
        case 2: WebURLUtil::testServerURL = BaseURL(WebURLUtil::serverURLAlpha, &GameBuildSettings::_serverURLAlpha); break;
        case 3: WebURLUtil::testServerURL = BaseURL(WebURLUtil::serverURLDis, &GameBuildSettings::_serverURLDis); break;
        case 4:
            if (!engine::BundleCache::ClearCache()) engine::Debug::LogWarning("ModeSelector: the download cache was not cleared");
            // Returns instead of breaking, so the selector stays open and a server can still be
            // chosen after clearing the cache.
            return;
        // Another number leaves testServerURL as it was, yet still closes the selector and
        // continues.
        default: break;
    }
    gameObject()->SetActive(false);
    // The selector is already hidden when the action runs, and a copy is called so that the action
    // may call Show again.
    if (auto a = hideAction) a();
}

}  // namespace loading
