/*
 * Holds the start-up work that Awake runs for the instance that wins the singleton claim; an
 * instance that loses it returns before analytics or support is touched. The screen size is
 * changed just when CappedResolution reports a cap.
 */
#include "loading/GameUtil.h"

#include <fmt/format.h>

#include "engine/Application.h"
#include "engine/Debug.h"
#include "engine/Screen.h"
#include "platform/CountlyUtil.h"
#include "platform/HelpshiftUtil.h"
#include "startup/GameSettings.h"

namespace loading {

engine::Handle<GameUtil> GameUtil::instance;
std::function<void(const std::string&)> GameUtil::countlyRatingCallback;

void GameUtil::CountlyRating(const std::string& msg) {
    // Calls a copy, so a callback that replaces the static one does not destroy itself while
    // running.
    if (auto cb = countlyRatingCallback) cb(msg);
}

bool GameUtil::CappedResolution(int w, int h, int& outW, int& outH, float& ratio) {
    outW = w;
    outH = h;
    ratio = 1;
    float rx = 1920.0f / float(w);
    if (!(rx < 1)) return false;
    float ry = 1080.0f / float(h);
    if (!(ry < 1)) return false;
    // The larger ratio keeps both sides at or above the design size: 3200x1440 gives 0.6 and 0.75,
    // so the result is 2400x1080.
    ratio = rx > ry ? rx : ry;
    // Cut towards zero.
    outW = int(float(w) * ratio);
    outH = int(float(h) * ratio);
    return true;
}

void GameUtil::Awake() {
    if (!platform::ClaimSingleton(instance, this)) return;
    platform::CountlyUtil::Init(startup::GameSettings::UUID());
    platform::HelpshiftUtilAndroid::Init();
    startup::GameSettingsAndroid::SetWakeLock(true);
    int w = engine::Screen::width(), h = engine::Screen::height();
    int cw = w, ch = h;
    float ratio = 1;
    if (CappedResolution(w, h, cw, ch, ratio)) {
        engine::Debug::Log(fmt::format("Ratio:{}", ratio));
        engine::Screen::SetResolution(cw, ch, true);
    }
    engine::Application::SetTargetFrameRate(30);
}

}  // namespace loading
