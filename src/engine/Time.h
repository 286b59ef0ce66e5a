#pragma once
// Frame time as scripts see it. All of it comes from the engine's clock.
namespace engine {

class Time {
public:
    // Scaled game time at the start of this frame; stands still while timeScale is 0.
    static float time();
    static float deltaTime();
    static float unscaledTime();
    static float unscaledDeltaTime();
    // Unscaled seconds since start-up, read from the clock on every call.
    static float realtimeSinceStartup();
    static double realtimeSinceStartupAsDouble();
    static float timeScale();
    static void SetTimeScale(float scale);
    // The most game time (scaled) that one frame may advance; unscaled time stays real.
    static float maximumDeltaTime();
    static void SetMaximumDeltaTime(float seconds);
    static int frameCount();

    template <class V> static void Describe(V& v) {
        v.StaticProperty("time", &Time::time, nullptr);
        v.StaticProperty("deltaTime", &Time::deltaTime, nullptr);
        v.StaticProperty("unscaledTime", &Time::unscaledTime, nullptr);
        v.StaticProperty("unscaledDeltaTime", &Time::unscaledDeltaTime, nullptr);
        v.StaticProperty("realtimeSinceStartup", &Time::realtimeSinceStartup, nullptr);
        v.StaticProperty("timeScale", &Time::timeScale, &Time::SetTimeScale);
        v.StaticProperty("maximumDeltaTime", &Time::maximumDeltaTime, &Time::SetMaximumDeltaTime);
        v.StaticProperty("frameCount", &Time::frameCount, nullptr);
    }
};

}  // namespace engine
