// The engine's web loader against a loopback server: bodies both ways, status texts, and the
// transport's own error texts for real name-resolution and TLS failures.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <map>

#include "engine/WebRequest.h"
#include "support/EngineFixture.h"
#include "support/WebServer.h"

namespace engine {
namespace {

// A loopback server that answers each request with the bytes given for its path, exactly as
// given, and closes: replies whose framing an ordinary server would not send.
class RawServer {
public:
    // The address is zeroed, so the port is 0 and the system picks a free one, which getsockname
    // reads back. If any step fails, port_ stays 0 and no thread starts. The thread starts last,
    // once the socket and port it depends on are in place; replies_ is not changed after that, so
    // it needs no lock.
    explicit RawServer(std::map<std::string, std::string> replies) : replies_(std::move(replies)) {
        fd_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t n = sizeof a;
        if (bind(fd_, reinterpret_cast<sockaddr*>(&a), n) != 0 || listen(fd_, 16) != 0 ||
            getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &n) != 0)
            return;
        port_ = ntohs(a.sin_port);
        thread_ = std::thread([this] { Serve(); });
    }
    // The order matters: stop_ is set first, shutdown then wakes a blocked accept with an error so
    // that Serve returns, and the socket is closed only after the join, so its number cannot be
    // reused while the thread still holds it.
    ~RawServer() {
        stop_ = true;
        shutdown(fd_, SHUT_RDWR);
        if (thread_.joinable()) thread_.join();
        close(fd_);
    }
    std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

private:
    // Handles one connection at a time and one request per connection.
    void Serve() {
        while (!stop_) {
            int c = accept(fd_, nullptr, nullptr);
            if (c < 0) return;
            std::string request;
            char buf[4096];
            // A request may arrive in pieces, so reading goes on until the blank line that ends
            // the headers, or until the client closes.
            while (request.find("\r\n\r\n") == std::string::npos) {
                ssize_t got = recv(c, buf, sizeof buf, 0);
                if (got <= 0) break;
                request.append(buf, size_t(got));
            }
            // The path lies between the first two spaces: "GET /length HTTP/1.1" gives "/length".
            // With no space at all, npos + 1 wraps to 0, so an empty request gives an empty path
            // and gets the 404.
            auto start = request.find(' ') + 1;
            std::string path = request.substr(start, request.find(' ', start) - start);
            auto it = replies_.find(path);
            std::string reply = it == replies_.end() ? "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n" : it->second;
            for (size_t sent = 0; sent < reply.size();) {
                // send may accept only part of the data, hence the loop. MSG_NOSIGNAL turns a
                // client that has already gone into an error return instead of a SIGPIPE that
                // would end the test process.
                ssize_t n = send(c, reply.data() + sent, reply.size() - sent, MSG_NOSIGNAL);
                if (n <= 0) break;
                sent += size_t(n);
            }
            close(c);
        }
    }
    std::map<std::string, std::string> replies_;
    int fd_ = -1, port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// Cycles through seven characters from first, so Pattern(9, 'a') is "abcdefgab". Bodies with
// different first letters differ at every position, which makes leftover bytes visible.
std::string Pattern(size_t n, char first) {
    std::string s(n, ' ');
    for (size_t i = 0; i < n; ++i) s[i] = char(first + i % 7);
    return s;
}

class WebRequestTest : public testsupport::EngineTest {
protected:
    // Network time is real time: frames are stepped with a short pause, a bounded number of times.
    bool Run(const std::shared_ptr<WebRequest>& r) {
        // Each pass sleeps for at least a millisecond, so a request gets at least five seconds
        // before the test gives up on it.
        for (int i = 0; i < 5000; ++i) {
            if (r->isDone()) return true;
            Frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return r->isDone();
    }
    testsupport::WebServer server;
};

// Both requests are in flight together, and the large post body has to come back unchanged from
// the echo.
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
    // The two requests may reach the server in either order, so the post is picked by its method.
    auto& p = seen[0].method == "POST" ? seen[0] : seen[1];
    EXPECT_EQ(p.contentType, "application/json");
    EXPECT_EQ(p.contentLength, std::to_string(big.size())) << "a fixed length";
    EXPECT_EQ(p.transferEncoding, "") << "never chunked";
}

TEST_F(WebRequestTest, StatusFromFourHundredIsAnErrorWithItsReason) {
    server.Status("/missing", 404);
    server.Status("/teapot", 418);
    // A 204 has no body and lies below 400, so it has to finish without an error text.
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
    // The .invalid top-level domain is reserved and does not resolve, so the failure does not
    // depend on the network.
    auto unresolved = WebRequest::Get("http://no-such-host.invalid/x");
    // A TLS handshake against a plain-HTTP port fails inside the TLS layer.
    server.Text("/plain", "not tls");
    // Replaces the leading "http" and leaves the host and port alone, so the client speaks TLS to
    // the plain port.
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
    // The length is given because the data contains a zero byte; without it the string would stop
    // after four bytes. The spaces in the path have to survive the trip through FileUrl.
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
    // The reply is held back until Release(), which keeps the request in flight for as long as the
    // test needs.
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
    // Destroying a request that was already aborted must leave the count at 0 and not take it off
    // a second time.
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
    // Wait returns Waited while the transfer is still going, so the loop ends on any other result
    // or after 2000 tries.
    for (int i = 0; i < 2000 && result == W::Waited; ++i) result = WebRequest::Wait(1);
    EXPECT_EQ(result, W::Finished) << "finished while idling";
    // The transfer has left the in-flight count, yet Wait keeps answering Finished until a frame
    // has delivered the result.
    EXPECT_EQ(WebRequest::InFlight(), 0u);
    EXPECT_EQ(WebRequest::Wait(50), W::Finished) << "at once, until a frame has run";
    Frame();
    EXPECT_EQ(WebRequest::Wait(50), W::Idle);
    EXPECT_TRUE(r->isDone());
    EXPECT_EQ(r->text(), "hello");
}

// Bodies are written into buffers that earlier responses handed back: whatever a reply claims
// about its length, a body holds its own bytes and nothing of an earlier one.
TEST_F(WebRequestTest, KeptBuffersStartEmptyWhateverTheReplyClaims) {
    std::string body = Pattern(40000, 'a'), longer = Pattern(30000, 'k'), chunks[] = {Pattern(20000, 'p'), Pattern(30000, 'q')};
    // The claimed length is separate from the bytes sent, so a reply can state too much or too
    // little.
    auto fixed = [](size_t claim, const std::string& bytes) {
        return "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: " + std::to_string(claim) +
               "\r\nConnection: close\r\n\r\n" + bytes;
    };
    // A chunk is its size in hex, a line break, the data and another line break: 20000 bytes start
    // with "4e20".
    auto chunk = [](const std::string& c) {
        char size[32];
        std::snprintf(size, sizeof size, "%zx\r\n", c.size());
        return size + c + "\r\n";
    };
    RawServer raw({
        {"/length", fixed(body.size(), body)},
        {"/longer", fixed(20000, longer)},  // more bytes than the length claims
        {"/shorter", fixed(40000, body.substr(0, 1000))},  // closed before the length
        {"/chunked", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n" +
                         chunk(chunks[0]) + chunk(chunks[1]) + "0\r\n\r\n"},
    });
    // The spare sizes are 49152 and 32768 bytes. The two chunks add up to 50000, so that body
    // outgrows the buffer handed back before it, while the other replies fit in theirs.
    struct Case {
        std::string path;
        size_t spare;  // a used buffer of this size is handed back first
        std::string text;
        bool fails;
    } cases[] = {
        {"/length", 48 << 10, body, false},
        {"/longer", 32 << 10, longer.substr(0, 20000), false},
        {"/shorter", 48 << 10, "", true},
        {"/chunked", 48 << 10, chunks[0] + chunks[1], false},
    };
    for (auto& c : cases) {
        // None of the bodies contains an 'x', so any byte left over from this buffer would show in
        // the comparison.
        std::string used(c.spare, 'x');
        size_t before = WebRequest::SpareBytes();
        WebRequest::Recycle(std::move(used));
        EXPECT_EQ(used, "") << "handed over";
        EXPECT_GE(WebRequest::SpareBytes(), before + c.spare) << c.path;
        auto r = WebRequest::Get(raw.Url(c.path));
        r->Send();
        ASSERT_TRUE(Run(r)) << c.path;
        if (c.fails) {
            EXPECT_NE(r->error(), "") << c.path;
            // A transfer cut short has to report an error; its text is not compared.
            continue;
        }
        EXPECT_EQ(r->error(), "") << c.path;
        EXPECT_EQ(r->text().size(), c.text.size()) << c.path;
        EXPECT_EQ(r->text(), c.text) << c.path;
    }
}

}  // namespace
}  // namespace engine
