#pragma once
// The first scene's start-up singleton: starts analytics and support, keeps the screen on, caps
// the resolution at the design size and the frame rate at 30, and takes the analytics
// service's rating answer for Lua.
#include <functional>
#include <string>

#include "engine/Component.h"
#include "platform/Bridge.h"

namespace loading {

class GameUtil : public platform::AnswerReceiver<GameUtil> {
public:
    static engine::Handle<GameUtil> instance;
    static std::function<void(const std::string&)> countlyRatingCallback;

    // The Java side's rating answer.
    void CountlyRating(const std::string& msg);

    // Whether a screen of w x h pixels is capped, and to what: one that is both wider than 1920
    // and higher than 1080 is scaled down, keeping its shape, by the larger of the two ratios.
    static bool CappedResolution(int w, int h, int& outW, int& outH, float& ratio);

    template <class V> static void Describe(V& v) {
        v.template Base<engine::MonoBehaviour>();
        v.Method("CountlyRating", &GameUtil::CountlyRating);
        // Lua only sets it.
        v.StaticProperty("countlyRatingCallback", +[] { return std::function<void(const std::string&)>{}; },
                         +[](std::function<void(const std::string&)> cb) { countlyRatingCallback = std::move(cb); });
    }

protected:
    void Awake() override;
};

}  // namespace loading
