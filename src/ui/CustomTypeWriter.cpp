#include "ui/CustomTypeWriter.h"

#include <cstdlib>

#include "engine/Time.h"
#include "uikit/UILabel.h"

namespace ui {
namespace {

// A pause text in seconds with a '.' decimal point; what does not parse counts as 0.
float ParseSeconds(const std::string& s) {
    if (s.empty()) return 0.0f;
    const char* b = s.c_str();
    char* e = nullptr;
    float v = std::strtof(b, &e);
    while (e && (*e == ' ' || *e == '\t')) ++e;
    return (e && *e == '\0' && e != b) ? v : 0.0f;
}

// Bytes of the UTF-8 character that starts with this byte.
size_t CharLength(unsigned char c) {
    if (c < 0x80) return 1;
    if ((c >> 5) == 6) return 2;
    if ((c >> 4) == 14) return 3;
    if ((c >> 3) == 30) return 4;
    return 1;
}

}  // namespace

void CustomTypeWriter::Play(const std::string& text, float speed, Action action) {
    label = GetComponent<uikit::UILabel>();
    uikit::UILabel* l = label.Get();
    fullText = text.empty() && l ? l->text() : text;
    if (l) l->SetText("");
    endAction = std::move(action);
    duration = speed > 0 ? 1.0f / speed : 0.0f;
    // A writer used again starts over rather than going on from the last text's place.
    offset = 0;
    timer = 0.0f;
    nextCharTime = 0.0f;
    currentText.clear();
    afterMarker_ = false;
    firstFrame_ = true;
    started = true;
}

CustomTypeWriter::Step CustomTypeWriter::Advance() {
    const size_t n = fullText.size();
    for (;;) {
        if (size_t(offset) >= n) return Step::End;
        // A wait that ended right after a marker must not read the next "[" as a marker when
        // the step resumes in a later frame: the character after a marker is plain text.
        if (fullText[size_t(offset)] == '[' && !afterMarker_) {
            size_t close = fullText.find(']', size_t(offset) + 1);
            if (close == std::string::npos) return Step::End;
            nextCharTime += ParseSeconds(fullText.substr(size_t(offset) + 1, close - size_t(offset) - 1));
            offset = int(close + 1);
            afterMarker_ = true;
            // A marker at the very end ends the reveal without waiting for its pause.
            if (size_t(offset) >= n) return Step::End;
        }
        if (timer < nextCharTime) return Step::Wait;
        timer -= nextCharTime;
        nextCharTime = duration;
        afterMarker_ = false;
        // The character right after a marker is taken as it is, even a second "[".
        size_t len = std::min(CharLength(static_cast<unsigned char>(fullText[size_t(offset)])), n - size_t(offset));
        currentText.append(fullText, size_t(offset), len);
        offset += int(len);
    }
}

void CustomTypeWriter::Update() {
    if (!started) return;
    // Time counts from the first frame, which shows the first character: the next one comes
    // `duration` after it, not after Play.
    if (firstFrame_) firstFrame_ = false;
    else timer += engine::Time::deltaTime();
    Step s = Advance();
    if (uikit::UILabel* l = label.Get()) l->SetText(currentText);
    if (s == Step::End) {
        started = false;
        if (endAction) endAction();
    }
}

}  // namespace ui
