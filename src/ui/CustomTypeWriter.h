#pragma once
// Reveals a label's text character by character at a given speed, with pauses written into
// the text as seconds between square brackets ("ab[0.5]c").
#include <functional>
#include <string>

#include "engine/Component.h"

namespace uikit {
class UILabel;
}

namespace ui {

class CustomTypeWriter : public engine::MonoBehaviour {
public:
    using Action = std::function<void()>;

    engine::Handle<uikit::UILabel> label;
    std::string fullText;
    std::string currentText;
    Action endAction;
    bool started = false;
    // Seconds per character.
    float duration = 1.0f;
    int offset = 0;
    float timer = 0.0f;
    float nextCharTime = 0.0f;

    // Reveals `text` ("" reveals the label's current text) at `speed` characters per second,
    // from a clean start, and calls endAction when all is shown.
    void Play(const std::string& text, float speed, Action endAction);
    // Stops revealing; the label keeps what it shows and endAction does not run.
    void Stop() { started = false; }

    template <class V> static void Describe(V& v) {
        v.template Base<engine::MonoBehaviour>();
        v.Field("fullText", &CustomTypeWriter::fullText);
        v.Field("currentText", &CustomTypeWriter::currentText);
        v.Field("started", &CustomTypeWriter::started);
        v.Field("duration", &CustomTypeWriter::duration);
        v.Field("offset", &CustomTypeWriter::offset);
        v.Field("timer", &CustomTypeWriter::timer);
        v.Field("nextCharTime", &CustomTypeWriter::nextCharTime);
        v.Method("Play", &CustomTypeWriter::Play);
        v.Method("Stop", &CustomTypeWriter::Stop);
    }

protected:
    void Update() override;

private:
    enum class Step { Wait, End };
    Step Advance();
    bool afterMarker_ = false;
    bool firstFrame_ = false;
};

}  // namespace ui
