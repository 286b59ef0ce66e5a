// The engine's web loader against a loopback server: bodies both ways, status texts, and the
// transport's own error texts for real name-resolution and TLS failures.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/WebRequest.h"
#include "support/EngineFixture.h"
#include "support/WebServer.h"

namespace engine {
namespace {

class WebRequestTest : public testsupport::EngineTest {
protected:
    // Network time is real time: frames are stepped with a short pause, a bounded number of times.
    bool Run(const std::shared_ptr<WebRequest>& r) {
        for (int i = 0; i < 5000; ++i) {
            if (r->isDone()) return true;
            Frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return r->isDone();
    }
    testsupport::WebServer server;
};

TEST_F(WebRequestTest, GetAndPostCarryTheirBodies) {
    server.Text("/hello", "hello there");
    server.Echo("/echo");
    auto get = WebRequest::Get(server.Url("/hello"));
    get->Send();
    std::string big(200000, 'x');
    for (size_t i = 0; i < big.size(); ++i) big[i] = char('a' + i % 26);
    auto post = WebRequest::Post(server.Url("/echo"), big, "application/json");
    post->Send();
    ASSERT_TRUE(Run(get));
    ASSERT_TRUE(Run(post));
    EXPECT_EQ(get->error(), "");
    EXPECT_EQ(get->text(), "hello there");
    EXPECT_EQ(get->responseCode(), 200);
    EXPECT_EQ(post->error(), "");
    EXPECT_EQ(post->text(), big);
    auto seen = server.Requests();
    ASSERT_EQ(seen.size(), 2u);
    auto& p = seen[0].method == "POST" ? seen[0] : seen[1];
    EXPECT_EQ(p.contentType, "application/json");
    EXPECT_EQ(p.contentLength, std::to_string(big.size())) << "a fixed length";
    EXPECT_EQ(p.transferEncoding, "") << "never chunked";
}

TEST_F(WebRequestTest, StatusFromFourHundredIsAnErrorWithItsReason) {
    server.Status("/missing", 404);
    server.Status("/teapot", 418);
    server.Status("/moved", 204);
    auto missing = WebRequest::Get(server.Url("/missing"));
    auto teapot = WebRequest::Get(server.Url("/teapot"));
    auto empty = WebRequest::Get(server.Url("/moved"));
    for (auto& r : {missing, teapot, empty}) r->Send();
    for (auto& r : {missing, teapot, empty}) ASSERT_TRUE(Run(r));
    EXPECT_EQ(missing->error(), "404 Not Found");
    EXPECT_EQ(teapot->error(), "418 I'm a teapot") << "the server's own reason phrase";
    EXPECT_EQ(empty->error(), "");
    EXPECT_EQ(empty->responseCode(), 204);
}

TEST_F(WebRequestTest, TransportFailuresKeepTheirMarks) {
    auto unresolved = WebRequest::Get("http://no-such-host.invalid/x");
    // A TLS handshake against a plain-HTTP port fails inside the TLS layer.
    server.Text("/plain", "not tls");
    std::string https = server.Url("/plain").replace(0, 4, "https");
    auto tls = WebRequest::Get(https);
    unresolved->Send();
    tls->Send();
    ASSERT_TRUE(Run(unresolved));
    ASSERT_TRUE(Run(tls));
    EXPECT_NE(unresolved->error().find("resolve"), std::string::npos) << unresolved->error();
    EXPECT_NE(unresolved->error().find("host"), std::string::npos) << unresolved->error();
    EXPECT_NE(tls->error().find("SSL"), std::string::npos) << tls->error();
}

TEST_F(WebRequestTest, FileUrlsReadLocalFilesAndRefuseMissingOnes) {
    auto path = dir.Write("with space/a b.bin", std::string("\x89PNG\0raw", 8));
    auto file = WebRequest::Get(WebRequest::FileUrl(path.string()));
    auto missing = WebRequest::Get(WebRequest::FileUrl((dir.path() / "none.bin").string()));
    file->Send();
    missing->Send();
    ASSERT_TRUE(Run(file));
    ASSERT_TRUE(Run(missing));
    EXPECT_EQ(file->error(), "");
    EXPECT_EQ(file->text(), std::string("\x89PNG\0raw", 8));
    EXPECT_NE(missing->error(), "");
}

TEST_F(WebRequestTest, ADroppedTransferLeavesTheMultiHandle) {
    server.Held("/held", "late");
    auto r = WebRequest::Get(server.Url("/held"));
    r->Send();
    Frames(3);
    EXPECT_FALSE(r->isDone());
    EXPECT_EQ(WebRequest::InFlight(), 1u);
    r->Abort();
    EXPECT_EQ(WebRequest::InFlight(), 0u);
    server.Release();
    Frames(3);
    EXPECT_FALSE(r->isDone()) << "a dropped transfer never finishes";
    r.reset();
    EXPECT_EQ(WebRequest::InFlight(), 0u);
}

TEST_F(WebRequestTest, IdleWaitingMovesBytesButOnlyAFrameReportsThem) {
    using W = WebRequest::WaitResult;
    EXPECT_EQ(WebRequest::Wait(50), W::Idle) << "nothing in flight: no wait";
    server.Text("/hello", "hello");
    auto r = WebRequest::Get(server.Url("/hello"));
    r->Send();
    r->isDone();  // this frame's one drive sends the request
    Frame();
    W result = W::Waited;
    for (int i = 0; i < 2000 && result == W::Waited; ++i) result = WebRequest::Wait(1);
    EXPECT_EQ(result, W::Finished) << "finished while idling";
    EXPECT_EQ(WebRequest::InFlight(), 0u);
    EXPECT_EQ(WebRequest::Wait(50), W::Finished) << "at once, until a frame has run";
    Frame();
    EXPECT_EQ(WebRequest::Wait(50), W::Idle);
    EXPECT_TRUE(r->isDone());
    EXPECT_EQ(r->text(), "hello");
}

}  // namespace
}  // namespace engine
