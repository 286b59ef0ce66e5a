#include "HostMain.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <filesystem>
#include <fstream>
#include <deque>
#include <optional>
#include <sstream>
#include <thread>

#include <nlohmann/json.hpp>

#include "engine/Debug.h"
#include "engine/Engine.h"
#include "engine/FieldCodec.h"
#include "engine/Input.h"
#include "engine/PlayerPrefs.h"
#include "engine/SceneManager.h"
#include "engine/WebRequest.h"
#include "engine/Screen.h"
#include "java/Jni.h"

#if __has_include("loading/PageTerminal.h")
#include "loading/PageTerminal.h"
#define VQ_HAS_LOADING 1
#endif
#if __has_include("ui/UiTerminal.h")
#include "ui/UiTerminal.h"
#define VQ_HAS_UI 1
#endif

namespace fs = std::filesystem;

namespace app {
namespace {

std::atomic<bool> stopSignal{false};
std::atomic<bool> suspendSignal{false};
std::atomic<bool> continueSignal{false};
void OnSignal(int) { stopSignal = true; }
void OnSuspend(int) { suspendSignal = true; }
void OnContinue(int) { continueSignal = true; }

void Catch(int signal, void (*handler)(int)) {
    struct sigaction sa {};
    sa.sa_handler = handler;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(signal, &sa, nullptr);
}

// Pause and resume asked for on the terminal; applied by the frame loop between frames.
struct Typed {
    bool pause = false, resume = false;
};

// The largest side of a screen the frame buffer is made for.
constexpr int kMaxScreenSide = 8192;

// A data folder that exists but cannot take a new file would lose every save of the run.
std::string WhyNotWritable(const fs::path& folder) {
    fs::path probe = folder / (".vqhost-write-test-" + std::to_string(::getpid()));
    int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return std::strerror(errno);
    bool written = ::write(fd, "x", 1) == 1;
    int err = errno;
    ::close(fd);
    ::unlink(probe.c_str());
    return written ? "" : std::strerror(err);
}

int Fail(const std::string& why) {
    std::fprintf(stderr, "vqhost: error: %s\n", why.c_str());
    return 2;
}

std::string DefaultDataFolder(const std::string& identifier) {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    fs::path base = xdg && *xdg ? fs::path(xdg) : fs::path(home ? home : "/tmp") / ".local" / "share";
    return (base / "vqhost" / identifier).string();
}

// The terminal commands, one line each, typed while the host runs. The help text and the reply
// to an unknown command are made from this table, so a new command is one more line here.
struct TerminalCommand {
    const char* name;
    const char* args;  // shown in the help, "" for none
    const char* help;
    bool (*run)(std::istream& args, Typed& typed);  // false: the arguments were wrong
};

const TerminalCommand kTerminalCommands[] = {
    {"back", "", "tap the back key",
     [](std::istream&, Typed&) {
         engine::Input::TapKey(engine::KeyCode::Escape);
         return true;
     }},
    {"touch", "X Y", "touch the screen at pixel X Y",
     [](std::istream& in, Typed&) {
         engine::Touch t;
         if (!(in >> t.position.x >> t.position.y)) return false;
         engine::Input::AddTouch(t);
         return true;
     }},
    {"pause", "", "pause the app, as going to the background does",
     [](std::istream&, Typed& typed) {
         typed.pause = true;
         return true;
     }},
    {"resume", "", "resume a paused app",
     [](std::istream&, Typed& typed) {
         typed.resume = true;
         return true;
     }},
    {"quit", "", "end the run cleanly, as Ctrl-C does",
     [](std::istream&, Typed&) {
         stopSignal = true;
         return true;
     }},
#ifdef VQ_HAS_UI
    {"click", "NAME", "tap the UI object of that name or path",
     [](std::istream& in, Typed&) {
         std::string name;
         std::getline(in >> std::ws, name);
         if (name.empty()) return false;
         std::printf("%s\n", ui::UiTerminal::Click(name).c_str());
         std::fflush(stdout);
         return true;
     }},
    {"ui", "", "list the active widgets",
     [](std::istream&, Typed&) {
         std::string widgets = ui::UiTerminal::DescribeWidgets();
         std::printf("%s", widgets.empty() ? "ui: no active widgets\n" : widgets.c_str());
         std::fflush(stdout);
         return true;
     }},
#endif
};

std::string CommandUsage(const TerminalCommand& c) {
    return *c.args ? std::string(c.name) + " " + c.args : std::string(c.name);
}

void RunTerminalLine(const std::string& text, Typed& typed) {
    std::istringstream line(text);
    std::string cmd;
    if (!(line >> cmd)) return;  // a blank line
    for (const auto& c : kTerminalCommands) {
        if (cmd != c.name) continue;
        if (!c.run(line, typed)) std::fprintf(stderr, "vqhost: usage: %s\n", CommandUsage(c).c_str());
        return;
    }
    std::string known;
    for (const auto& c : kTerminalCommands) known += (known.empty() ? "" : ", ") + CommandUsage(c);
    std::fprintf(stderr, "vqhost: unknown command \"%s\" ignored; the commands are: %s\n", cmd.c_str(),
                 known.c_str());
}

// Lines typed on the terminal (or piped in), read without blocking, once per frame (and while
// paused, between the sleeps).
struct TerminalInput {
    std::string pending;           // bytes read, not yet a whole line
    std::deque<std::string> lines;  // whole lines not yet run
    bool open = true;
    // A script writes its clicks ahead of the screens they answer; a person types what is shown.
    bool scripted = !isatty(STDIN_FILENO);
    std::chrono::steady_clock::time_point heldSince{};
    int readyFrames = 0;  // frames in a row the held click's object has been on screen
};

// How long a scripted click waits for its target before it runs (and reports it missing).
constexpr auto kHeldClickLimit = std::chrono::seconds(10);

// A scripted "click NAME" waits until its object has been on screen for a few frames (a screen's
// handlers are set up in the frames after it appears), and every line behind it waits too, so
// the script's order holds. Nothing else waits.
constexpr int kSettledFrames = 3;

#ifdef VQ_HAS_UI
std::optional<bool> ClickTargetReady(const std::string& text) {
    std::istringstream line(text);
    std::string cmd, name;
    if (!(line >> cmd) || cmd != "click") return std::nullopt;
    std::getline(line >> std::ws, name);
    if (name.empty()) return std::nullopt;
    return ui::UiTerminal::CanClick(name);
}
#else
std::optional<bool> ClickTargetReady(const std::string&) { return std::nullopt; }
#endif

void PollTerminal(TerminalInput& in, Typed& typed, bool mayHold) {
    if (in.open) {
        pollfd p{STDIN_FILENO, POLLIN, 0};
        while (poll(&p, 1, 0) > 0) {
            if (!(p.revents & POLLIN)) {
                in.open = false;
                break;
            }
            char buf[256];
            ssize_t n = read(STDIN_FILENO, buf, sizeof buf);
            if (n <= 0) {
                in.open = false;
                break;
            }
            in.pending.append(buf, size_t(n));
        }
        size_t nl;
        while ((nl = in.pending.find('\n')) != std::string::npos) {
            in.lines.push_back(in.pending.substr(0, nl));
            in.pending.erase(0, nl + 1);
        }
    }
    auto now = std::chrono::steady_clock::now();
    while (!in.lines.empty()) {
        // While paused no screen changes, so nothing is held then.
        if (in.scripted && mayHold) {
            if (auto ready = ClickTargetReady(in.lines.front())) {
                if (in.heldSince == std::chrono::steady_clock::time_point{}) in.heldSince = now;
                in.readyFrames = *ready ? in.readyFrames + 1 : 0;
                if (in.readyFrames < kSettledFrames && now - in.heldSince < kHeldClickLimit) return;
            }
        }
        in.heldSince = {};
        in.readyFrames = 0;
        std::string line = std::move(in.lines.front());
        in.lines.pop_front();
        RunTerminalLine(line, typed);
    }
}

// The time until the next frame moves the web transfers' bytes as they arrive, so that a frame
// only hands out what finished; without transfers in flight it is plain sleep.
void IdleUntil(std::chrono::steady_clock::time_point next) {
    using clock = std::chrono::steady_clock;
    for (auto now = clock::now(); now < next; now = clock::now()) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(next - now).count();
        // Nothing in flight, or news that only the next frame hands out: plain sleep.
        if (engine::WebRequest::Wait(int(std::max<long long>(1, left))) != engine::WebRequest::WaitResult::Waited) {
            std::this_thread::sleep_until(next);
            return;
        }
    }
}

}  // namespace

std::string UsageText() {
    std::string s =
        "usage: vqhost --app DIR [--data DIR] [--frames N] [--scene NAME]\n"
        "\n"
        "Runs the app in DIR (app.json, Scenes/, Resources/, StreamingAssets/) until it quits.\n"
        "\n"
        "options:\n"
        "  --app DIR     the app folder (required)\n"
        "  --data DIR    the persistent data folder: settings store, bundle cache, screenshots\n"
        "                (default $XDG_DATA_HOME/vqhost/<identifier>, or ~/.local/share/vqhost/\n"
        "                <identifier> without it; here " + DefaultDataFolder("<identifier>") + ",\n"
        "                <identifier> from app.json)\n"
        "  --frames N    stop after N frames (default: run until the app or a command quits)\n"
        "  --scene NAME  start on this scene of the app (default: the first of app.json's list;\n"
        "                the example app: \"Start\", the loading page, or \"DevBoot\", the\n"
        "                development boot without the version check)\n"
        "  -h, --help    print this help\n"
        "\n"
        "commands typed while it runs, one a line (piped in by a script, a click waits up to\n"
        "10 s for its object to be on screen, and the lines after it wait with it):\n";
    for (const auto& c : kTerminalCommands) {
        std::string u = CommandUsage(c);
        s += "  " + u + std::string(u.size() < 12 ? 14 - u.size() : 2, ' ') + c.help + "\n";
    }
    s +=
        "\n"
        "exit codes:\n"
        "  0  the run ended cleanly: the app quit, a quit command or signal, or N frames ran\n"
        "  2  the start failed: a bad command line, app folder, app.json, screen size or data\n"
        "     folder, a settings store that cannot be used, or a first scene that does not load\n";
    return s;
}

int RunHost(const HostOptions& options) {
    std::error_code ec;
    fs::path appDir = options.appFolder;
    if (!fs::is_directory(appDir, ec)) return Fail("app folder " + options.appFolder + " does not exist");
    std::ifstream manifestIn(appDir / "app.json");
    if (!manifestIn) return Fail("app folder " + options.appFolder + " has no app.json");
    nlohmann::json manifest;
    try {
        manifest = nlohmann::json::parse(manifestIn);
    } catch (const std::exception& e) {
        return Fail("app.json of " + options.appFolder + " is malformed: " + e.what());
    }
    if (!manifest.is_object() || !manifest.contains("scenes") || !manifest["scenes"].is_array() ||
        manifest["scenes"].empty() || !manifest["scenes"][0].is_string())
        return Fail("app.json of " + options.appFolder + " lists no scenes");

    engine::AppInfo info;
    try {
        // Read as template fields are: a value of the wrong kind or out of its type's range is
        // an error naming the key, never a wrapped number.
        engine::FieldContext ctx("app.json of " + options.appFolder);
        auto read = [&](const char* key, auto& out) {
            if (auto it = manifest.find(key); it != manifest.end())
                engine::FieldCodec<std::decay_t<decltype(out)>>::Read(out, *it, ctx, key);
        };
        info.appFolder = fs::absolute(appDir).lexically_normal().string();
        read("productName", info.productName);
        read("identifier", info.identifier);
        read("version", info.version);
        read("targetFrameRate", info.targetFrameRate);
        read("systemLanguage", info.systemLanguage);
        if (manifest.contains("screen")) {
            const auto& screen = manifest["screen"];
            bool ok = screen.is_array() && screen.size() == 2 && screen[0].is_number_integer() &&
                      screen[1].is_number_integer();
            long long w = ok ? screen[0].get<long long>() : 0, h = ok ? screen[1].get<long long>() : 0;
            if (!ok || w < 1 || h < 1 || w > kMaxScreenSide || h > kMaxScreenSide)
                return Fail("app.json of " + options.appFolder + " has a bad screen size " + screen.dump() +
                            ": it needs [width, height], each a whole number from 1 to " +
                            std::to_string(kMaxScreenSide));
            info.screenWidth = int(w);
            info.screenHeight = int(h);
        }
    } catch (const std::exception& e) {
        return Fail(e.what());
    }
    info.persistentDataPath = options.dataFolder.empty() ? DefaultDataFolder(info.identifier) : options.dataFolder;
    fs::create_directories(info.persistentDataPath, ec);
    if (!fs::is_directory(info.persistentDataPath))
        return Fail("cannot create the data folder " + info.persistentDataPath);
    if (std::string why = WhyNotWritable(info.persistentDataPath); !why.empty())
        return Fail("the data folder " + info.persistentDataPath + " is not writable: " + why);

    Catch(SIGINT, OnSignal);
    Catch(SIGTERM, OnSignal);
    Catch(SIGTSTP, OnSuspend);
    Catch(SIGCONT, OnContinue);
    std::signal(SIGPIPE, SIG_IGN);

    RegisterAllTypes();
    engine::Engine eng(info);
    engine::FrameBuffer::Resize(info.screenWidth, info.screenHeight);
    if (std::string why; !engine::PlayerPrefs::Open(info.persistentDataPath, &why))
        return Fail("the settings store cannot be used: " + why);
    // The app's Java side when the app folder carries one; otherwise Java calls are logged.
    java::UseAppJavaSide(info.appFolder);
    eng.AddQuitHook([] {
        engine::PlayerPrefs::Save();
        engine::PlayerPrefs::Close();
    });

    std::string first = options.scene.empty() ? manifest["scenes"][0].get<std::string>() : options.scene;
    try {
        engine::SceneManager::LoadSceneNow(first);
        AfterFirstScene();
    } catch (const std::exception& e) {
        engine::PlayerPrefs::Close();
        return Fail(e.what());
    }

    TerminalInput input;
    Typed typed;
    [[maybe_unused]] bool stdoutTerminal = isatty(STDOUT_FILENO) != 0;
    eng.AddInputHook([&] { PollTerminal(input, typed, true); });
#ifdef VQ_HAS_UI
    // A typed click goes down in one frame and up in the next.
    eng.AddInputHook([] { ui::UiTerminal::FeedInput(); });
#endif

    using clock = std::chrono::steady_clock;
    auto next = clock::now();
    long frames = 0;
    // While paused no frame runs, as on a phone whose app is in the background; the first frame
    // after it advances game time by at most the engine's maximum step.
    bool paused = false;
    auto setPaused = [&](bool p, const char* why) {
        if (p == paused) return;
        paused = p;
        eng.Pause(p);
        engine::Debug::Log(std::string("vqhost: ") + (p ? "paused" : "resumed") + " (" + why + ")");
        next = clock::now();
    };
    while (!stopSignal && !eng.QuitRequested() && (options.frames < 0 || frames < options.frames)) {
        if (suspendSignal.exchange(false)) {
            setPaused(true, "SIGTSTP");
            continueSignal = false;
            // Stop now, as the default action of SIGTSTP would, so that job control still works;
            // SIGCONT carries on from here.
            std::raise(SIGSTOP);
        }
        if (continueSignal.exchange(false)) setPaused(false, "SIGCONT");
        if (std::exchange(typed.pause, false)) setPaused(true, "typed");
        if (std::exchange(typed.resume, false)) setPaused(false, "typed");
        if (paused) {
            PollTerminal(input, typed, false);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            continue;
        }
        eng.Step();
        ++frames;
#ifdef VQ_HAS_LOADING
        // What the loading page shows, as a person reads it.
        loading::PageTerminal::Poll(stdout, stdoutTerminal);
#endif
        int fps = eng.Info().targetFrameRate > 0 ? eng.Info().targetFrameRate : 60;
        next += std::chrono::microseconds(1000000 / fps);
        auto now = clock::now();
        if (next > now)
            IdleUntil(next);
        else
            next = now;  // behind: don't try to catch up with a burst of frames
    }
    eng.Quit();
    engine::Debug::Log("vqhost: quit after " + std::to_string(frames) + " frames");
    return 0;
}

}  // namespace app
