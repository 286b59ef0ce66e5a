#pragma once
// The loading screen on the host's terminal, as a person reads it: the version and route, the
// status lines as they are typed (with their percentages), and each dialog with its text and
// buttons. Every button shown gets a short name printed beside it, so that "click 2" presses
// it; a name stays with its button while the button is shown.
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace loading {

class PageTerminal {
public:
    // Prints what changed since the last call; the host calls it after every frame. On a
    // terminal a status line grows in place as it is typed; elsewhere (a pipe, a file) it is
    // printed once typed and then when its text changes, at most twice a second, and always in
    // its final form.
    static void Poll(std::FILE* out, bool terminal);
    // Forgets what was printed (a new run, for tests).
    static void Reset();

    struct Button {
        std::string path, text;
        float x = 0, y = 0;
    };

private:
    static std::string DescribeDialogs(std::vector<Button>& buttons);
};

}  // namespace loading
