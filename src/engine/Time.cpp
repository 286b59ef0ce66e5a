/*
 * Forwards to Engine::Current(), looked up on each call. With no current engine the getters return
 * fixed defaults and the setters do nothing.
 */
#include "engine/Time.h"

#include "engine/Engine.h"

namespace engine {
namespace {
Engine* E() { return Engine::Current(); }
}
float Time::time() { return E() ? E()->time : 0.0f; }
float Time::deltaTime() { return E() ? E()->deltaTime : 0.0f; }
float Time::unscaledTime() { return E() ? E()->unscaledTime : 0.0f; }
float Time::unscaledDeltaTime() { return E() ? E()->unscaledDeltaTime : 0.0f; }
float Time::realtimeSinceStartup() { return float(realtimeSinceStartupAsDouble()); }
double Time::realtimeSinceStartupAsDouble() { return E() ? E()->RealtimeSinceStartup() : 0.0; }
// Without an engine the scale is 1, normal speed, while the clock readings are 0.
float Time::timeScale() { return E() ? E()->timeScale : 1.0f; }
void Time::SetTimeScale(float scale) {
    // A negative scale is stored as 0, so -2 stops game time just as 0 does.
    if (E()) E()->timeScale = scale < 0 ? 0 : scale;
}
float Time::maximumDeltaTime() { return E() ? E()->maximumDeltaTime : 1.0f / 3; }
void Time::SetMaximumDeltaTime(float seconds) {
    // A cap of zero or less would stop game time for good.
    if (E() && seconds > 0) E()->maximumDeltaTime = seconds;
}
int Time::frameCount() { return E() ? E()->frameCount : 0; }
}  // namespace engine
