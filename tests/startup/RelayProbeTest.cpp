// The relay-route tables, report routing and the latency probe against loopback route servers
// (each route its own 127.0.0.x address, all on one port), timed on the manual clock.
#include "StartupFixture.h"
#include "engine/PlayerPrefs.h"
#include "startup/NATUtil.h"
#include "support/WebServer.h"

namespace startuptest {
namespace {

using startup::NATUtil;

class RelayProbeTest : public StartupTest {
protected:
    // One call of the receiver, kept in order of arrival, which need not be the order of the
    // routes.
    struct Report {
        int index;
        float delay;
    };
    // Delays are stored only while a receiver is set, so a test that expects stored values has to
    // call this or pass its own receiver.
    void Listen() {
        NATUtil::refreshCallback = [this](int i, float d) { reports.push_back({i, d}); };
    }
    // One server per address, all on one free port.
    void Serve(const std::vector<std::string>& addresses) {
        // The first server picks a free port, but another program may hold that port on one of the
        // other addresses. The whole set is then started again with a new port, up to 20 times.
        for (int attempt = 0; attempt < 20; ++attempt) {
            servers.clear();
            servers.push_back(std::make_unique<testsupport::WebServer>(addresses[0]));
            int port = servers[0]->port();
            bool ok = servers[0]->ok();
            for (size_t i = 1; ok && i < addresses.size(); ++i) {
                servers.push_back(std::make_unique<testsupport::WebServer>(addresses[i], port));
                ok = servers.back()->ok();
            }
            if (ok) {
                // Route URLs differ only in their host and share this port, so the servers must
                // share it too.
                NATUtil::probePort = port;
                return;
            }
        }
        FAIL() << "no port free on every route address";
    }
    testsupport::WebServer& At(size_t i) { return *servers[i]; }
    // Returns null until the route has reported, so it also serves as the condition to wait on.
    const Report* ReportOf(int index) const {
        for (auto& r : reports)
            if (r.index == index) return &r;
        return nullptr;
    }

    std::vector<Report> reports;
    std::vector<std::unique_ptr<testsupport::WebServer>> servers;
};

TEST_F(RelayProbeTest, TheTablesPairUp) {
    EXPECT_EQ(NATUtil::urlList.size(), 16u);
    EXPECT_EQ(NATUtil::ipList.size(), 16u);
    ASSERT_EQ(NATUtil::specUrlList.size(), 9u);
    ASSERT_EQ(NATUtil::specIPList.size(), 9u);
    EXPECT_EQ(NATUtil::specUrlName,
              (std::vector<std::string>{"base_node_smart", "base_node_us_west", "base_node_china", "base_node_russia",
                                        "base_node_us_east", "base_node_korea", "base_node_london", "base_node_dubai",
                                        "base_node_singapore"}));
    EXPECT_EQ(NATUtil::specIPList[2], NATUtil::specUrlList[2]) << "the china route has no fixed address";
    EXPECT_EQ(NATUtil::specUrlList[7], NATUtil::specUrlList[3]) << "dubai and russia are one relay";
    EXPECT_EQ(NATUtil::specIPList[7], NATUtil::specIPList[3]);
    EXPECT_TRUE(NATUtil::useNAT);
    EXPECT_FALSE(NATUtil::_useIP);
    NATUtil::UseIP();
    EXPECT_TRUE(NATUtil::_useIP);
    // Serve is not called in this test, so the URL shows the default port.
    EXPECT_EQ(NATUtil::ProbeUrl("relay.example"), "http://relay.example:12999/test");
}

TEST_F(RelayProbeTest, NothingStoredReadsAsOneHundred) {
    // The same 100 stands for a failed probe, so a route never measured and one that failed read
    // alike.
    for (int i = 0; i < 9; ++i) EXPECT_FLOAT_EQ(NATUtil::GetDelaySpec(i), 100) << i;
    // The index is checked at both ends; a bad one throws instead of reading past the table.
    EXPECT_THROW(NATUtil::GetDelaySpec(9), std::out_of_range);
    EXPECT_THROW(NATUtil::GetDelaySpec(-1), std::out_of_range);
}

TEST_F(RelayProbeTest, AReportGoesToTheFirstRouteItsUrlNames) {
    auto& hosts = NATUtil::specUrlList;
    auto& ips = NATUtil::specIPList;
    struct Case {
        std::string url;
        int index;  // -1: no route
    } cases[] = {
        {NATUtil::ProbeUrl(hosts[0]), 0},
        {NATUtil::ProbeUrl(ips[1]), 1},
        {NATUtil::ProbeUrl(hosts[2]), 2},
        {NATUtil::ProbeUrl(hosts[7]), 3},  // the dubai row names the russia relay
        {NATUtil::ProbeUrl(ips[7]), 3},
        {NATUtil::ProbeUrl(hosts[8]), 8},
        {"http://unknown.example:12999/test", -1},
    };
    NATUtil::SetDelaySpec(NATUtil::ProbeUrl(hosts[0]), 0.5f);
    EXPECT_FLOAT_EQ(NATUtil::GetDelaySpec(0), 100) << "without a receiver nothing is stored";
    Listen();
    // The delay grows by 0.1 with each routed row, so a value left over from an earlier row cannot
    // satisfy a later check.
    float delay = 0.1f;
    for (auto& c : cases) {
        reports.clear();
        NATUtil::SetDelaySpec(c.url, delay);
        if (c.index < 0) {
            EXPECT_TRUE(reports.empty()) << c.url;
            continue;
        }
        ASSERT_EQ(reports.size(), 1u) << c.url;
        EXPECT_EQ(reports[0].index, c.index) << c.url;
        EXPECT_FLOAT_EQ(reports[0].delay, delay);
        // The key is built from the host name even when the URL held the fixed address, so both
        // ways of probing a route share one stored delay.
        EXPECT_FLOAT_EQ(engine::PlayerPrefs::GetFloat("natspec:" + hosts[size_t(c.index)]), delay);
        EXPECT_FLOAT_EQ(NATUtil::GetDelaySpec(c.index), delay);
        delay += 0.1f;
    }
    // Rows four and five both went to route 3, leaving 0.5 there. Route 7 has the same host name
    // and therefore reads the same entry.
    EXPECT_FLOAT_EQ(NATUtil::GetDelaySpec(7), NATUtil::GetDelaySpec(3)) << "one stored delay for one relay";
}

TEST_F(RelayProbeTest, AProbePassAveragesTwoRequestsAndRatesFailuresOneHundred) {
    // Route 0 answers after 0.2 s and then after 0.3 s more; route 1 answers with an error;
    // route 2 never answers.
    Serve({"127.0.0.2", "127.0.0.3", "127.0.0.4"});
    NATUtil::specUrlList = {"127.0.0.2", "127.0.0.3", "127.0.0.4"};
    // No server was started on these addresses, so a probe that wrongly went by address would not
    // be answered.
    NATUtil::specIPList = {"127.0.1.2", "127.0.1.3", "127.0.1.4"};
    At(0).Held("/test", "ok");
    At(1).Status("/test", 500);
    // This answer is held and never granted, which leaves only the timeout to end the request.
    At(2).Held("/test", "never");
    Frame(10);  // the pass does not start at the clock's origin
    double t0 = clock->Now();
    NATUtil::RefreshSpec([this](int i, float d) { reports.push_back({i, d}); });

    ASSERT_TRUE(Pump([&] { return At(0).Waiting() == 1 && ReportOf(1); }));
    EXPECT_FLOAT_EQ(ReportOf(1)->delay, 100) << "an error answer";
    // Moves the clock by 0.2 s while the first request is still open, which makes that its
    // measured time.
    Frame(0.2);
    At(0).Grant();
    // The second request must have arrived before the clock moves again, or the 0.3 s would not
    // fall within it.
    ASSERT_TRUE(Pump([&] { return At(0).Hits("/test") == 2 && At(0).Waiting() == 1; })) << "the second request";
    EXPECT_EQ(ReportOf(0), nullptr);
    Frame(0.3);
    At(0).Grant();
    ASSERT_TRUE(Pump([&] { return ReportOf(0) != nullptr; }));
    EXPECT_FLOAT_EQ(ReportOf(0)->delay, 0.25f) << "(0.2 + 0.3) / 2";
    EXPECT_FLOAT_EQ(NATUtil::GetDelaySpec(0), 0.25f);

    while (!ReportOf(2) && clock->Now() < t0 + 10) Frame(0.25);
    // The loop above gives up 10 s after t0, so a missing report fails here instead of hanging the
    // test.
    ASSERT_NE(ReportOf(2), nullptr);
    EXPECT_FLOAT_EQ(ReportOf(2)->delay, 100);
    // Half a second had passed before the loop, and 26 steps of 0.25 s add 6.5, so a step lands
    // right on 7.
    EXPECT_DOUBLE_EQ(clock->Now(), t0 + 7) << "two attempts of the first request: 3 s and 4 s";
    EXPECT_EQ(reports.size(), 3u);
    EXPECT_FLOAT_EQ(NATUtil::GetDelaySpec(1), 100);
    EXPECT_FLOAT_EQ(NATUtil::GetDelaySpec(2), 100);
    EXPECT_EQ(At(1).Hits("/test"), 1) << "no second request after a failure";
}

TEST_F(RelayProbeTest, ByAddressExceptTheRouteWithoutOne) {
    Serve({"127.0.0.6", "127.0.0.1"});
    // Nothing listens on the first host name here, only on its fixed address, so route 0 can
    // succeed only by address.
    NATUtil::specUrlList = {"127.0.0.5", "localhost"};
    // The second route has the same entry in both tables, which is how a route without a fixed
    // address is written.
    NATUtil::specIPList = {"127.0.0.6", "localhost"};
    At(0).Text("/test", "ok");
    At(1).Text("/test", "ok");
    NATUtil::UseIP();
    Listen();
    NATUtil::StartPingSpec();
    ASSERT_TRUE(Pump([&] { return reports.size() == 2; }));
    EXPECT_EQ(At(0).Hits("/test"), 2) << "route 0 by its address";
    EXPECT_EQ(At(1).Hits("/test"), 2);
    // The Host header shows which name was put in the URL, and it must still be the name after
    // UseIP.
    for (auto& seen : At(1).Requests()) EXPECT_EQ(seen.host, "localhost:" + std::to_string(At(1).port()));
    for (auto& r : reports) EXPECT_FLOAT_EQ(r.delay, 0) << "answered with the clock standing still";
}

TEST_F(RelayProbeTest, ReportsAfterTheReceiverIsClearedAreDropped) {
    Serve({"127.0.0.7"});
    NATUtil::specUrlList = {"127.0.0.7"};
    NATUtil::specIPList = {"127.0.1.7"};
    // A recognisable old value: a finished pass with the clock standing still would overwrite it
    // with 0.
    engine::PlayerPrefs::SetFloat("natspec:127.0.0.7", 0.7f);
    At(0).Held("/test", "ok");
    Listen();
    NATUtil::StartPingSpec();
    ASSERT_TRUE(Pump([&] { return At(0).Waiting() == 1; }));
    // Cleared while the first request is still open, so the pass itself goes on and only its
    // report has nowhere to go.
    NATUtil::refreshCallback = nullptr;  // the route dialog closed
    At(0).Release();
    ASSERT_TRUE(Pump([&] { return At(0).Hits("/test") == 2; }));
    // Gives the second answer time to be handled, so that a report still to come would have shown
    // up by now.
    Frames(5);
    EXPECT_TRUE(reports.empty());
    EXPECT_FLOAT_EQ(NATUtil::GetDelaySpec(0), 0.7f);
}

}  // namespace
}  // namespace startuptest
