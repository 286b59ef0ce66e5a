// Fifty 64 KiB text GETs from a loopback server, all started in one frame and completed through
// the frame loop, beside the same fifty transfers made with libcurl's multi interface alone
// (the floor). Also the longest frame of the loop while they run.
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <time.h>

#include "engine/Clock.h"
#include "engine/Debug.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Http.h"
#include "engine/WebRequest.h"
#include "startup/MonoBehaviourDelegate.h"
#include "startup/WebTextRequest.h"

namespace {

constexpr int kRequests = 50;
constexpr size_t kBody = 64 * 1024;
using Clock = std::chrono::steady_clock;

// The packaged server listens with a backlog of 5: fifty connections made at once would lose
// SYNs and wait a second or more for the retry, in the floor and the loop alike. Listening again
// on the same socket widens the queue.
void WidenBacklog(int port) {
    for (int fd = 0; fd < 1024; ++fd) {
        sockaddr_in a{};
        socklen_t n = sizeof a;
        int listening = 0;
        socklen_t ln = sizeof listening;
        if (getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n) != 0 || a.sin_family != AF_INET) continue;
        if (ntohs(a.sin_port) != port) continue;
        if (getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &listening, &ln) == 0 && listening) listen(fd, 1024);
    }
}

struct Server {
    httplib::Server http;
    std::thread thread;
    int port = 0;
    Server() {
        std::string body(kBody, ' ');
        for (size_t i = 0; i < body.size(); ++i) body[i] = char('a' + (i * 7) % 26);
        http.new_task_queue = [] { return new httplib::ThreadPool(kRequests + 4); };
        http.set_keep_alive_max_count(1 << 30);
        http.set_tcp_nodelay(true);
        http.Get(R"(/t/(\d+))", [body](const httplib::Request&, httplib::Response& rs) { rs.set_content(body, "text/plain"); });
        port = http.bind_to_any_port("127.0.0.1");
        WidenBacklog(port);
        thread = std::thread([this] { http.listen_after_bind(); });
        while (!http.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~Server() {
        http.stop();
        thread.join();
    }
    std::string Url(int i) const { return "http://127.0.0.1:" + std::to_string(port) + "/t/" + std::to_string(i); }
};

Server& TheServer() {
    static Server s;
    return s;
}

double ours = 0, floorTime = 0, reusedFloor = 0, longestFrame = 0, longestCpu = 0;
int busiest = 0;  // most requests completed in one frame
double roundLongest = 0;
std::vector<double> roundLongestCpu;  // each round's longest frame, in CPU ms

// The main thread's own CPU time: a frame's cost without the time other processes took the core.
double ThreadCpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

// The main thread's minor page faults so far: memory taken fresh from the system, a cost that
// wall-clock figures on a loaded machine hide.
long ThreadFaults() {
    rusage u{};
    getrusage(RUSAGE_THREAD, &u);
    return u.ru_minflt;
}
std::map<std::string, double> faultsPerRound;

// The floor keeps each body in memory as a text request does. Note that `got[i] = std::string()`
// keeps the old string's buffer (an empty string moved in is copied), so the floor writes each
// round into the buffers of the round before.
size_t Keep(char* data, size_t size, size_t count, void* body) {
    static_cast<std::string*>(body)->append(data, size * count);
    return size * count;
}

// The same fifty transfers with libcurl's multi interface alone, waiting on their sockets. With
// `reuse` the fifty easy handles are kept from round to round; without, each transfer gets a
// fresh one, as each one-shot request does.
void CurlMultiRounds(benchmark::State& state, bool reuse) {
    engine::Http::GlobalInit();
    // Kept across runs and keeping its idle connections, as the engine's multi handle does.
    CURLM* multi = curl_multi_init();
    curl_multi_setopt(multi, CURLMOPT_MAXCONNECTS, 64L);
    std::vector<CURL*> easy(kRequests, nullptr);
    std::vector<std::string> got(kRequests);
    auto round = [&] {
        for (int i = 0; i < kRequests; ++i) {
            if (!easy[i]) easy[i] = curl_easy_init();
            got[i] = std::string();
            curl_easy_setopt(easy[i], CURLOPT_URL, TheServer().Url(i).c_str());
            curl_easy_setopt(easy[i], CURLOPT_WRITEFUNCTION, &Keep);
            curl_easy_setopt(easy[i], CURLOPT_WRITEDATA, &got[i]);
            curl_easy_setopt(easy[i], CURLOPT_NOSIGNAL, 1L);
            curl_multi_add_handle(multi, easy[i]);
        }
        int running = 1;
        while (running) {
            curl_multi_perform(multi, &running);
            if (running) curl_multi_poll(multi, nullptr, 0, 1, nullptr);
        }
        int left = 0;
        while (curl_multi_info_read(multi, &left)) {
        }
        for (int i = 0; i < kRequests; ++i) {
            curl_multi_remove_handle(multi, easy[i]);
            if (got[i].size() != kBody) state.SkipWithError("short body");
            if (!reuse) {
                curl_easy_cleanup(easy[i]);
                easy[i] = nullptr;
            }
        }
    };
    round();  // warm-up: the connections are made once and reused, as in the loop
    long faults = ThreadFaults();
    for (auto _ : state) round();
    faultsPerRound[reuse ? "reused" : "floor"] = double(ThreadFaults() - faults) / double(state.iterations());
    for (auto& e : easy)
        if (e) curl_easy_cleanup(e);
    curl_multi_cleanup(multi);
}

void BM_Floor_CurlMulti(benchmark::State& state) { CurlMultiRounds(state, false); }
void BM_Floor_CurlMultiReusedHandles(benchmark::State& state) { CurlMultiRounds(state, true); }

void BM_WebTextRequests_FrameLoop(benchmark::State& state) {
    engine::Engine eng(engine::AppInfo{}, std::make_shared<engine::MonotonicClock>());
    int done = 0, failed = 0;
    std::vector<engine::Handle<engine::GameObject>> objects;
    auto finish = [&](startup::WebTextRequest* r) {
        ++done;
        if (r->text.size() != kBody) ++failed;
        objects.emplace_back(r->gameObject());
    };
    auto fail = [&](startup::WebTextRequest* r) {
        ++done;
        ++failed;
        objects.emplace_back(r->gameObject());
    };
    double longest = 0;
    bool measuring = false;
    int rounds = 0;
    auto round = [&] {
        done = 0;
        // All fifty start inside one frame, from a per-frame action that then removes itself. A
        // key of its own per round: a removal queued in the last frame would take a reused key.
        std::string key = "start" + std::to_string(++rounds);
        startup::MonoBehaviourDelegate::SetUpdate(key, [&, key] {
            for (int i = 0; i < kRequests; ++i)
                startup::WebTextRequest::Request(TheServer().Url(i), finish, fail, 1);
            startup::MonoBehaviourDelegate::RemoveUpdate(key);
        });
        while (done < kRequests) {
            auto t = Clock::now();
            double c = ThreadCpuMs();
            int before = done;
            eng.Step();
            double ms = std::chrono::duration<double, std::milli>(Clock::now() - t).count();
            double cpu = ThreadCpuMs() - c;
            if (measuring) {
                longest = std::max(longest, ms);
                longestCpu = std::max(longestCpu, cpu);
                if (done - before > busiest) busiest = done - before;
                roundLongest = std::max(roundLongest, cpu);
            }
            // Unpaced: between frames the loop waits on the transfers' sockets until something
            // finishes (or 1 ms passes), where a paced host would wait until its next frame.
            while (done < kRequests && engine::WebRequest::Wait(1) == engine::WebRequest::WaitResult::Waited) {
            }
        }
    };
    // Outside the measurement: the request objects go at once (not 2 s later), and the frame that
    // frees them runs here.
    auto clear = [&] {
        for (auto& h : objects)
            if (auto* go = h.Get()) engine::Object::DestroyImmediate(go);
        objects.clear();
        eng.Step();
    };
    round();  // warm-up: the connections are made once and reused
    clear();
    failed = 0;
    measuring = true;
    long faults = ThreadFaults();
    for (auto _ : state) {
        roundLongest = 0;
        round();
        state.PauseTiming();
        roundLongestCpu.push_back(roundLongest);
        clear();
        state.ResumeTiming();
    }
    faultsPerRound["loop"] = double(ThreadFaults() - faults) / double(state.iterations());
    if (failed) state.SkipWithError("a request failed");
    longestFrame = std::max(longestFrame, longest);
    state.counters["longest_frame_ms"] = longest;
}

// Repeated, and compared by medians: the machine is shared and its load moves.
BENCHMARK(BM_Floor_CurlMulti)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_Floor_CurlMultiReusedHandles)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_WebTextRequests_FrameLoop)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);

class Collect : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (auto& r : runs) {
            if (r.aggregate_name != "median") continue;
            const std::string& name = r.run_name.function_name;
            if (name == "BM_Floor_CurlMulti") floorTime = r.GetAdjustedRealTime();
            if (name == "BM_Floor_CurlMultiReusedHandles") reusedFloor = r.GetAdjustedRealTime();
            if (name == "BM_WebTextRequests_FrameLoop") ours = r.GetAdjustedRealTime();
        }
    }
};

}  // namespace

int main(int argc, char** argv) {
    engine::Debug::SetEcho(getenv("VQ_BENCH_LOG") != nullptr);
    benchmark::Initialize(&argc, argv);
    TheServer();
    Collect reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    if (floorTime > 0 && ours > 0) {
        std::printf("\n50 x 64 KiB GETs (medians of 5): frame loop %.2f ms, curl multi alone %.2f ms: %.2fx the floor"
                    " (target 1.5x)\n",
                    ours, floorTime, ours / floorTime);
        if (reusedFloor > 0)
            std::printf("  (curl multi keeping its fifty easy handles from round to round: %.2f ms, %.2fx)\n", reusedFloor,
                        ours / reusedFloor);
        std::printf("main thread's minor page faults per round (last repetition): frame loop %.0f, curl multi alone"
                    " %.0f\n",
                    faultsPerRound["loop"], faultsPerRound["floor"]);
        std::sort(roundLongestCpu.begin(), roundLongestCpu.end());
        double median = roundLongestCpu.empty() ? 0 : roundLongestCpu[roundLongestCpu.size() / 2];
        std::printf("longest frame while they ran: %.3f ms wall clock, %.3f ms of the main thread's CPU; median over"
                    " rounds of the longest frame %.3f ms CPU (target 2 ms); at most %d requests completed in one frame\n",
                    longestFrame, longestCpu, median, busiest);
    }
    benchmark::Shutdown();
    return 0;
}
