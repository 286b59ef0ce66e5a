#include "HostMain.h"

#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include <nlohmann/json.hpp>

#include "engine/Debug.h"
#include "engine/Engine.h"
#include "engine/Input.h"
#include "engine/PlayerPrefs.h"
#include "engine/SceneManager.h"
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
void OnSignal(int) { stopSignal = true; }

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
// "click NAME" taps the UI object of that name or path, "ui" lists the active widgets, "quit"
// ends the run. Read without blocking, once per frame.
void PollTerminal(std::string& pending, bool& open) {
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
        info.appFolder = fs::absolute(appDir).lexically_normal().string();
        info.productName = manifest.value("productName", info.productName);
        info.identifier = manifest.value("identifier", info.identifier);
        info.version = manifest.value("version", info.version);
        info.targetFrameRate = manifest.value("targetFrameRate", info.targetFrameRate);
        info.systemLanguage = manifest.value("systemLanguage", info.systemLanguage);
        if (manifest.contains("screen")) {
            info.screenWidth = manifest["screen"].at(0).get<int>();
            info.screenHeight = manifest["screen"].at(1).get<int>();
        }
    } catch (const std::exception& e) {
        return Fail("app.json of " + options.appFolder + " has a bad value: " + e.what());
    }
    info.persistentDataPath = options.dataFolder.empty() ? DefaultDataFolder(info.identifier) : options.dataFolder;
    fs::create_directories(info.persistentDataPath, ec);
    if (!fs::is_directory(info.persistentDataPath))
        return Fail("cannot create the data folder " + info.persistentDataPath);

    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    std::signal(SIGPIPE, SIG_IGN);

    RegisterAllTypes();
    engine::Engine eng(info);
    engine::FrameBuffer::Resize(info.screenWidth, info.screenHeight);
    engine::PlayerPrefs::Open(info.persistentDataPath);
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

    std::string typed;
    bool terminalOpen = isatty(STDIN_FILENO) != 0;
    eng.AddInputHook([&] { PollTerminal(typed, terminalOpen); });
#ifdef VQ_HAS_UI
    // A typed click goes down in one frame and up in the next.
    eng.AddInputHook([] { ui::UiTerminal::FeedInput(); });
#endif

    using clock = std::chrono::steady_clock;
    auto next = clock::now();
    long frames = 0;
    while (!stopSignal && !eng.QuitRequested() && (options.frames < 0 || frames < options.frames)) {
        eng.Step();
        ++frames;
        int fps = eng.Info().targetFrameRate > 0 ? eng.Info().targetFrameRate : 60;
        next += std::chrono::microseconds(1000000 / fps);
        auto now = clock::now();
        if (next > now)
            std::this_thread::sleep_until(next);
        else
            next = now;  // behind: don't try to catch up with a burst of frames
    }
    eng.Quit();
    engine::Debug::Log("vqhost: quit after " + std::to_string(frames) + " frames");
    return 0;
}

}  // namespace app
