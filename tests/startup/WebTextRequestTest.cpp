// Web text requests against a loopback server, with the time-outs on the manual clock.
#include <atomic>
#include <condition_variable>
#include <mutex>

#include "StartupFixture.h"
#include "engine/GameObject.h"
#include "engine/Time.h"
#include "support/WebServer.h"

namespace startuptest {
namespace {

using startup::WebTextRequest;

// Fixture for requests whose answers arrive in real time while their time-outs run on the manual
// clock. Pump waits for the network, Frame, Frames and AdvanceTo move the clock. The exact clock
// times expected below hold only because Pump leaves the clock where it is.
class WebTextRequestTest : public StartupTest {
protected:
    // What the callbacks of one request left behind. `last` is a raw pointer to the request
    // object, so it may be read only until that object is removed, 2 s after the callback. `at`
    // stays -1 while nothing has reported.
    struct Outcome {
        int successes = 0, failures = 0;
        WebTextRequest* last = nullptr;
        std::string text, error;
        double at = -1;  // clock time of the callback
    };
    // The callback keeps a reference to `o`, so the Outcome must stay at its address for as long
    // as frames can still run the callback.
    WebTextRequest::Callback Success(Outcome& o) {
        return [this, &o](WebTextRequest* r) {
            ++o.successes;
            o.last = r;
            o.text = r->text;
            o.at = clock->Now();
        };
    }
    WebTextRequest::Callback Failure(Outcome& o) {
        return [this, &o](WebTextRequest* r) {
            ++o.failures;
            o.last = r;
            o.error = r->error;
            o.at = clock->Now();
        };
    }
    // True for either result, so that a wait also ends on the unexpected one and the checks after
    // it can show which came.
    static bool Reported(const Outcome& o) { return o.successes + o.failures > 0; }
    // The live request object of a url.
    WebTextRequest* Live(const std::string& url) {
        // The lookup goes by object name, which includes the whole url with its query. Tests that
        // run several requests on one route vary the query to keep the names apart.
        auto* go = Named("WebTextRequest:" + url);
        return go ? go->GetComponent<WebTextRequest>() : nullptr;
    }
    // Moves the clock in steps of `step` until `t`, pumping each step until the server has
    // seen `hits` requests on `path` when given.
    void AdvanceTo(double t, double step = 0.25) {
        while (clock->Now() + 1e-9 < t) Frame(std::min(step, t - clock->Now()));
    }

    // A member of the derived fixture, so it is stopped, and its held handlers let go, before the
    // base fixture is torn down.
    testsupport::WebServer server;
};

TEST_F(WebTextRequestTest, GetSucceedsAndTheObjectGoesTwoSecondsLater) {
    server.Text("/hello", "hi, there");
    Outcome o;
    std::string url = server.Url("/hello");
    EXPECT_NE(WebTextRequest::Request(url, Success(o), Failure(o), 1), nullptr);
    WebTextRequest* r = Live(url);
    ASSERT_NE(r, nullptr) << "named after its url";
    // The handle turns false once the object is destroyed, while `r` would dangle. That is why
    // `object` is asserted before `r` is read again below.
    engine::Handle<engine::GameObject> object(r->gameObject());
    ASSERT_TRUE(Pump([&] { return Reported(o); }));
    EXPECT_EQ(o.successes, 1);
    EXPECT_EQ(o.text, "hi, there");
    EXPECT_EQ(o.last, r) << "the callback receives the request object";
    EXPECT_EQ(r->error, "");
    EXPECT_EQ(r->transfer(), nullptr) << "the transfer is released";
    // 19 frames of 0.1 s end 1.9 s after the callback, just inside the 2 s. The two further frames
    // below reach 2.1 s.
    Frames(19, 0.1);  // game time moves at most a third of a second a frame
    ASSERT_TRUE(object) << "Lua may still read the results for 2 s";
    EXPECT_EQ(r->text, "hi, there");
    Frames(2, 0.1);
    EXPECT_FALSE(object);
    EXPECT_EQ(o.successes, 1);
}

TEST_F(WebTextRequestTest, TheObjectGoesOnRealTimeWhileTheGameTimeStandsStill) {
    // With a time scale of 0 a removal timed on game time would never come due, so the object can
    // only go by real time.
    engine::Time::SetTimeScale(0);
    server.Text("/hello", "hi");
    Outcome o;
    std::string url = server.Url("/hello");
    WebTextRequest::Request(url, Success(o), Failure(o), 1);
    engine::Handle<engine::GameObject> object(Live(url)->gameObject());
    ASSERT_TRUE(Pump([&] { return Reported(o); }));
    object->SetActive(false);  // its routines stop; its removal does not
    Frames(19, 0.1);
    ASSERT_TRUE(object);
    Frames(2, 0.1);
    EXPECT_FALSE(object) << "2 s of real time";
}

TEST_F(WebTextRequestTest, BodiesAndContentTypes) {
    server.Echo("/echo");
    struct Case {
        std::string data, contentType, method, sentType;
    } cases[] = {
        {"", "", "GET", ""},  // empty data is a GET
        {"a=1&b=two words", "", "POST", "application/x-www-form-urlencoded"},
        {"{\"k\":\"v\"}", "application/json", "POST", "application/json"},
        {"\xc3\xa9t\xc3\xa9", "text/plain; charset=utf-8", "POST", "text/plain; charset=utf-8"},
    };
    // Sized once before any request starts: the callbacks hold references to the elements, which a
    // growing vector would move.
    std::vector<Outcome> outcomes(std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        auto& c = cases[i];
        // The query gives each request its own object name. Routing ignores it, so all four reach
        // the /echo handler.
        std::string url = server.Url("/echo?case=" + std::to_string(i));
        if (c.contentType.empty())
            WebTextRequest::RequestWithData(url, c.data, Success(outcomes[i]), Failure(outcomes[i]), 1);
        else
            WebTextRequest::RequestWithContentType(url, c.data, c.contentType, Success(outcomes[i]),
                                                   Failure(outcomes[i]), 1);
    }
    // The server fills a recorded body in only after routing, so its list is read once every
    // answer has come back.
    ASSERT_TRUE(Pump([&] {
        for (auto& o : outcomes)
            if (!Reported(o)) return false;
        return true;
    }));
    auto seen = server.Requests();
    ASSERT_EQ(seen.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        auto& c = cases[i];
        EXPECT_EQ(outcomes[i].text, c.data) << i;
        // The requests run side by side and may arrive in any order, so each is looked up by body
        // and method instead of by index. The four bodies differ, so no two cases can match the
        // same record.
        auto it = std::find_if(seen.begin(), seen.end(), [&](auto& s) { return s.body == c.data && s.method == c.method; });
        ASSERT_NE(it, seen.end()) << i << ": " << c.method << " of [" << c.data << "]";
        EXPECT_EQ(it->contentType, c.sentType) << i;
        EXPECT_EQ(it->transferEncoding, "") << "sent with a fixed length";
        if (c.method == "POST") {
            // The length counts bytes, not characters: the last case is 3 characters but 5 bytes
            // in UTF-8.
            EXPECT_EQ(it->contentLength, std::to_string(c.data.size())) << i;
        }
    }
}

TEST_F(WebTextRequestTest, TimeOutsRetryWithAGrowingTimeOutThenFail) {
    server.Held("/never", "late");
    std::string url = server.Url("/never");
    Outcome o;
    WebTextRequest::Request(url, Success(o), Failure(o), 3);
    WebTextRequest* r = Live(url);
    ASSERT_NE(r, nullptr);
    std::vector<std::pair<float, float>> attempts;  // (start, time-out) of each attempt seen
    // Adds an entry only when the start time has changed, so calling it after each frame yields
    // one pair per attempt.
    auto note = [&] {
        if (attempts.empty() || attempts.back().first != r->requestStartTime)
            attempts.emplace_back(r->requestStartTime, r->timeoutCurrent);
    };
    note();
    // The bound of 20 s of clock time ends the loop if no failure is ever reported.
    while (!Reported(o) && clock->Now() < 20) {
        // A held handler keeps waiting after its client has given up, so the count grows by one
        // per attempt: 1, 2, 3. Without this wait the clock could run through a time-out before
        // the request reached the server, and the hit count below would fall short.
        ASSERT_TRUE(Pump([&] { return server.Waiting() >= int(attempts.size()); }))
            << "attempt " << attempts.size() << " reached the server";
        Frame(0.25);
        note();
    }
    EXPECT_EQ(o.failures, 1);
    EXPECT_EQ(o.error, "Timeout Response");
    // Steps of 0.25 add up without rounding, so the time can be compared exactly. The attempts
    // start at 0, 3 and 7, and the last ends at 7 + 5 = 12.
    EXPECT_DOUBLE_EQ(o.at, 12.0) << "3 s + 4 s + 5 s";
    ASSERT_EQ(attempts.size(), 3u);
    EXPECT_EQ(attempts[0], std::make_pair(0.0f, 3.0f));
    EXPECT_EQ(attempts[1], std::make_pair(3.0f, 4.0f));
    EXPECT_EQ(attempts[2], std::make_pair(7.0f, 5.0f));
    EXPECT_EQ(r->remainTimes, 0);
    EXPECT_EQ(server.Hits("/never"), 3);
    EXPECT_EQ(engine::WebRequest::InFlight(), 0u) << "every attempt's transfer is gone";
    // The three held handlers now send their answers, which must not reach a callback since their
    // transfers are gone.
    server.Release();
    Frames(3);
    EXPECT_EQ(o.failures + o.successes, 1) << "a dropped attempt never reports";
}

TEST_F(WebTextRequestTest, ShortenedStaticsAndOneAttemptWithoutRetry) {
    WebTextRequest::timeout = 0.5f;
    WebTextRequest::timeoutAdd = 0.25f;
    server.Held("/never", "late");
    Outcome one, two;
    WebTextRequest::Request(server.Url("/never"), Success(one), Failure(one), 1);
    // The query gives this request an object of its own while it still meets the held route.
    WebTextRequest::Request(server.Url("/never?2"), Success(two), Failure(two), 2);
    AdvanceTo(0.25);
    EXPECT_FALSE(Reported(one));
    // A time-out takes effect on the frame that reaches it, so the single attempt fails at exactly
    // 0.5, while the other request starts its second attempt.
    AdvanceTo(0.5);
    EXPECT_EQ(one.error, "Timeout Response");
    EXPECT_DOUBLE_EQ(one.at, 0.5);
    EXPECT_FALSE(Reported(two));
    AdvanceTo(1.25);
    EXPECT_EQ(two.error, "Timeout Response");
    EXPECT_DOUBLE_EQ(two.at, 1.25) << "0.5 s, then 0.75 s";
}

TEST_F(WebTextRequestTest, AnswersWithErrorsFailAtOnceWithoutRetry) {
    server.Status("/missing", 404);
    server.Status("/broken", 500);
    server.Text("/plain", "not tls");
    // Only the scheme changes, so the TLS handshake meets a server that speaks plain HTTP and
    // fails.
    std::string https = server.Url("/plain").replace(0, 4, "https");
    // The update flow routes on the transport's marks, so those are real failures.
    struct Case {
        // `exact` is compared whole unless it is empty. Each of the `marks` has to occur somewhere
        // in the error, which leaves the rest of the transport's wording open.
        std::string url, exact;
        std::vector<std::string> marks;
    } cases[] = {
        {server.Url("/missing"), "404 Not Found", {}},
        {server.Url("/broken"), "500 Internal Server Error", {}},
        {"http://vq-no-such-host.invalid/info", "", {"host", "resolve"}},
        {https, "", {"SSL"}},
    };
    std::vector<Outcome> outcomes(std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i)
        WebTextRequest::Request(cases[i].url, Success(outcomes[i]), Failure(outcomes[i]), 3);
    ASSERT_TRUE(Pump([&] {
        for (auto& o : outcomes)
            if (!Reported(o)) return false;
        return true;
    }));
    for (size_t i = 0; i < std::size(cases); ++i) {
        auto& o = outcomes[i];
        EXPECT_EQ(o.failures, 1) << cases[i].url;
        if (!cases[i].exact.empty()) {
            EXPECT_EQ(o.error, cases[i].exact);
        }
        for (auto& mark : cases[i].marks) EXPECT_NE(o.error.find(mark), std::string::npos) << o.error;
        // The first attempt takes one from the count as it starts, 3 to 2. A retry would have left
        // fewer.
        EXPECT_EQ(o.last->remainTimes, 2) << "no retry after an answer: " << cases[i].url;
    }
    EXPECT_EQ(server.Hits("/missing"), 1);
    EXPECT_EQ(server.Hits("/broken"), 1);
}

// Response buffers are reused: the timed-out attempt's part-filled one goes back to the loader,
// the retry's body is its own, and the removed object hands its text's buffer back too.
TEST_F(WebTextRequestTest, ARetryAfterATimeOutGetsACleanBody) {
    WebTextRequest::timeout = 0.5f;
    // Shared with the server's handlers, which outlive this body until the fixture stops the server.
    struct Slow {
        // The part is 20480 bytes of 'z' out of a claimed 65536. Left-over bytes in the retry's
        // body would break the pattern or the length.
        std::string full = std::string(64 << 10, ' '), part = std::string(20 << 10, 'z');
        std::mutex m;
        std::condition_variable cv;
        bool released = false;
        std::atomic<int> hits{0};
        void Release() {
            std::lock_guard lock(m);
            released = true;
            cv.notify_all();
        }
    };
    auto slow = std::make_shared<Slow>();
    // The letters repeat every 26 bytes, so bytes that are shifted or mixed in show up as a
    // difference.
    for (size_t i = 0; i < slow->full.size(); ++i) slow->full[i] = char('a' + i % 26);
    // The first answer claims the whole length, sends a part and stalls.
    server.raw().Get("/slow", [slow](const httplib::Request&, httplib::Response& rs) {
        // The first request sees 0 and goes on to stall. The retry sees 1 and gets the whole body.
        if (slow->hits++ > 0) return rs.set_content(slow->full, "text/plain");
        // The first call, at offset 0, writes the part. The next one blocks until the release and
        // then returns false, which ends the answer short of its claimed length.
        rs.set_content_provider(slow->full.size(), "text/plain", [slow](size_t offset, size_t, httplib::DataSink& sink) {
            if (offset == 0) return sink.write(slow->part.data(), slow->part.size());
            std::unique_lock lock(slow->m);
            slow->cv.wait(lock, [&] { return slow->released; });
            return false;
        });
    });
    // Releases the stalled handler on every way out of the test, including a failed ASSERT.
    // Otherwise the server's stop would wait for that handler for good.
    struct Release {
        std::shared_ptr<Slow> slow;
        ~Release() { slow->Release(); }
    } release{slow};
    const std::string& full = slow->full;

    std::string url = server.Url("/slow");
    Outcome o;
    WebTextRequest::Request(url, Success(o), Failure(o), 2);
    WebTextRequest* r = Live(url);
    // Waits until the whole part has arrived, so that the first attempt's buffer is known to hold
    // data when the time-out drops it.
    ASSERT_TRUE(Pump([&] { return r->transfer() && r->transfer()->text().size() == slow->part.size(); }));
    AdvanceTo(0.5);
    ASSERT_TRUE(Pump([&] { return Reported(o); }));
    EXPECT_EQ(slow->hits.load(), 2) << "retried after the time-out";
    EXPECT_EQ(o.successes, 1) << o.error;
    EXPECT_EQ(o.text.size(), full.size());
    // Compared inside EXPECT_TRUE so that a failure does not print both 64 KB strings.
    EXPECT_TRUE(o.text == full) << "nothing of the timed-out attempt";
    // Measured while the object still holds its text. Its removal must then raise the figure by at
    // least 65536 bytes.
    size_t spare = engine::WebRequest::SpareBytes();
    engine::Handle<engine::GameObject> object(r->gameObject());
    Frames(25, 0.1);
    ASSERT_FALSE(object);
    EXPECT_GE(engine::WebRequest::SpareBytes(), spare + full.size()) << "the text's buffer is kept";
}

TEST_F(WebTextRequestTest, AResumeGrantsOneMoreAttempt) {
    server.Held("/never", "late");
    std::string url = server.Url("/never");
    Outcome o;
    WebTextRequest::Request(url, Success(o), Failure(o), 1);
    eng->Pause(true);
    // The only attempt was taken from the count when the request started, 1 to 0.
    EXPECT_EQ(Live(url)->remainTimes, 0) << "a pause grants nothing";
    eng->Pause(false);
    EXPECT_EQ(Live(url)->remainTimes, 1);
    // The first time-out falls at exactly 3 s. With the granted attempt left, it starts a retry of
    // 4 s, which ends at 7.
    AdvanceTo(3);
    EXPECT_FALSE(Reported(o)) << "the granted retry follows the first time-out";
    AdvanceTo(7);
    EXPECT_EQ(o.error, "Timeout Response");
    EXPECT_DOUBLE_EQ(o.at, 7.0);
    // A reported request still takes the grant: it has nothing left to retry.
    eng->Pause(false);
    EXPECT_EQ(o.last->remainTimes, 1);
    Frames(3);
    EXPECT_EQ(o.failures, 1);
}

TEST_F(WebTextRequestTest, MissingCallbacksStillCleanUp) {
    server.Text("/hello", "hi");
    server.Status("/missing", 404);
    std::string ok = server.Url("/hello"), bad = server.Url("/missing");
    WebTextRequest::Request(ok, nullptr, nullptr, 1);
    WebTextRequest::Request(bad, nullptr, nullptr, 1);
    engine::Handle<engine::GameObject> a(Live(ok)->gameObject()), b(Live(bad)->gameObject());
    // There is no callback to wait for, so the released transfer marks the end of each request.
    ASSERT_TRUE(Pump([&] { return Live(ok)->transfer() == nullptr && Live(bad)->transfer() == nullptr; }));
    EXPECT_EQ(Live(ok)->text, "hi");
    EXPECT_EQ(Live(bad)->error, "404 Not Found");
    Frames(21, 0.1);
    EXPECT_FALSE(a);
    EXPECT_FALSE(b);
}

TEST_F(WebTextRequestTest, AThrowingCallbackIsLoggedAndTheObjectStillGoes) {
    server.Text("/hello", "hi");
    std::string url = server.Url("/hello");
    WebTextRequest::Request(url, [](WebTextRequest*) { throw std::runtime_error("handler broke"); }, nullptr, 1);
    engine::Handle<engine::GameObject> object(Live(url)->gameObject());
    // The exception must end up in the log and not leave the frame that ran the callback. The
    // removal 2 s later has to happen all the same.
    ASSERT_TRUE(Pump([&] { return log.Contains(engine::LogLevel::Error, "handler broke"); }));
    Frames(21, 0.1);
    EXPECT_FALSE(object);
}

}  // namespace
}  // namespace startuptest
