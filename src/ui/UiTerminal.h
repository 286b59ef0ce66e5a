#pragma once
// The host terminal's UI commands: "click NAME" taps the UI object of that name (or path) as a
// finger would, through the UI camera; "ui" lists the active widgets as an indented tree with
// their label texts.
#include <string>

namespace ui {

class UiTerminal {
public:
    // Queues a tap on the object's collider (down this frame, up the next); returns what was
    // done, or why nothing was.
    static std::string Click(const std::string& nameOrPath);
    // Feeds queued touches to the input, one step per frame (the host calls it every frame
    // before input is read).
    static void FeedInput();
    static bool HasPendingInput();
    static std::string DescribeWidgets();
};

}  // namespace ui
