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

// Lines typed on the terminal: "back" taps the back key, "touch X Y" touches the screen,
// "click NAME" taps the UI object of that name or path, "ui" lists the active widgets, "pause"
// and "resume" pause and resume the app, "quit" ends the run. Read without blocking, once per
// frame (and while paused, between the sleeps).
void PollTerminal(std::string& pending, bool& open, Typed& typed) {
    if (!open) return;
    pollfd p{STDIN_FILENO, POLLIN, 0};
    while (poll(&p, 1, 0) > 0) {
        if (!(p.revents & POLLIN)) {
            open = false;
            return;
        }
        char buf[256];
        ssize_t n = read(STDIN_FILENO, buf, sizeof buf);
        if (n <= 0) {
            open = false;
            return;
        }
        pending.append(buf, size_t(n));
    }
    size_t nl;
    while ((nl = pending.find('\n')) != std::string::npos) {
        std::istringstream line(pending.substr(0, nl));
        pending.erase(0, nl + 1);
        std::string cmd;
        line >> cmd;
        if (cmd == "back") {
            engine::Input::TapKey(engine::KeyCode::Escape);
        } else if (cmd == "touch") {
            engine::Touch t;
            line >> t.position.x >> t.position.y;
            engine::Input::AddTouch(t);
        } else if (cmd == "pause") {
            typed.pause = true;
        } else if (cmd == "resume") {
            typed.resume = true;
        } else if (cmd == "quit") {
            stopSignal = true;
#ifdef VQ_HAS_UI
        } else if (cmd == "click") {
            std::string name;
            std::getline(line >> std::ws, name);
            std::printf("%s\n", ui::UiTerminal::Click(name).c_str());
            std::fflush(stdout);
        } else if (cmd == "ui") {
            std::printf("%s", ui::UiTerminal::DescribeWidgets().c_str());
            std::fflush(stdout);
#endif
        }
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

    std::string first = manifest["scenes"][0].get<std::string>();
    try {
        engine::SceneManager::LoadSceneNow(first);
        AfterFirstScene();
    } catch (const std::exception& e) {
        engine::PlayerPrefs::Close();
        return Fail(e.what());
    }

    std::string pendingInput;
    Typed typed;
    bool terminalOpen = isatty(STDIN_FILENO) != 0;
    eng.AddInputHook([&] { PollTerminal(pendingInput, terminalOpen, typed); });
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
            PollTerminal(pendingInput, terminalOpen, typed);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            continue;
        }
        eng.Step();
        ++frames;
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
