// The POST client against a loopback HTTP server.
#include <gtest/gtest.h>
#include <httplib.h>

#include <nlohmann/json.hpp>

#include "NetTestSupport.h"
#include "engine/Clock.h"
#include "engine/Debug.h"
#include "engine/Engine.h"
#include "netengine/AsynHttpRequest.h"
#include "netengine/UnityThreadRunner.h"

using namespace netengine;

namespace {

// Runs `server` on a thread of its own until destroyed. It returns only once the server
// listens (a stop that came before would be lost and the join would wait for ever), or gives up
// after a bound and leaves `listening` false.
class Listening {
public:
    // The server must already be bound, because the thread goes straight into listen_after_bind.
    // The thread starts in the initializer list, so the wait in the body polls a server that is
    // coming up concurrently.
    explicit Listening(httplib::Server& server) : server_(server), thread_([&server] { server.listen_after_bind(); }) {
        listening = nettest::Eventually([&] { return server_.is_running(); }, 5000);
    }
    ~Listening() {
        // A server that never came up is stopped once it does.
        nettest::Eventually([&] { return server_.is_running(); }, 5000);
        server_.stop();
        thread_.join();
    }
    bool listening = false;

private:
    // Held by reference, so the server must outlive this object. Declaring the server first
    // ensures that, since destruction runs in reverse order.
    httplib::Server& server_;
    std::thread thread_;
};

struct Reply {
    // Taken from the JSON result string: 0 when the server answered with content, negative for a
    // failed attempt.
    int code;
    std::string message;
    std::string contant;
};

// Two groups of threads meet here. Server threads fill `bodies` and `lengths` under `m`, while
// callbacks fill `replies` and `results` as the test thread steps the engine in Collect.
class HttpTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Debug::SetEcho(false);
        clock = std::make_shared<engine::ManualClock>();
        // The engine shares this clock, so the Advance in Collect is what moves engine time.
        eng = std::make_unique<engine::Engine>(engine::AppInfo{}, clock);
        UnityThreadRunner::InitilizeInstance();
        // Runs on a server thread. The request is recorded before the response is filled in, so a
        // test that has collected its reply can index `bodies` and `lengths`.
        server.Post("/ok", [this](const httplib::Request& req, httplib::Response& res) {
            {
                std::lock_guard l(m);
                bodies.push_back(req.body);
                lengths.push_back(req.get_header_value("Content-Length"));
            }
            res.set_content(std::string("got:") + req.body, "text/plain");
        });
        server.Post("/empty", [](const httplib::Request&, httplib::Response& res) { res.status = 204; });
        server.Post("/broken", [](const httplib::Request&, httplib::Response& res) {
            res.status = 500;
            res.set_content("server says no", "text/plain");
        });
        // Routes are registered before the server starts to listen, so no request can meet a
        // half-filled table. Binding here also makes the port known before any test needs it.
        port = server.bind_to_any_port("127.0.0.1");
        running = std::make_unique<Listening>(server);
        ASSERT_TRUE(running->listening);
    }
    void TearDown() override {
        // Joining the server thread first means no handler can touch the fixture while the rest is
        // taken down.
        running.reset();
        // The resolver is static state and would otherwise carry over into the next test.
        WebUtils::SetResolver({});
        eng.reset();
        engine::Debug::SetEcho(true);
    }

    // Steps frames until `n` callbacks have arrived (or a few seconds pass).
    bool Collect(size_t n, int timeoutMs = 5000) {
        // The deadline uses real time because the network does. Engine time moves separately, by
        // 1/30 s per pass.
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        // `n` is the total since `replies` was last cleared, not the number of new arrivals: after
        // Collect(1), waiting for one more takes Collect(2).
        while (replies.size() < n) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            clock->Advance(1.0 / 30);
            eng->Step();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    OnHttpResponse Recorder() {
        // The callback captures the fixture, so it must not run after the fixture is gone. Text
        // that is not JSON, or lacks either key, makes the parse or `at` throw.
        return OnHttpResponse([this](const std::string& result, const std::string& contant) {
            auto j = nlohmann::json::parse(result);
            replies.push_back({j.at("code").get<int>(), j.at("message").get<std::string>(), contant});
            // The raw text is kept so tests can compare the exact JSON. Clearing `replies` leaves
            // this list alone, so the indexes of the two then no longer match.
            results.push_back(result);
        });
    }

    void Resolve(std::vector<std::string> addresses) {
        // The list is captured by copy and returned for whatever host name is asked.
        WebUtils::SetResolver([addresses](const std::string&) { return addresses; });
    }

    std::shared_ptr<engine::ManualClock> clock;
    std::unique_ptr<engine::Engine> eng;
    httplib::Server server;
    std::unique_ptr<Listening> running;
    int port = 0;
    std::mutex m;
    std::vector<std::string> bodies, lengths;
    std::vector<Reply> replies;  // main thread only
    std::vector<std::string> results;
};

// A test may end at once; the fixture has its server listening before the body runs, so the
// stop in TearDown is never lost.
TEST_F(HttpTest, FixtureServerListensBeforeTheTestRuns) { EXPECT_TRUE(server.is_running()); }

// The five UTF-8 bytes of "caf\xC3\xA9" go out as four Latin-1 bytes, hence the length "4". The
// echoed \xE9 comes back to the callback as \xC3\xA9.
TEST_F(HttpTest, PostsLatin1BodyAndDeliversTheAnswerOnTheMainThread) {
    AsynHttpRequest req("127.0.0.1", port);
    req.request("ok", std::string("caf\xC3\xA9"), Recorder());
    ASSERT_TRUE(Collect(1));
    EXPECT_EQ(results[0], R"({"code":0,"message":""})");
    EXPECT_EQ(replies[0].contant, "got:caf\xC3\xA9");
    std::lock_guard l(m);
    EXPECT_EQ(bodies[0], "caf\xE9");
    EXPECT_EQ(lengths[0], "4");
}

TEST_F(HttpTest, PostWithoutBodySendsZeroLength) {
    AsynHttpRequest req("127.0.0.1", port);
    req.request("ok", std::nullopt, Recorder());
    ASSERT_TRUE(Collect(1));
    EXPECT_EQ(replies[0].code, 0);
    EXPECT_EQ(replies[0].contant, "got:");
    std::lock_guard l(m);
    // A missing header would read as an empty string, so this shows that the header was really
    // sent.
    EXPECT_EQ(lengths[0], "0");
}

TEST_F(HttpTest, RefusedAddressIsReportedThenTheNextOneAnswers) {
    // 127.0.0.2 has nothing listening on the port; the order of the two is random.
    Resolve({"127.0.0.2", "127.0.0.1"});
    bool sawRefusedFirst = false;
    // If both orders are equally likely, all 16 runs start with the answering address with a
    // chance of 2^-16, about 1 in 65,000.
    for (int run = 0; run < 16 && !sawRefusedFirst; ++run) {
        replies.clear();
        // The request object is a temporary that is gone before Collect runs, so the work has to
        // carry on without it.
        AsynHttpRequest("svc.test", port).request("ok", std::string("x"), Recorder());
        ASSERT_TRUE(Collect(1));
        if (replies[0].code == 0) {
            EXPECT_EQ(replies[0].contant, "got:x");
            for (int i = 0; i < 5; ++i) eng->Step();
            continue;
        }
        sawRefusedFirst = true;
        EXPECT_EQ(replies[0].code, -1);
        EXPECT_FALSE(replies[0].message.empty());
        EXPECT_EQ(replies[0].contant, "{}");
        // The failure was the first callback; the same request then goes on to the other address
        // and adds a second.
        ASSERT_TRUE(Collect(2));
        EXPECT_EQ(replies[1].code, 0);
        EXPECT_EQ(replies[1].contant, "got:x");
    }
    EXPECT_TRUE(sawRefusedFirst);
}

// Each request takes the host's addresses in its own random order: over many requests to two
// answering addresses, each is asked first some of the time.
TEST_F(HttpTest, AddressesAreShuffledPerRequest) {
    httplib::Server second;
    second.Post("/ok", [](const httplib::Request&, httplib::Response& res) { res.set_content("second", "text/plain"); });
    // A request uses one port for all its addresses, so the second server needs the same port
    // number on another loopback address.
    ASSERT_TRUE(second.bind_to_port("127.0.0.2", port));
    Listening running2(second);
    ASSERT_TRUE(running2.listening);
    Resolve({"127.0.0.1", "127.0.0.2"});
    constexpr size_t n = 40;  // both orders fail to show up with a chance of 2^-39
    // One at a time: the servers' own threads are not what is under test.
    for (size_t i = 0; i < n; ++i) {
        AsynHttpRequest("svc.test", port).request("ok", std::string("x"), Recorder());
        ASSERT_TRUE(Collect(i + 1));
    }
    size_t first = 0, other = 0;
    for (auto& r : replies) {
        EXPECT_EQ(r.code, 0);
        first += r.contant == "got:x";
        other += r.contant == "second";
    }
    // Each comparison adds 0 or 1, so a sum of `n` means every reply came from one of the two
    // servers.
    EXPECT_EQ(first + other, n);
    EXPECT_GT(first, 0u);
    EXPECT_GT(other, 0u);
}

TEST_F(HttpTest, NoContentMovesOnAndServerErrorDeliversItsBody) {
    // Listing one address twice gives two attempts at the same server. A 204 uses up both and
    // reports each, while a 500 ends the request after the first.
    Resolve({"127.0.0.1", "127.0.0.1"});
    AsynHttpRequest req("svc.test", port);
    req.request("empty", std::string("x"), Recorder());
    ASSERT_TRUE(Collect(2));
    for (auto& r : replies) {
        EXPECT_EQ(r.code, -3);
        EXPECT_EQ(r.message, "HttpStatusCode:NoContent");
        EXPECT_EQ(r.contant, "{}");
    }
    // Without this, the two earlier replies would satisfy Collect(1) at once.
    replies.clear();
    req.request("broken", std::string("x"), Recorder());
    ASSERT_TRUE(Collect(1));
    EXPECT_EQ(replies[0].code, -1);
    EXPECT_EQ(replies[0].message, "The remote server returned an error: (500) Internal Server Error.");
    EXPECT_EQ(replies[0].contant, "server says no");
    for (int i = 0; i < 20; ++i) eng->Step();
    EXPECT_EQ(replies.size(), 1u) << "no further address after an error status";
}

TEST_F(HttpTest, OneCallbackPerFailedAddress) {
    int refused = nettest::RefusedPort();
    Resolve({"127.0.0.2", "127.0.0.3", "127.0.0.4"});
    AsynHttpRequest("svc.test", refused).request("ok", std::string("x"), Recorder());
    ASSERT_TRUE(Collect(3));
    // Extra frames give a surplus callback, such as a closing summary, the chance to show up
    // before the count is checked.
    for (int i = 0; i < 20; ++i) eng->Step();
    EXPECT_EQ(replies.size(), 3u);
    for (auto& r : replies) {
        EXPECT_EQ(r.code, -1);
        EXPECT_EQ(r.contant, "{}");
    }
}

TEST_F(HttpTest, UnresolvableHostGivesOneCallback) {
    // This installs a resolver that returns an empty list, unlike the SetResolver({}) in TearDown,
    // which is handed no resolver function.
    Resolve({});
    // Created before the request so that the error logged on the way is captured.
    engine::LogCapture cap;
    AsynHttpRequest("nowhere.test", port).request("ok", std::string("x"), Recorder());
    ASSERT_TRUE(Collect(1));
    for (int i = 0; i < 10; ++i) eng->Step();
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(results[0], R"({"code":-1,"message":"failed to get DNS:nowhere.test"})");
    EXPECT_EQ(replies[0].contant, "{}");
    EXPECT_TRUE(cap.Contains(engine::LogLevel::Error, "failed to get DNS:nowhere.test"));
}

TEST(WebUtilsTest, UrlsBracketIPv6AndCycleThroughTheAddresses) {
    WebUtils w("host", 8030);
    // With no addresses there is no URL to give.
    EXPECT_FALSE(w.getURL().has_value());
    w.ipAddresses = {"::1", "10.0.0.1"};
    // Each call moves on to the next address, so the order of these two checks matters.
    EXPECT_EQ(w.getURL().value(), "http://[::1]:8030");
    EXPECT_EQ(w.getURL().value(), "http://10.0.0.1:8030");
    EXPECT_EQ(WebUtils::StatusName(204), "NoContent");
    EXPECT_EQ(WebUtils::StatusName(299), "299");
    Bytes b(4);
    WebUtils::toByteArray(b, 0, int32_t{0x01020304}, 4);
    // The low byte comes first: 0x01020304 is stored as 4, 3, 2, 1, and toInt reads it back in the
    // same order.
    EXPECT_EQ(b, (Bytes{4, 3, 2, 1}));
    EXPECT_EQ(WebUtils::toInt(b, 0), 0x01020304);
}

TEST_F(HttpTest, IPv6LiteralHostIsReached) {
    httplib::Server v6;
    v6.Post("/ok", [](const httplib::Request&, httplib::Response& res) { res.set_content("six", "text/plain"); });
    int p6 = v6.bind_to_any_port("::1");
    // Skipping before Listening is built avoids waiting out its timeouts on a server that could
    // not bind.
    if (p6 <= 0) GTEST_SKIP() << "no IPv6 loopback here";
    Listening running6(v6);
    ASSERT_TRUE(running6.listening);

    AsynHttpRequest("::1", p6).request("ok", std::string("x"), Recorder());
    ASSERT_TRUE(Collect(1));
    EXPECT_EQ(replies[0].code, 0);
    EXPECT_EQ(replies[0].contant, "six");
}

}  // namespace
