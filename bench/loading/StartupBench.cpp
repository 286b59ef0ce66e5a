// Start-up time of the example app with everything cached, from the host process's start to
// the Lua game's main: the shipped start (loading page, version check against the local server,
// the cached bundle and Lua stages) beside the development boot on the same bundles, which skips
// the version check and loads the app's own copies. Prints the ratio to the development boot.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "localserver/LocalServer.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using clock_type = std::chrono::steady_clock;

// One host process with its standard input and its merged output on pipes.
class Host {
public:
    explicit Host(std::vector<std::string> args) {
        int in[2], out[2];
        if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_adddup2(&fa, in[0], 0);
        posix_spawn_file_actions_adddup2(&fa, out[1], 1);
        posix_spawn_file_actions_adddup2(&fa, out[1], 2);
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        if (posix_spawn(&pid_, argv[0], &fa, nullptr, argv.data(), environ) != 0) throw std::runtime_error("spawn");
        posix_spawn_file_actions_destroy(&fa);
        close(in[0]);
        close(out[1]);
        in_ = in[1];
        out_ = out[0];
    }
    ~Host() {
        kill(pid_, SIGTERM);
        // Drain, so that a host writing at quit never blocks on a full pipe.
        char buf[4096];
        while (read(out_, buf, sizeof buf) > 0) {
        }
        waitpid(pid_, nullptr, 0);
        close(in_);
        close(out_);
    }
    // Reads output until a line holds `text`; false after 30 s or at the end of the output.
    bool WaitFor(const std::string& text) {
        auto end = clock_type::now() + std::chrono::seconds(30);
        while (clock_type::now() < end) {
            if (seen_.find(text, checked_) != std::string::npos) {
                checked_ = seen_.size();
                return true;
            }
            checked_ = seen_.size() > text.size() ? seen_.size() - text.size() : 0;
            pollfd p{out_, POLLIN, 0};
            if (poll(&p, 1, 100) <= 0) continue;
            char buf[4096];
            ssize_t n = read(out_, buf, sizeof buf);
            if (n <= 0) return false;
            seen_.append(buf, size_t(n));
        }
        return false;
    }
    void Type(const std::string& line) {
        std::string l = line + "\n";
        if (write(in_, l.data(), l.size()) < 0) perror("write");
    }
    const std::string& output() const { return seen_; }

private:
    pid_t pid_ = -1;
    int in_ = -1, out_ = -1;
    std::string seen_;
    size_t checked_ = 0;
};

// A copy of the example app pointed at an in-process local server, and a data folder for each
// boot with everything cached (and consent given) by a first run.
struct World {
    fs::path root;
    std::unique_ptr<localserver::LocalServer> server;
    World() {
        char tmpl[] = "/tmp/vqbench-start-XXXXXX";
        root = mkdtemp(tmpl);
        fs::copy(VQ_EXAMPLE_APP, root / "app", fs::copy_options::recursive);
        localserver::Options o;
        o.root = VQ_EXAMPLE_BUNDLES;
        server = std::make_unique<localserver::LocalServer>(o);
        std::string error;
        if (!server->Start(&error)) throw std::runtime_error("local server: " + error);
        std::string url = server->BaseUrl();
        std::ofstream(root / "app" / "Resources" / "Build" / "settings.prefab")
            << R"({"name": "settings", "components": [{"type": "GameBuildSettings", "fields": {"_mode": "dev", )"
            << R"("_serverURLDev": ")" << url << R"(", "_serverURLAlpha": ")" << url << R"(", "_serverURLDis": ")" << url
            << R"(", "_fallbackAddresses": ["127.0.0.1", "127.0.0.1"], "_fallbackPort": )" << server->port() << "}}]}";
        Host first(Args("real", ""));
        if (!first.WaitFor("[2] Agree")) throw std::runtime_error("no consent form:\n" + first.output());
        first.Type("click 2");
        if (!first.WaitFor("game: main running")) throw std::runtime_error("the first run did not reach main:\n" + first.output());
        Host dev(Args("dev", "DevBoot"));
        if (!dev.WaitFor("game: main running")) throw std::runtime_error("the development boot did not reach main:\n" + dev.output());
    }
    ~World() {
        server.reset();
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    std::vector<std::string> Args(const std::string& data, const std::string& scene) const {
        std::vector<std::string> a = {VQ_HOST, "--app", (root / "app").string(), "--data", (root / data).string()};
        if (!scene.empty()) {
            a.push_back("--scene");
            a.push_back(scene);
        }
        return a;
    }
};

std::unique_ptr<World> world;
World& W() {
    if (!world) world = std::make_unique<World>();
    return *world;
}

void StartToMain(benchmark::State& state, const std::string& data, const std::string& scene) {
    World& w = W();
    for (auto _ : state) {
        auto start = clock_type::now();
        Host host(w.Args(data, scene));
        if (!host.WaitFor("game: main running")) {
            state.SkipWithError(("no main:\n" + host.output()).c_str());
            return;
        }
        state.SetIterationTime(std::chrono::duration<double>(clock_type::now() - start).count());
    }
}

void BM_RealStartCachedToMain(benchmark::State& state) { StartToMain(state, "real", ""); }
void BM_Floor_DevBootToMain(benchmark::State& state) { StartToMain(state, "dev", "DevBoot"); }

BENCHMARK(BM_Floor_DevBootToMain)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10)->Repetitions(3)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_RealStartCachedToMain)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10)->Repetitions(3)
    ->ReportAggregatesOnly(true);

class Collect : public benchmark::ConsoleReporter {
public:
    double real = 0, floor = 0;
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (auto& r : runs) {
            if (r.aggregate_name != "median") continue;
            std::string n = r.benchmark_name();
            if (n.rfind("BM_RealStartCachedToMain", 0) == 0) real = r.GetAdjustedRealTime();
            if (n.rfind("BM_Floor_DevBootToMain", 0) == 0) floor = r.GetAdjustedRealTime();
        }
    }
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    Collect reporter;
    try {
        benchmark::RunSpecifiedBenchmarks(&reporter);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "loading_bench: %s\n", e.what());
        return 1;
    }
    world.reset();
    if (reporter.real > 0 && reporter.floor > 0)
        std::printf("\ncached start to Lua's main: real start %.1f ms; development boot (the floor) %.1f ms: %.2fx the"
                    " floor (target 1.5x)\n",
                    reporter.real, reporter.floor, reporter.real / reporter.floor);
    benchmark::Shutdown();
    return 0;
}
