// The local version service and content server, from the outside: real HTTP through libcurl.
#include <gtest/gtest.h>
#include <signal.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>
#include <utility>

#include <nlohmann/json.hpp>

#include "CurlClient.h"
#include "engine/BundleFixtures.h"
#include "localserver/LocalServer.h"
#include "support/EngineFixture.h"

namespace contenttest {
namespace {

namespace fs = std::filesystem;
using localserver::Faults;
using localserver::LocalServer;

fs::path Root() { return fs::path(VQ_TEST_BUNDLES); }
std::string FileText(const fs::path& p) { return testsupport::ReadFileText(p.string()); }

class LocalServerTest : public ::testing::Test {
protected:
    // Fills in the root only when the test left it empty. The ASSERT returns from this helper
    // alone, so a failed start marks the test as failed but does not leave its body.
    void Start(localserver::Options o = {}) {
        if (o.root.empty()) o.root = Root().string();
        server = std::make_unique<LocalServer>(o, [this](const std::string& line) {
            std::lock_guard<std::mutex> lock(mutex);
            lines.push_back(line);
        });
        std::string error;
        ASSERT_TRUE(server->Start(&error)) << error;
    }
    // BaseUrl() ends in a slash, so the path is appended without one. Parsing runs with exceptions
    // off: a malformed body comes back as a discarded value, which callers test with
    // is_discarded().
    nlohmann::json Reply(const std::string& path = "androidFullInfo") {
        auto f = Post(server->BaseUrl() + path, R"({"packageName": "com.larkvane.vq"})");
        EXPECT_EQ(f.code, CURLE_OK);
        EXPECT_EQ(f.status, 200) << f.body;
        return nlohmann::json::parse(f.body, nullptr, false);
    }
    // Returns a copy taken under the lock, so a test can walk the lines while the server goes on
    // logging.
    std::vector<std::string> Lines() {
        std::lock_guard<std::mutex> lock(mutex);
        return lines;
    }

    // Declared first and so destroyed last: a settings file in here must outlast the server, which
    // reads it for each reply.
    testsupport::TempDir dir;
    // Before the server, which logs into them until it has stopped.
    std::mutex mutex;
    std::vector<std::string> lines;
    std::unique_ptr<LocalServer> server;
};

TEST_F(LocalServerTest, ServesEachBundleWholeWithItsLength) {
    Start();
    for (std::string name : {"data_csv", "Bundles", "guild"}) {
        auto f = Fetch(server->BaseUrl() + "Bundles/" + name);
        ASSERT_EQ(f.code, CURLE_OK) << name;
        EXPECT_EQ(f.status, 200);
        std::string want = FileText(Root() / "Bundles" / name);
        EXPECT_EQ(f.body, want) << name;
        EXPECT_EQ(f.contentLength, double(want.size())) << "the length goes with the reply";
    }
    EXPECT_EQ(Fetch(server->BaseUrl() + "LuaPlugins/game").body, FileText(Root() / "LuaPlugins" / "game"));
    EXPECT_EQ(Fetch(server->BaseUrl() + "Bundles/missing").status, 404);
    // The %2f form reaches the server with its dots intact, since libcurl does not see a path
    // segment in it. The plain ../ below is resolved by libcurl before sending, so that request
    // asks for /assetsHash.txt.
    EXPECT_EQ(Fetch(server->BaseUrl() + "Bundles/..%2f..%2fassetsHash.txt").status, 404);
    EXPECT_EQ(Fetch(server->BaseUrl() + "Bundles/../assetsHash.txt").status, 404);

    // The transfers ran one after another, so the first line belongs to data_csv. A line holds the
    // method, path, status and body size.
    auto log = Lines();
    ASSERT_GE(log.size(), 4u);
    EXPECT_EQ(log[0], "GET /Bundles/data_csv 200 " + std::to_string(FileText(Root() / "Bundles" / "data_csv").size()));
}

TEST_F(LocalServerTest, TheReplyListsBothGroupsFromTheirManifests) {
    Start();
    auto reply = Reply();
    ASSERT_FALSE(reply.is_discarded());
    EXPECT_EQ(reply["code"], 1);
    const auto& rst = reply["rstInfo"];
    EXPECT_EQ(rst["serverCode"], 1);
    EXPECT_EQ(rst["serverUrl"], "");
    EXPECT_EQ(rst["forceUpdate"], false);
    std::string base = server->BaseUrl();

    const auto& b = rst["bundleManifest"];
    EXPECT_EQ(b["name"], "Bundles");
    EXPECT_EQ(b["urls"], nlohmann::json::array({base + "Bundles/Bundles"}));
    // The manifest's version is derived from its own text, unlike the bundles listed in it, which
    // have version 1 unless the settings say otherwise.
    EXPECT_EQ(b["version"], localserver::VersionOf(FileText(Root() / "Bundles" / "Bundles")));
    std::vector<std::string> names;
    for (const auto& r : b["resources"]) {
        std::string n = r["name"];
        names.push_back(n);
        EXPECT_EQ(r["urls"], nlohmann::json::array({base + "Bundles/" + n}));
        EXPECT_EQ(r["filelength"], fs::file_size(Root() / "Bundles" / n)) << n;
        EXPECT_EQ(r["version"], 1);
    }
    // The manifest's order, which the bundle tool makes the sorted folder order.
    EXPECT_EQ(names, (std::vector<std::string>{"data_csv", "guild", "level_arena1", "level_far", "prefab", "ui.hd",
                                               "ui.sd"}));
    const auto& l = rst["luaManifest"];
    EXPECT_EQ(l["name"], "LuaPlugins");
    ASSERT_EQ(l["resources"].size(), 2u);
    EXPECT_EQ(l["resources"][0]["name"], "game");
    EXPECT_EQ(l["resources"][1]["name"], "refcache");

    // Any path that ends in the service's name is the service; the request is kept.
    EXPECT_EQ(Reply("vq/androidFullInfo")["rstInfo"]["serverCode"], 1);
    // Two requests: the plain path at the top of the test and the prefixed one just above.
    EXPECT_EQ(server->versionRequests(), 2);
    EXPECT_EQ(server->lastVersionBody(), R"({"packageName": "com.larkvane.vq"})");
}

TEST_F(LocalServerTest, TheSettingsFileShapesTheReplyAndIsReadForEachReply) {
    auto settings = dir.Write("settings.json", R"({
        "serverCode": 1, "serverUrl": "http://127.0.0.1:1/special/", "forceUpdate": true,
        "urls": ["https://store.example/vq"], "versions": {"level_arena1": 4},
        "manifestVersions": {"Bundles": 77}, "bundleBaseUrl": "http://cdn.example/vq",
        "serverInfos": [{"serverId": 3}], "reply": {"guid": 5}})");
    localserver::Options o;
    // The path is fixed at start, the contents are not: the rewrites further down go to this same
    // file.
    o.settingsPath = settings.string();
    Start(o);
    auto reply = Reply();
    // Members of "reply" land at the top level of the answer, beside rstInfo.
    EXPECT_EQ(reply["guid"], 5);
    const auto& rst = reply["rstInfo"];
    EXPECT_EQ(rst["serverUrl"], "http://127.0.0.1:1/special/");
    EXPECT_EQ(rst["forceUpdate"], true);
    EXPECT_EQ(rst["urls"], nlohmann::json::array({"https://store.example/vq"}));
    EXPECT_EQ(rst["serverInfos"][0]["serverId"], 3);
    // A version from the settings replaces the one derived from the manifest's text.
    EXPECT_EQ(rst["bundleManifest"]["version"], 77);
    // The base in the settings has no trailing slash, so the server puts one in before
    // "Bundles/Bundles".
    EXPECT_EQ(rst["bundleManifest"]["urls"][0], "http://cdn.example/vq/Bundles/Bundles");
    for (const auto& r : rst["bundleManifest"]["resources"])
        EXPECT_EQ(r["version"], r["name"] == "level_arena1" ? 4 : 1);

    dir.Write("settings.json", R"({"serverCode": 0})");
    EXPECT_EQ(Reply()["rstInfo"]["serverCode"], 0) << "edited while running";
    // Unreadable settings must show up as a failed request whose body names the settings, not as a
    // reply built from defaults.
    dir.Write("settings.json", "not json");
    auto bad = Post(server->BaseUrl() + "androidFullInfo", "{}");
    EXPECT_EQ(bad.status, 500);
    EXPECT_NE(bad.body.find("settings"), std::string::npos) << bad.body;
}

TEST_F(LocalServerTest, FaultsOfTheVersionService) {
    Start();
    std::string url = server->BaseUrl() + "androidFullInfo";
    // Each case sets one field of an otherwise default Faults. The json flag says whether the body
    // must parse to an object; serverCode is compared only then, so its 0 in the first three rows
    // is filler.
    struct Case {
        const char* what;
        Faults faults;
        long status;
        bool json;
        int serverCode;
    } cases[] = {
        {"404", [] { Faults f; f.versionStatus = 404; return f; }(), 404, false, 0},
        {"500", [] { Faults f; f.versionStatus = 500; return f; }(), 500, false, 0},
        {"bad JSON", [] { Faults f; f.badJson = true; return f; }(), 200, false, 0},
        {"maintenance", [] { Faults f; f.serverCode = 0; return f; }(), 200, true, 0},
        {"blocked", [] { Faults f; f.serverCode = -1; return f; }(), 200, true, -1},
    };
    for (const auto& c : cases) {
        // Each call replaces the whole set of faults: the bad JSON case expects status 200 right
        // after the case that forced 500.
        server->SetFaults(c.faults);
        auto f = Post(url, "{}");
        EXPECT_EQ(f.status, c.status) << c.what;
        auto j = nlohmann::json::parse(f.body, nullptr, false);
        EXPECT_EQ(!j.is_discarded() && j.is_object(), c.json) << c.what << ": " << f.body;
        if (c.json) {
            EXPECT_EQ(j["rstInfo"]["serverCode"], c.serverCode) << c.what;
        }
    }
    // Bundle files are not touched by the version faults.
    EXPECT_EQ(Fetch(server->BaseUrl() + "Bundles/data_csv").status, 200);

    Faults silent;
    silent.silent = true;
    server->SetFaults(silent);
    // The short limit keeps the test quick, since a silent service would otherwise hold the client
    // for the default 5 seconds.
    auto f = Post(url, "{}", 150);
    EXPECT_EQ(f.code, CURLE_OPERATION_TIMEDOUT);
    EXPECT_TRUE(f.body.empty());

    // A fresh Faults, so the silence set above is off again and only the delay remains.
    Faults slow;
    slow.delayMs = 120;
    server->SetFaults(slow);
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Post(url, "{}").status, 200);
    // Only a lower bound is checked, because a busy machine may add any amount to the 120 ms.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(120));
}

TEST_F(LocalServerTest, FaultsOfBundleDownloads) {
    Start();
    std::string url = server->BaseUrl() + "Bundles/data_csv";
    long long size = static_cast<long long>(fs::file_size(Root() / "Bundles" / "data_csv"));
    // The faults below cut the body after 40 bytes, which proves something only if the file is
    // clearly longer.
    ASSERT_GT(size, 100);

    Faults stall;
    stall.stallAfter = 40;
    server->SetFaults(stall);
    auto f = Fetch(url, nullptr, 300);
    EXPECT_EQ(f.code, CURLE_OPERATION_TIMEDOUT) << "held open, not closed";
    EXPECT_EQ(f.body.size(), 40u);
    // The full length is announced although 40 bytes arrive, which is how a client can tell that
    // the body is incomplete.
    EXPECT_EQ(f.contentLength, double(size));

    Faults close;
    close.closeAfter = 40;
    server->SetFaults(close);
    f = Fetch(url);
    // A connection closed short of the announced length gives this code at once, where the stall
    // above ran into the client's timeout.
    EXPECT_EQ(f.code, CURLE_PARTIAL_FILE);
    EXPECT_EQ(f.body.size(), 40u);

    Faults status;
    status.bundleStatus = 500;
    status.bundleFilter = "guild";
    server->SetFaults(status);
    EXPECT_EQ(Fetch(url).status, 200) << "the fault names another bundle";
    EXPECT_EQ(Fetch(server->BaseUrl() + "Bundles/guild").status, 500);
    // One stalled, one closed, one untouched and one answered with 500: requests that meet a fault
    // are counted too.
    EXPECT_EQ(server->bundleRequests(), 4);
}

TEST_F(LocalServerTest, StopEndsHeldAnswersAtOnce) {
    Start();
    Faults f;
    f.silent = true;
    f.stallAfter = 10;
    server->SetFaults(f);
    // The clients would wait 10 seconds by themselves, so a Stop() that waited for them would
    // break the 2 second bound below.
    std::thread a([&] { Post(server->BaseUrl() + "androidFullInfo", "{}", 10000); });
    std::thread b([&] { Fetch(server->BaseUrl() + "Bundles/data_csv", nullptr, 10000); });
    // Waits about a second at most until both requests have been counted. Stopping earlier could
    // find no held answer to end.
    for (int i = 0; i < 500 && (server->versionRequests() < 1 || server->bundleRequests() < 1); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    auto start = std::chrono::steady_clock::now();
    server->Stop();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    a.join();
    b.join();
}

// Uses a server of its own, with no log callback, and expects the error text to name the missing
// folder.
TEST_F(LocalServerTest, AMissingRootIsRefused) {
    localserver::Options options;
    options.root = (dir.path() / "none").string();
    LocalServer s(options);
    std::string error;
    EXPECT_FALSE(s.Start(&error));
    EXPECT_NE(error.find("none"), std::string::npos);
}

// ---- the program ----

struct Child {
    // Positive while the process has still to be reaped; -1 once Wait() has collected it or a move
    // has taken it.
    pid_t pid = -1;
    int stdinFd = -1;
    Child() = default;
    // Empties the source, so that only one of the two destructors closes the pipe and kills the
    // process.
    Child(Child&& o) noexcept : pid(std::exchange(o.pid, -1)), stdinFd(std::exchange(o.stdinFd, -1)) {}
    Child& operator=(Child&&) = delete;
    // Polls every 5 ms and returns the exit code, or 128 plus the signal number: a child killed by
    // SIGKILL (9) gives 137. At the limit it returns -1 and keeps pid, which leaves the killing to
    // the destructor.
    int Wait(std::chrono::milliseconds limit) {
        auto end = std::chrono::steady_clock::now() + limit;
        int status = 0;
        while (std::chrono::steady_clock::now() < end) {
            pid_t r = waitpid(pid, &status, WNOHANG);
            if (r == pid) {
                // Once reaped, the number may be given to another process, so the destructor must
                // not signal it.
                pid = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return -1;
    }
    ~Child() {
        if (stdinFd >= 0) close(stdinFd);
        if (pid > 0) {
            kill(pid, SIGKILL);
            // Blocks until the killed child is collected, so that no zombie stays behind.
            waitpid(pid, nullptr, 0);
        }
    }
};

// Starts the server program with its output discarded. With pipeStdin the caller holds the only
// write end of its standard input, and closing that end is what the program sees as end of file.
Child Spawn(std::vector<std::string> args, bool pipeStdin = false) {
    int fds[2] = {-1, -1};
    if (pipeStdin && pipe(fds) != 0) throw std::runtime_error("pipe failed");
    pid_t pid = fork();
    if (pid == 0) {
        if (pipeStdin) {
            dup2(fds[0], 0);
            close(fds[0]);
            // If the child kept this write end, its own standard input would never end.
            close(fds[1]);
        }
        int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        std::vector<char*> argv;
        std::string prog = VQ_LOCALSERVER;
        argv.push_back(prog.data());
        for (auto& a : args) argv.push_back(a.data());
        // execv() finds the end of the arguments by this null. The other pointers lead into prog
        // and args, which stay alive up to the call.
        argv.push_back(nullptr);
        execv(prog.c_str(), argv.data());
        // Reached only when execv() fails. _exit() skips the exit handlers and buffered output
        // copied from the test process.
        _exit(127);
    }
    Child c;
    c.pid = pid;
    if (pipeStdin) {
        close(fds[0]);
        c.stdinFd = fds[1];
    }
    return c;
}

// Gone, or a zombie nobody has reaped yet.
bool Gone(pid_t pid) {
    // Signal 0 delivers nothing and only checks that the process exists.
    if (kill(pid, 0) != 0) return true;
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The name in parentheses may itself hold spaces or a parenthesis, so the search runs from the
    // end. In "12 (a) b) Z 1" the last one is followed by a space and then the state letter.
    auto paren = stat.rfind(')');
    return paren != std::string::npos && paren + 2 < stat.size() && stat[paren + 2] == 'Z';
}

// Tries for about 4 seconds, then returns 0. A file that exists but is still empty fails the read
// and is tried again.
int WaitForPort(const fs::path& portFile) {
    for (int i = 0; i < 2000; ++i) {
        std::ifstream in(portFile);
        int port = 0;
        if (in >> port && port > 0) return port;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return 0;
}

TEST_F(LocalServerTest, TheProgramServesOnAPickedPortAndEndsOnSigterm) {
    auto portFile = dir.path() / "port";
    // Port 0 lets the system choose a free port, and the port file is how the test learns which.
    Child c = Spawn({"--root", Root().string(), "--port", "0", "--port-file", portFile.string()});
    int port = WaitForPort(portFile);
    ASSERT_GT(port, 0);
    std::string base = "http://127.0.0.1:" + std::to_string(port) + "/";
    EXPECT_EQ(Fetch(base + "Bundles/data_csv").body, FileText(Root() / "Bundles" / "data_csv"));
    auto reply = nlohmann::json::parse(Post(base + "androidFullInfo", "{}").body, nullptr, false);
    ASSERT_FALSE(reply.is_discarded());
    EXPECT_EQ(reply["rstInfo"]["bundleManifest"]["urls"][0], base + "Bundles/Bundles");
    kill(c.pid, SIGTERM);
    // Zero shows that the program handled the signal and exited normally; dying from it would give
    // 128 + 15 = 143.
    EXPECT_EQ(c.Wait(std::chrono::seconds(3)), 0);
}

TEST_F(LocalServerTest, TheProgramEndsWithItsParentOrItsInput) {
    // Standard input ending.
    auto portFile = dir.path() / "port1";
    Child c = Spawn({"--root", Root().string(), "--port-file", portFile.string(), "--exit-on-eof"}, true);
    ASSERT_GT(WaitForPort(portFile), 0);
    close(c.stdinFd);
    // Keeps the destructor from closing this number again, when it may already belong to another
    // file.
    c.stdinFd = -1;
    EXPECT_EQ(c.Wait(std::chrono::seconds(3)), 0);

    // The parent process ending: a go-between starts the server and leaves at once.
    auto portFile2 = dir.path() / "port2";
    auto pidFile = dir.path() / "pid2";
    pid_t middle = fork();
    if (middle == 0) {
        pid_t grand = fork();
        if (grand == 0) {
            int null = open("/dev/null", O_WRONLY);
            dup2(null, 1);
            std::string prog = VQ_LOCALSERVER, r = Root().string(), pf = portFile2.string();
            // Taken in the new process, where the parent is the go-between and not the test.
            std::string parent = std::to_string(getppid());
            execl(prog.c_str(), prog.c_str(), "--root", r.c_str(), "--port-file", pf.c_str(), "--parent-pid",
                  parent.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        // The temporary stream is flushed and closed at the end of this statement, so the _exit()
        // below loses nothing.
        std::ofstream(pidFile) << grand << "\n";
        // Leaves only once the server is up, or after about 4 seconds, so that the server sees its
        // parent end while running.
        for (int i = 0; i < 2000 && !fs::exists(portFile2); ++i) usleep(2000);
        _exit(0);
    }
    // Collects the go-between. Left as a zombie, its process number would still look alive to the
    // server watching it.
    waitpid(middle, nullptr, 0);
    int port = WaitForPort(portFile2);
    ASSERT_GT(port, 0);
    pid_t grand = 0;
    std::ifstream(pidFile) >> grand;
    ASSERT_GT(grand, 0);
    bool gone = false;
    for (int i = 0; i < 300 && !gone; ++i) {
        gone = Gone(grand);
        if (!gone) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // The server is no child of this process and cannot be waited for, so a survivor is only
    // killed, lest it outlive the test.
    if (!gone) kill(grand, SIGKILL);
    EXPECT_TRUE(gone) << "the orphaned server ended by itself";
}

TEST_F(LocalServerTest, TheProgramRefusesBadSwitches) {
    for (std::vector<std::string> args : std::vector<std::vector<std::string>>{
             {}, {"--root"}, {"--root", Root().string(), "--port", "x"}, {"--root", Root().string(), "--nope"},
             {"--root", Root().string(), "--status", "200"}}) {
        Child c = Spawn(args);
        // Code 2 is the program's own refusal. A failed execv() would give 127, and a server that
        // started in spite of the switches would give -1 at the limit.
        EXPECT_EQ(c.Wait(std::chrono::seconds(3)), 2) << ::testing::PrintToString(args);
    }
}

}  // namespace
}  // namespace contenttest
