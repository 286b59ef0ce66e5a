#pragma once
// A local stand-in for the game's version service and content server, on a loopback port.
//
// It serves the bundle tool's output: a root folder with one subfolder per group ("Bundles",
// "LuaPlugins"), each holding the group's bundle files and its manifest bundle named after the
// group, as GET /<group>/<bundle> with the length in the reply. A POST to any path ending in
// "androidFullInfo" gets the version reply, made from the two manifests and a small settings
// file (read again for every reply, so a developer can edit it while the server runs):
//
//     {"serverCode": 1, "serverMsg": "", "serverUrl": "", "hasUpdate": false,
//      "forceUpdate": false, "urls": ["<store page>"], "releasenotes": "",
//      "versions": {"level_mine": 4},                 per-bundle cache versions (default 1)
//      "manifestVersions": {"Bundles": 7},            default: made from the manifest's bytes
//      "bundleBaseUrl": "http://host:port/",          default: this server, as the client named it
//      "serverInfos": [...], "reply": {...}}          passed through / merged into the top level
//
// Every request is logged on one line. The faults below are for tests of the client.
#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

namespace httplib {
class Server;
}

namespace localserver {

struct Faults {
    int delayMs = 0;            // every answer waits this long before it starts
    long long stallAfter = -1;  // bundle bodies stop after this many bytes and hold the connection
    long long closeAfter = -1;  // bundle bodies close after this many bytes (the whole length announced)
    int versionStatus = 0;      // the version service answers this status (404, 500) instead
    int bundleStatus = 0;       // bundle files answer this status instead
    bool badJson = false;       // the version reply is not JSON
    bool silent = false;        // the version service never answers
    int serverCode = 2;         // 0 maintenance, -1 blocked; 2 leaves the settings' value
    std::string bundleFilter;   // the bundle faults hit only this bundle name (empty: all)
};

struct Options {
    std::string root;
    std::string settingsPath;  // empty: defaults only
    std::string host = "127.0.0.1";
    int port = 0;  // 0 picks a free port
    Faults faults;
};

class LocalServer {
public:
    using LogSink = std::function<void(const std::string&)>;

    explicit LocalServer(Options options, LogSink log = nullptr);
    ~LocalServer();
    LocalServer(const LocalServer&) = delete;
    LocalServer& operator=(const LocalServer&) = delete;

    // Binds and starts serving on a thread of its own; false with `error` set when it cannot.
    bool Start(std::string* error);
    // Ends every held or delayed answer and stops; safe to call twice.
    void Stop();

    int port() const { return port_; }
    // "http://host:port/", the base of every URL the server answers.
    std::string BaseUrl() const;

    void SetFaults(const Faults& faults);
    Faults faults() const;

    // The version reply for a client that reached the server as `baseUrl`; throws with a clear
    // text when the root or the settings cannot be read.
    nlohmann::ordered_json MakeReply(const std::string& baseUrl) const;

    // What the server has seen, for tests.
    int versionRequests() const { return versionRequests_; }
    int bundleRequests() const { return bundleRequests_; }
    std::string lastVersionBody() const;
    std::vector<std::string> bundlePaths() const;

private:
    struct FileBody {
        long long mtime = 0;
        std::shared_ptr<const std::string> bytes;
    };
    std::shared_ptr<const std::string> ReadBody(const std::string& path) const;
    bool WaitOrStop(int ms);  // false when stopping
    void WaitForStop();
    void Log(const std::string& line) const;

    Options options_;
    LogSink log_;
    std::unique_ptr<httplib::Server> server_;
    std::thread thread_;
    int port_ = 0;
    mutable std::mutex mutex_;
    std::condition_variable stopped_;
    bool stopping_ = false;
    mutable std::map<std::string, FileBody> bodies_;
    std::string lastVersionBody_;
    std::vector<std::string> bundlePaths_;
    std::atomic<int> versionRequests_{0};
    std::atomic<int> bundleRequests_{0};
};

// A 31-bit version number made from bytes, so that a changed manifest gets a new version.
int VersionOf(const std::string& bytes);

}  // namespace localserver
