/*
 * Computes a raised brightness and applies it through GameSettings, with a static flag stopping
 * later components from raising it again.
 */
#include "startup/MobileOrientation.h"

#include <algorithm>

#include "startup/GameSettings.h"

namespace startup {

bool MobileOrientation::inited = false;

// For example, 0.5 becomes 0.6, while 0.9 would give 1.04 and is held at 1.
double MobileOrientation::Boosted(double brightness) { return std::min(1.0, brightness * 1.1 + 0.05); }

void MobileOrientation::Start() {
    if (inited) return;
    inited = true;
    GameSettings::SetBrightness(Boosted(GameSettings::GetBrightness()));
}

}  // namespace startup
