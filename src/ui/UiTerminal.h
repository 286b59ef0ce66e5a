#pragma once
// The host terminal's UI commands: "click NAME" taps the UI object of that name (or path) as a
// finger would, through the UI camera; "ui" lists the active widgets as an indented tree with
// their label texts. Screens that print their buttons give each a short name ("click 2") that
// stands for the button's path while it is shown.
#include <map>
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

    // A short name for the object at `path`; an empty path removes it.
    static void SetAlias(const std::string& alias, const std::string& path);
    static void ClearAliases() { aliases_.clear(); }
    // The path a short name stands for, else the name itself.
    static std::string Resolve(const std::string& nameOrAlias);
    // Whether a click on it would reach an active object with a collider on screen now.
    static bool CanClick(const std::string& nameOrAlias);

private:
    static std::map<std::string, std::string> aliases_;
};

}  // namespace ui
