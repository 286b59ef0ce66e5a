/*
 * Turns the command line into one HostOptions and hands it to RunHost, whose result becomes the
 * exit code. Arguments are read left to right, so a repeated option keeps its last value. The
 * first bad one ends the run through Usage before the app starts.
 */
#include <cstdio>
#include <cstdlib>
#include <string>

#include "HostMain.h"

namespace {
int Usage(const char* why) {
    std::fprintf(stderr,
                 "vqhost: error: %s\nusage: vqhost --app DIR [--data DIR] [--frames N] [--scene NAME]; vqhost --help "
                 "says more\n",
                 why);
    return 2;
}
}  // namespace

int main(int argc, char** argv) {
    app::HostOptions opt;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // An option's value never starts with "--": "--app --data X" lacks the folder of --app.
        auto value = [&]() -> const char* {
            if (i + 1 >= argc || std::string(argv[i + 1]).rfind("--", 0) == 0) return nullptr;
            // Advancing i here keeps the loop from reading the value as an option of its own.
            return argv[++i];
        };
        if (a == "--app") {
            const char* v = value();
            if (!v) return Usage("--app needs a folder");
            opt.appFolder = v;
        } else if (a == "--data") {
            const char* v = value();
            if (!v) return Usage("--data needs a folder");
            opt.dataFolder = v;
        } else if (a == "--frames") {
            const char* v = value();
            char* end = nullptr;
            long n = v ? std::strtol(v, &end, 10) : -1;
            // A null v is tested first because end is then still null. "12x" leaves end on the x,
            // and "-5" gets past value() with its single dash but fails n < 0.
            if (!v || *end || n < 0) return Usage("--frames needs a whole number of frames");
            opt.frames = n;
        } else if (a == "--scene") {
            const char* v = value();
            if (!v) return Usage("--scene needs a scene name");
            opt.scene = v;
        } else if (a == "--help" || a == "-h") {
            std::fputs(app::UsageText().c_str(), stdout);
            return 0;
        } else {
            return Usage(("unknown argument " + a).c_str());
        }
    }
    if (opt.appFolder.empty()) return Usage("--app is required");
    return app::RunHost(opt);
}
