/*
 * Writes zip archives with a JSON index as test bundles, and runs an HTTP server that delivers
 * bodies properly, slowly or only in part. A test can write a bundle, read its bytes back,
 * register them with Put and fetch them from the address Url gives, while hits counts the
 * requests. The server listens on its own thread from construction to destruction. Test and
 * request handlers share the body map under a mutex, and the counter and stop flag are atomic.
 */
#pragma once
// Bundle files and a loopback bundle server for the bundle tests.
#include <httplib.h>
#include <zip.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/Hash128.h"

namespace testsupport {

struct BundleEntry {
    std::string type;  // as the index names it ("TextAsset", "GameObject", ...)
    std::string bytes;
};

// Writes a bundle file; `index` false leaves the index out (a plain zip).
inline void WriteBundleFile(const std::string& path, const std::string& name,
                            const std::map<std::string, BundleEntry>& entries, bool index = true) {
    int code = 0;
    zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!z) throw std::runtime_error("cannot create " + path);
    nlohmann::json assets = nlohmann::json::array();
    // The map iterates in key order, so index and archive are sorted by path however the caller
    // listed the entries.
    for (auto& [p, e] : entries) assets.push_back({{"path", p}, {"type", e.type}});
    std::string indexText = nlohmann::json{{"format", 1}, {"name", name}, {"assets", assets}}.dump();
    // libzip keeps only the pointer and reads the bytes in zip_close, so a string passed here must
    // live until then. indexText and the caller's entries do; a temporary would not.
    auto add = [&](const std::string& p, const std::string& bytes) {
        zip_source_t* src = zip_source_buffer(z, bytes.data(), bytes.size(), 0);
        // With the overwrite flag an entry named __bundle_index.json replaces the generated index,
        // since the entries are added after it.
        zip_file_add(z, p.c_str(), src, ZIP_FL_OVERWRITE);
    };
    if (index) add("__bundle_index.json", indexText);
    for (auto& [p, e] : entries) add(p, e.bytes);
    // The archive is written to disk only here, so write errors surface at this call.
    if (zip_close(z) != 0) throw std::runtime_error("cannot write " + path);
}

// Binary mode keeps line ends untouched. A file that cannot be opened gives an empty string, not
// an error.
inline std::string ReadFileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

inline engine::Hash128 HashOf(const std::string& bytes) { return engine::Hash128::Of(bytes.data(), bytes.size()); }

// Serves bundle bodies on 127.0.0.1:
//   /b/<name>      the body whole
//   /slow/<name>   the body in 1 KiB pieces with a pause between them
//   /trunc/<name>  announces the whole length, sends half and closes
//   /stall/<name>  announces the whole length, sends half and then nothing until the server stops
//   anything else  404
class BundleServer {
public:
    // Routes are registered first, then the port is bound, then the thread starts, so no request
    // meets a half-built route table and Url knows the port once construction ends.
    BundleServer() {
        Serve(R"(/b/(.+))", [](std::shared_ptr<std::string> body, httplib::Response& rs) {
            rs.set_content(*body, "application/octet-stream");
        });
        Serve(R"(/slow/(.+))", [](std::shared_ptr<std::string> body, httplib::Response& rs) {
            // httplib calls the provider repeatedly with a growing offset, after the handler has
            // returned; the captured shared pointer keeps the body alive for that time.
            rs.set_content_provider(body->size(), "application/octet-stream",
                                    [body](size_t offset, size_t length, httplib::DataSink& sink) {
                                        std::this_thread::sleep_for(std::chrono::milliseconds(3));
                                        // The last piece is whatever remains: a body of 2500 bytes
                                        // goes out as 1024, 1024 and 452.
                                        size_t n = std::min<size_t>(1024, length);
                                        sink.write(body->data() + offset, n);
                                        return true;
                                    });
        });
        Serve(R"(/trunc/(.+))", [](std::shared_ptr<std::string> body, httplib::Response& rs) {
            rs.set_content_provider(body->size(), "application/octet-stream",
                                    [body](size_t offset, size_t, httplib::DataSink& sink) {
                                        // For a body of 1000 bytes the first call sends 500; the
                                        // next arrives with offset 500 and gives up, leaving the
                                        // client 500 short of the announced length.
                                        if (offset >= body->size() / 2) return false;  // drop the connection
                                        sink.write(body->data() + offset, body->size() / 2 - offset);
                                        return true;
                                    });
        });
        Serve(R"(/stall/(.+))", [this](std::shared_ptr<std::string> body, httplib::Response& rs) {
            rs.set_content_provider(body->size(), "application/octet-stream",
                                    [this, body](size_t offset, size_t, httplib::DataSink& sink) {
                                        if (offset < body->size() / 2) {
                                            sink.write(body->data() + offset, body->size() / 2 - offset);
                                            return true;
                                        }
                                        // Returning true with nothing written makes httplib ask
                                        // again, so the connection stays open in 5 ms steps. The
                                        // sleep keeps this from spinning, and the flag lets the
                                        // handler finish at shutdown.
                                        std::this_thread::sleep_for(std::chrono::milliseconds(5));
                                        return !stopping_.load();
                                    });
        });
        // The system picks a free port, so test runs side by side do not collide.
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        // The socket is bound already, so connections queue; this only avoids a racing stop().
        for (int i = 0; i < 2000 && !server_.is_running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // The flag goes up first so that stalled handlers can return, then stop() ends the listening
    // loop, and only then can join() complete. The members used by handlers outlive this body.
    ~BundleServer() {
        stopping_ = true;
        server_.stop();
        thread_.join();
    }
    // May be called while the server runs. Responses under way are not affected, as each sends its
    // own copy.
    void Put(const std::string& name, std::string body) {
        std::lock_guard<std::mutex> lock(mutex_);
        bodies_[name] = std::move(body);
    }
    std::string Url(const std::string& route, const std::string& name) const {
        return "http://127.0.0.1:" + std::to_string(port_) + "/" + route + "/" + name;
    }
    int hits() const { return hits_; }

private:
    // A route that counts each request and answers 404 for a name it has no body for.
    void Serve(const char* pattern, std::function<void(std::shared_ptr<std::string>, httplib::Response&)> send) {
        server_.Get(pattern, [this, send](const httplib::Request& rq, httplib::Response& rs) {
            // Counted before the lookup, so a request answered with 404 for an unknown name counts
            // too.
            ++hits_;
            std::string body;
            if (!Body(rq.matches[1], body)) {
                rs.status = 404;
                return;
            }
            send(std::make_shared<std::string>(std::move(body)), rs);
        });
    }
    // Copies the body out, so the lock is not held while a slow response is being sent.
    bool Body(const std::string& name, std::string& out) {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = bodies_.find(name);
        if (it == bodies_.end()) return false;
        out = it->second;
        return true;
    }
    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
    std::mutex mutex_;
    std::map<std::string, std::string> bodies_;
    std::atomic<int> hits_{0};
    std::atomic<bool> stopping_{false};
};

}  // namespace testsupport
