#pragma once
// An engine on a manual clock for the start-up update: the settings store open, the build
// settings pointing at loopback servers, the packed test groups served by the local server, and
// every report of a run recorded.
#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "content/AssetBundleGroup.h"
#include "content/AssetBundleLoader.h"
#include "content/AssetBundleLocalHash.h"
#include "content/BundleUpdater.h"
#include "engine/BundleCache.h"
#include "engine/ComponentRegistry.h"
#include "engine/PlayerPrefs.h"
#include "localserver/LocalServer.h"
#include "startup/Analytics.h"
#include "startup/GameBuildSettings.h"
#include "startup/LoadingData.h"
#include "startup/LocalizeLabel.h"
#include "startup/NATUtil.h"
#include "startup/WebTextRequest.h"
#include "startup/WebURLUtil.h"
#include "support/EngineFixture.h"

namespace contenttest {

namespace fs = std::filesystem;

// A loopback server whose version service answers with a text a test sets (or a status), and
// counts what it was asked.
class CannedServer {
public:
    explicit CannedServer(std::string host = "127.0.0.1", int port = 0) : host_(std::move(host)) {
        server_.Post(R"((/.*)?androidFullInfo)", [this](const httplib::Request& rq, httplib::Response& rs) {
            std::lock_guard<std::mutex> lock(mutex_);
            paths_.push_back(rq.path);
            bodies_.push_back(rq.body);
            if (status_) rs.status = status_;
            else rs.set_content(reply_, "application/json");
        });
        // One request per connection, so that stopping never waits for an idle client.
        server_.set_keep_alive_max_count(1);
        if (port == 0) port_ = server_.bind_to_any_port(host_);
        else port_ = server_.bind_to_port(host_, port) ? port : -1;
        EXPECT_GT(port_, 0) << "cannot listen on " << host_ << ":" << port;
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        for (int i = 0; i < 2000 && !server_.is_running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~CannedServer() {
        server_.stop();
        thread_.join();
    }
    void Reply(std::string text) {
        std::lock_guard<std::mutex> lock(mutex_);
        reply_ = std::move(text);
        status_ = 0;
    }
    void Status(int status) {
        std::lock_guard<std::mutex> lock(mutex_);
        status_ = status;
    }
    int hits() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return int(paths_.size());
    }
    std::vector<std::string> paths() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return paths_;
    }
    std::string lastBody() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return bodies_.empty() ? "" : bodies_.back();
    }
    int port() const { return port_; }
    std::string Base() const { return "http://" + host_ + ":" + std::to_string(port_) + "/"; }

private:
    std::string host_;
    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
    mutable std::mutex mutex_;
    std::vector<std::string> paths_, bodies_;
    std::string reply_ = "{}";
    int status_ = 0;
};

class UpdaterTest : public testsupport::EngineTest {
protected:
    UpdaterTest() {
        engine::PlayerPrefs::Open(eng->Info().persistentDataPath);
        ResetStatics();
        engine::ComponentRegistry::Register<startup::GameBuildSettings>();
        startup::Analytics::recordSimple = [this](const std::string& e) { events.push_back(e); };
        startup::Analytics::recordSeg = [this](const std::string& e, const std::string& k, const std::string& v) {
            events.push_back(e + " " + k + "=" + v);
        };
        startup::LocalizeLabel::AddText("base_server_maintain", "Down for maintenance");
        startup::LocalizeLabel::AddText("base_server_user_blocked", "You are blocked");
        fs::create_directories(dir.path() / "app" / "Resources" / "Build");
        localserver::Options o;
        o.root = Root().string();
        o.settingsPath = (dir.path() / "server.json").string();
        dir.Write("server.json", "{}");
        server = std::make_unique<localserver::LocalServer>(o);
        std::string error;
        EXPECT_TRUE(server->Start(&error)) << error;
    }
    ~UpdaterTest() override {
        server.reset();
        ResetStatics();
        engine::PlayerPrefs::Close();
    }

    static fs::path Root() { return fs::path(VQ_TEST_BUNDLES); }

    static void ResetStatics() {
        content::AssetBundleLocalHash::Reset();
        content::AssetBundleGroup::ResetRegistry();
        content::AssetBundleLoader::CoroutineRunner::_instance = {};
        content::BundleUpdater::instance = {};
        content::BundleUpdater::updateAction = nullptr;
        content::BundleUpdater::failedAction = nullptr;
        content::BundleUpdater::endAction = nullptr;
        engine::BundleCache::stallTimeout = 30;
        startup::LoadingData::versionInfoData.reset();
        startup::WebURLUtil::serverURLDev.clear();
        startup::WebURLUtil::serverURLAlpha.clear();
        startup::WebURLUtil::serverURLDis.clear();
        startup::WebURLUtil::testServerURL.clear();
        startup::WebURLUtil::specialServerURL.clear();
        startup::WebTextRequest::timeout = 3;
        startup::WebTextRequest::timeoutAdd = 1;
        startup::NATUtil::_useIP = false;
        startup::LocalizeLabel::mDict.clear();
        startup::Analytics::recordSimple = nullptr;
        startup::Analytics::recordSeg = nullptr;
    }

    // The app ships its packaged copies (the shipped bundles of the fixture groups) and their table.
    void ShipPackagedCopies() {
        fs::copy_file(Root() / "assetsHash.txt", dir.path() / "app" / "Resources" / "Build" / "assetsHash.txt");
        fs::copy(Root() / "StreamingAssets", dir.path() / "app" / "StreamingAssets", fs::copy_options::recursive);
    }

    // The build settings: the mode and every deployment address. The template is read once and
    // kept, so later calls change the kept component.
    void BuildSettings(const std::string& mode, const std::string& base, const std::string& login = "",
                       std::vector<std::string> fallback = {"127.0.0.1", "127.0.0.1"}, int fallbackPort = 1) {
        nlohmann::json fields = {{"_mode", mode},           {"_serverURLDev", base}, {"_serverURLAlpha", base},
                                 {"_serverURLDis", base},   {"_loginURL", login},    {"_fallbackAddresses", fallback},
                                 {"_fallbackPort", fallbackPort}};
        nlohmann::json t = {{"name", "settings"}, {"components", {{{"type", "GameBuildSettings"}, {"fields", fields}}}}};
        dir.Write("app/Resources/Build/settings.prefab", t.dump());
        using M = startup::GameBuildSettings::BuildMode;
        auto* s = startup::GameBuildSettings::Instance();
        s->_mode = mode == "dis" ? M::dis : mode == "alpha" ? M::alpha : M::dev;
        s->_serverURLDev = s->_serverURLAlpha = s->_serverURLDis = base;
        s->_loginURL = login;
        s->_fallbackAddresses = fallback;
        s->_fallbackPort = fallbackPort;
        // The base URLs are taken from the build settings when they are empty.
        startup::WebURLUtil::serverURLDev.clear();
        startup::WebURLUtil::serverURLAlpha.clear();
        startup::WebURLUtil::serverURLDis.clear();
    }

    // The local server's settings file.
    void ServerSettings(const nlohmann::json& j) { dir.Write("server.json", j.dump()); }

    void Go() {
        content::BundleUpdater::Go(
            [this](const std::string& tag, float p, const std::string& size) {
                reports.push_back({tag, p, size});
            },
            [this](const std::string& tag, const std::string& message) { failures.push_back({tag, message}); },
            [this] { ++ends; });
    }

    int Terminals() const { return int(failures.size()) + ends; }

    // Frames of `step` clock seconds with a short real pause, until `done` or a bound: the
    // servers answer in real time, the requests time out on the manual clock, so the clock moves
    // slowly enough (3 s in some 1,500 frames) that a loaded machine's answer is never late.
    template <class F> bool Pump(F done, double step = 0.002, int maxFrames = 40000) {
        for (int i = 0; i < maxFrames; ++i) {
            if (done()) return true;
            Frame(step);
            std::this_thread::sleep_for(std::chrono::microseconds(300));
        }
        return done();
    }
    bool RunToEnd(double step = 0.002) { return Pump([this] { return Terminals() > 0; }, step); }
    // A few more frames, to see that nothing else is reported.
    void Settle(int n = 30) {
        for (int i = 0; i < n; ++i) {
            Frame();
            std::this_thread::sleep_for(std::chrono::microseconds(300));
        }
    }

    // The stage tags in order, each run of repeats folded into one.
    std::string Stages() const {
        std::string out, last;
        for (const auto& r : reports) {
            if (r.tag == last) continue;
            last = r.tag;
            out += (out.empty() ? "" : ",") + r.tag;
        }
        return out;
    }
    std::vector<std::string> SizeTexts(const std::string& tag) const {
        std::vector<std::string> out;
        for (const auto& r : reports)
            if (r.tag == tag) out.push_back(r.sizeText);
        return out;
    }
    std::string Failure() const {
        return failures.empty() ? "" : failures.back().first + ": " + failures.back().second;
    }
    void ClearRun() {
        reports.clear();
        failures.clear();
        ends = 0;
        events.clear();
    }

    struct Reported {
        std::string tag;
        float progress;
        std::string sizeText;
    };
    std::vector<Reported> reports;
    std::vector<std::pair<std::string, std::string>> failures;
    int ends = 0;
    std::vector<std::string> events;
    std::unique_ptr<localserver::LocalServer> server;
};

}  // namespace contenttest
