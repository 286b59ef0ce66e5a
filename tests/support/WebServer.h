#pragma once
// A cpp-httplib server on a loopback address for web request tests.
//
// Routes are added before or while it runs. Every request is recorded (method, path, headers,
// body). A held route answers only once Release() is called (or the server stops), so that a
// test can keep a transfer in flight while it moves the manual clock.
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testsupport {

class WebServer {
public:
    struct Seen {
        std::string method, path, body, contentType, contentLength, transferEncoding, host;
    };

    // Binds to `address` on `port` (0: any free port).
    explicit WebServer(const std::string& address = "127.0.0.1", int port = 0) : address_(address) {
        // One request per connection: a connection kept in libcurl's cache would hold a worker
        // (and the server's stop) for the keep-alive time-out.
        server_.set_keep_alive_max_count(1);
        // Seen before routing, so that a held request counts at once; its body is read later,
        // during routing, and filled in afterwards.
        server_.set_pre_routing_handler([this](const httplib::Request& rq, httplib::Response&) {
            std::lock_guard lock(mutex_);
            pending_[&rq] = seen_.size();
            seen_.push_back({rq.method, rq.path, "", rq.get_header_value("Content-Type"),
                             rq.get_header_value("Content-Length"), rq.get_header_value("Transfer-Encoding"),
                             rq.get_header_value("Host")});
            ++hits_[rq.path];
            return httplib::Server::HandlerResponse::Unhandled;
        });
        server_.set_post_routing_handler([this](const httplib::Request& rq, httplib::Response&) {
            std::lock_guard lock(mutex_);
            if (auto it = pending_.find(&rq); it != pending_.end()) {
                seen_[it->second].body = rq.body;
                pending_.erase(it);
            }
        });
        if (port == 0) {
            port_ = server_.bind_to_any_port(address);
        } else {
            port_ = server_.bind_to_port(address, port) ? port : -1;
        }
        if (port_ > 0) {
            thread_ = std::thread([this] { server_.listen_after_bind(); });
            for (int i = 0; i < 2000 && !server_.is_running(); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    ~WebServer() {
        Release();
        server_.stop();
        if (thread_.joinable()) thread_.join();
    }
    WebServer(const WebServer&) = delete;
    WebServer& operator=(const WebServer&) = delete;

    bool ok() const { return port_ > 0; }
    int port() const { return port_; }
    std::string Url(const std::string& path) const {
        return "http://" + address_ + ":" + std::to_string(port_) + path;
    }

    // Plain routes.
    void Text(const std::string& path, std::string body, std::string type = "text/plain") {
        server_.Get(path, [body, type](const httplib::Request&, httplib::Response& rs) { rs.set_content(body, type); });
    }
    void Status(const std::string& path, int status) {
        server_.Get(path, [status](const httplib::Request&, httplib::Response& rs) { rs.status = status; });
    }
    // Answers every method with the body it received.
    void Echo(const std::string& path) {
        auto h = [](const httplib::Request& rq, httplib::Response& rs) { rs.set_content(rq.body, "text/plain"); };
        server_.Get(path, h);
        server_.Post(path, h);
    }
    // Each request answers `body` (with `status`) only once it is granted a permit, or after Release().
    void Held(const std::string& path, std::string body, int status = 200) {
        server_.Get(path, [this, body, status](const httplib::Request&, httplib::Response& rs) {
            {
                std::unique_lock lock(gateMutex_);
                ++waiting_;
                gate_.notify_all();
                gate_.wait(lock, [this] { return released_ || permits_ > 0; });
                --waiting_;
                if (!released_) --permits_;
            }
            rs.status = status;
            rs.set_content(body, "text/plain");
        });
    }
    void Grant(int n = 1) {
        {
            std::lock_guard lock(gateMutex_);
            permits_ += n;
        }
        gate_.notify_all();
    }
    // Requests waiting for a permit now.
    int Waiting() {
        std::lock_guard lock(gateMutex_);
        return waiting_;
    }
    // Waits (real time, bounded) until `n` requests wait for a permit.
    bool AwaitWaiting(int n) {
        std::unique_lock lock(gateMutex_);
        return gate_.wait_for(lock, std::chrono::seconds(10), [&] { return waiting_ >= n; });
    }
    void Release() {
        {
            std::lock_guard lock(gateMutex_);
            released_ = true;
        }
        gate_.notify_all();
    }
    httplib::Server& raw() { return server_; }

    int Hits(const std::string& path) const {
        std::lock_guard lock(mutex_);
        auto it = hits_.find(path);
        return it == hits_.end() ? 0 : it->second;
    }
    std::vector<Seen> Requests() const {
        std::lock_guard lock(mutex_);
        return seen_;
    }

private:
    std::string address_;
    httplib::Server server_;
    std::thread thread_;
    int port_ = -1;
    mutable std::mutex mutex_;
    std::vector<Seen> seen_;
    std::map<std::string, int> hits_;
    std::map<const httplib::Request*, size_t> pending_;
    std::mutex gateMutex_;
    std::condition_variable gate_;
    bool released_ = false;
    int permits_ = 0;
    int waiting_ = 0;
};

}  // namespace testsupport
