#pragma once
// An engine on a manual clock in a fresh temporary app and data folder, for one test.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "engine/Clock.h"
#include "engine/Debug.h"
#include "engine/Engine.h"

namespace testsupport {

class TempDir {
public:
    TempDir() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "vqtest-XXXXXX").string();
        if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
        path_ = tmpl;
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    const std::filesystem::path& path() const { return path_; }
    std::string str() const { return path_.string(); }
    // Writes a file below the folder, creating its parents.
    std::filesystem::path Write(const std::string& rel, const std::string& content) const {
        auto p = path_ / rel;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << content;
        return p;
    }

private:
    std::filesystem::path path_;
};

class EngineTest : public ::testing::Test {
protected:
    EngineTest() {
        engine::AppInfo info;
        info.appFolder = (dir.path() / "app").string();
        info.persistentDataPath = (dir.path() / "data").string();
        std::filesystem::create_directories(info.appFolder);
        std::filesystem::create_directories(info.persistentDataPath);
        clock = std::make_shared<engine::ManualClock>();
        engine::Debug::SetEcho(false);
        eng = std::make_unique<engine::Engine>(info, clock);
    }
    ~EngineTest() override {
        eng.reset();
        engine::Debug::SetEcho(true);
    }

    // One frame after `seconds` of clock time.
    void Frame(double seconds = 1.0 / 30) {
        clock->Advance(seconds);
        eng->Step();
    }
    void Frames(int n, double seconds = 1.0 / 30) {
        for (int i = 0; i < n; ++i) Frame(seconds);
    }
    // Steps frames until `done` holds or `maxFrames` pass; true when it held.
    template <class F> bool FramesUntil(F done, int maxFrames = 600, double seconds = 1.0 / 30) {
        for (int i = 0; i < maxFrames; ++i) {
            if (done()) return true;
            Frame(seconds);
        }
        return done();
    }

    TempDir dir;
    std::shared_ptr<engine::ManualClock> clock;
    std::unique_ptr<engine::Engine> eng;
    engine::LogCapture log;
};

}  // namespace testsupport
