// The example app's stand-in for game code until Lua drives it: it puts the frame dispatcher
// through its paces and ends the run.
#include <string>

#include "engine/Application.h"
#include "engine/Component.h"
#include "engine/ComponentRegistry.h"
#include "engine/Debug.h"
#include "startup/MonoBehaviourDelegate.h"

namespace {

class ExampleDispatcherDemo : public engine::MonoBehaviour {
public:
    float heartbeat = 1.0f;
    float quitAfter = 0.0f;  // seconds of game time; 0 runs until the host stops

    template <class V> static void Describe(V& v) {
        v.template Base<engine::MonoBehaviour>();
        v.Field("heartbeat", &ExampleDispatcherDemo::heartbeat);
        v.Field("quitAfter", &ExampleDispatcherDemo::quitAfter);
    }

protected:
    void Start() override {
        using MBD = startup::MonoBehaviourDelegate;
        MBD::SetUpdate("example.frames", [this] { ++frames_; });
        MBD::SetBackClickAction("example", [] { engine::Debug::Log("example: back key"); });
        Beat();
        if (quitAfter > 0)
            MBD::SetDelayAction("example.quit", [this] {
                engine::Debug::Log("example: " + std::to_string(frames_) + " frames, quitting");
                engine::Application::Quit();
            }, quitAfter);
    }

private:
    void Beat() {
        // A delayed action that re-registers its own key loses it, so alternate two keys.
        std::string key = "example.beat" + std::to_string(beats_++ % 2);
        startup::MonoBehaviourDelegate::SetRealTimeDelayAction(key, [this] {
            engine::Debug::Log("example: " + std::to_string(frames_) + " frames so far");
            Beat();
        }, heartbeat);
    }
    long frames_ = 0;
    long beats_ = 0;
};

}  // namespace

void RegisterDemoTypes() { engine::ComponentRegistry::Register<ExampleDispatcherDemo>("ExampleDispatcherDemo"); }
