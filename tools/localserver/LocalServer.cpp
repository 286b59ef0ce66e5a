/*
 * Runs an HTTP server that builds version replies from manifests and settings on disk and serves
 * bundle files through a memory cache, with faults on request. Start registers the routes, binds
 * the port and then starts the thread that accepts connections; the handlers run on the HTTP
 * library's worker threads. They share the faults, the body cache, the record of requests seen and
 * the `stopping_` flag, all guarded by `mutex_`, while the request counters are atomic. Held and
 * delayed answers wait on `stopped_`, which Stop signals before it stops the library and joins the
 * thread.
 */
#include "localserver/LocalServer.h"

#include <httplib.h>
#include <xxhash.h>
#include <zip.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace localserver {
namespace {

constexpr const char* kManifestAsset = "assetbundlemanifest";
// The order counts: MakeReply takes the first for "bundleManifest" and the second for
// "luaManifest".
constexpr const char* kGroups[] = {"Bundles", "LuaPlugins"};
constexpr size_t kChunk = 64 * 1024;

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The bundle names a manifest bundle lists, in its order.
std::vector<std::string> ManifestNames(const std::string& path) {
    int code = 0;
    zip_t* z = zip_open(path.c_str(), ZIP_RDONLY, &code);
    if (!z) throw std::runtime_error("the manifest bundle " + path + " is not a bundle");
    std::string text;
    zip_stat_t st;
    // libzip marks which fields it filled in, so the size is used only when its bit is set.
    bool ok = zip_stat(z, kManifestAsset, 0, &st) == 0 && (st.valid & ZIP_STAT_SIZE);
    if (ok) {
        text.resize(st.size);
        zip_file_t* f = zip_fopen(z, kManifestAsset, 0);
        // A short read counts as a failure, so a damaged entry is not parsed as a shorter text.
        ok = f && zip_fread(f, text.data(), st.size) == static_cast<zip_int64_t>(st.size);
        if (f) zip_fclose(f);
    }
    // `ok` carries the outcome past this point so that the archive is closed before anything is
    // thrown.
    zip_discard(z);
    if (!ok) throw std::runtime_error("the manifest bundle " + path + " has no " + kManifestAsset);
    auto j = nlohmann::json::parse(text, nullptr, false);
    // contains() is false for anything but an object, so a top-level array or number is turned
    // down here too.
    if (j.is_discarded() || !j.contains("bundles") || !j["bundles"].is_array())
        throw std::runtime_error("the manifest of " + path + " is not a bundle list");
    std::vector<std::string> names;
    for (const auto& b : j["bundles"])
        if (b.is_object() && b.contains("name") && b["name"].is_string()) names.push_back(b["name"].get<std::string>());
    return names;
}

// Lenient on purpose of its callers' optional tables: a table that is no object, a missing key and
// a value that is no integer all give the fallback.
int IntOr(const nlohmann::json& obj, const std::string& key, int fallback) {
    if (!obj.is_object()) return fallback;
    auto it = obj.find(key);
    return it != obj.end() && it->is_number_integer() ? it->get<int>() : fallback;
}

// A missing key or a null gives the fallback. Unlike in IntOr, a value that cannot be converted,
// such as a string for a bool, throws; the version handler turns that into a 500 with the
// exception's text.
template <class T> T ValueOr(const nlohmann::json& obj, const char* key, T fallback) {
    auto it = obj.find(key);
    if (it == obj.end() || it->is_null()) return fallback;
    return it->get<T>();
}

// Both parts of a bundle URL become path components under the root. The route's pattern keeps "/"
// out but would let ".." through, which names the folder above.
bool BundleNameOk(const std::string& s) {
    return !s.empty() && s != "." && s != ".." && s.find('/') == std::string::npos &&
           s.find('\\') == std::string::npos;
}

// The packaged HTTP server listens with a backlog of 5, so a client that opens many connections
// at once (a download of many bundles) loses SYNs and waits a second for each retry. Listening
// again on the bound socket widens its queue; the server gives no other way to reach it.
void WidenBacklog(int port) {
    // Finds the socket by trying descriptors: getsockname fails on those that are not sockets.
    // Accepted connections share the local port, so SO_ACCEPTCONN picks out the listening one.
    // Calling listen() again there only changes the queue length, which the system may cap below
    // 1024.
    for (int fd = 0; fd < 4096; ++fd) {
        sockaddr_storage a{};
        socklen_t n = sizeof a;
        if (getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n) != 0) continue;
        int p = a.ss_family == AF_INET    ? ntohs(reinterpret_cast<sockaddr_in*>(&a)->sin_port)
                : a.ss_family == AF_INET6 ? ntohs(reinterpret_cast<sockaddr_in6*>(&a)->sin6_port)
                                          : -1;
        int listening = 0;
        socklen_t ln = sizeof listening;
        if (p == port && getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &listening, &ln) == 0 && listening)
            listen(fd, 1024);
    }
}

}  // namespace

// The mask clears the top bit, so the result is never negative as an int: a hash of 0x80000005
// becomes 5. The seed has to stay the same, or unchanged manifests would get new versions.
int VersionOf(const std::string& bytes) {
    return static_cast<int>(XXH32(bytes.data(), bytes.size(), 0) & 0x7fffffff);
}

LocalServer::LocalServer(Options options, LogSink log) : options_(std::move(options)), log_(std::move(log)) {}

LocalServer::~LocalServer() { Stop(); }

std::string LocalServer::BaseUrl() const { return "http://" + options_.host + ":" + std::to_string(port_) + "/"; }

void LocalServer::SetFaults(const Faults& faults) {
    std::lock_guard<std::mutex> lock(mutex_);
    options_.faults = faults;
}

// Returns a copy, so a handler works with one set of faults even if SetFaults runs meanwhile.
// MakeReply calls this as well, and `mutex_` is not recursive, so neither may be called with the
// lock held.
Faults LocalServer::faults() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return options_.faults;
}

std::string LocalServer::lastVersionBody() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return lastVersionBody_;
}

std::vector<std::string> LocalServer::bundlePaths() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return bundlePaths_;
}

// Called from several worker threads at once and without a lock, so the sink has to do its own
// locking.
void LocalServer::Log(const std::string& line) const {
    if (log_) log_(line);
}

// wait_for gives the value of `stopping_` at its end, so the negated result is true once the full
// delay has passed and false as soon as Stop is called.
bool LocalServer::WaitOrStop(int ms) {
    std::unique_lock<std::mutex> lock(mutex_);
    return !stopped_.wait_for(lock, std::chrono::milliseconds(ms), [&] { return stopping_; });
}

// Occupies the worker thread that calls it until Stop, even if the client has long gone.
void LocalServer::WaitForStop() {
    std::unique_lock<std::mutex> lock(mutex_);
    stopped_.wait(lock, [&] { return stopping_; });
}

// Returns null for a path that is missing or not a regular file, and the cached bytes as long as
// the file's time stamp is unchanged. The shared pointer keeps a body alive for replies still
// being sent after a newer one has replaced it in the cache.
std::shared_ptr<const std::string> LocalServer::ReadBody(const std::string& path) const {
    std::error_code ec;
    auto t = fs::last_write_time(path, ec);
    if (ec || !fs::is_regular_file(path, ec)) return nullptr;
    long long mtime = t.time_since_epoch().count();
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = bodies_.find(path);
        if (it != bodies_.end() && it->second.mtime == mtime) return it->second.bytes;
    }
    // Read without the lock so that a large file does not hold up other requests; two requests may
    // then load the same file, and the later store stays. The time stamp was taken before the
    // read, so a file that changes during it is loaded again next time.
    auto bytes = std::make_shared<const std::string>(ReadFile(path));
    std::lock_guard<std::mutex> lock(mutex_);
    bodies_[path] = {mtime, bytes};
    return bytes;
}

// Throws when the settings or a manifest cannot be used. It keeps nothing between calls, so edits
// to those files show in the next reply.
nlohmann::ordered_json LocalServer::MakeReply(const std::string& clientBase) const {
    nlohmann::json settings = nlohmann::json::object();
    if (!options_.settingsPath.empty()) {
        settings = nlohmann::json::parse(ReadFile(options_.settingsPath), nullptr, false);
        if (settings.is_discarded() || !settings.is_object())
            throw std::runtime_error("the settings file " + options_.settingsPath + " is not a JSON object");
    }
    Faults f = faults();
    std::string base = ValueOr<std::string>(settings, "bundleBaseUrl", clientBase);
    // Group and bundle names are appended directly, so the base has to end in a slash.
    if (!base.empty() && base.back() != '/') base += '/';
    nlohmann::json versions = settings.value("versions", nlohmann::json::object());
    nlohmann::json manifestVersions = settings.value("manifestVersions", nlohmann::json::object());

    auto group = [&](const std::string& name) {
        fs::path folder = fs::path(options_.root) / name;
        std::string manifestPath = (folder / name).string();
        nlohmann::ordered_json g;
        g["name"] = name;
        // The manifest is read and hashed even when the settings give a version, so a missing
        // manifest bundle throws in either case.
        g["version"] = IntOr(manifestVersions, name, VersionOf(ReadFile(manifestPath)));
        // The braces make a JSON array with one URL, not a plain string.
        g["urls"] = {base + name + "/" + name};
        nlohmann::ordered_json resources = nlohmann::ordered_json::array();
        for (const auto& bundle : ManifestNames(manifestPath)) {
            std::error_code ec;
            auto size = fs::file_size(folder / bundle, ec);
            // A bundle that the manifest lists but the folder lacks is left out with a warning;
            // the rest of the reply still goes out.
            if (ec) {
                Log("warning: " + name + " lists " + bundle + ", which is not in " + folder.string());
                continue;
            }
            nlohmann::ordered_json r;
            r["name"] = bundle;
            r["urls"] = {base + name + "/" + bundle};
            r["filelength"] = static_cast<long long>(size);
            r["version"] = IntOr(versions, bundle, 1);
            resources.push_back(r);
        }
        g["resources"] = resources;
        return g;
    };

    nlohmann::ordered_json rst;
    // 2 means that no fault is set: then the settings' value counts, or 1 without one. A fault of
    // 0 or -1 wins over the settings.
    rst["serverCode"] = f.serverCode != 2 ? f.serverCode : ValueOr<int>(settings, "serverCode", 1);
    rst["serverMsg"] = ValueOr<std::string>(settings, "serverMsg", "");
    rst["serverUrl"] = ValueOr<std::string>(settings, "serverUrl", "");
    rst["hasUpdate"] = ValueOr<bool>(settings, "hasUpdate", false);
    rst["forceUpdate"] = ValueOr<bool>(settings, "forceUpdate", false);
    rst["urls"] = settings.value("urls", nlohmann::json::array());
    rst["releasenotes"] = ValueOr<std::string>(settings, "releasenotes", "");
    rst["bundleManifest"] = group(kGroups[0]);
    rst["luaManifest"] = group(kGroups[1]);
    rst["serverInfos"] = settings.value("serverInfos", nlohmann::json::array());

    nlohmann::ordered_json reply;
    reply["code"] = 1;
    reply["msg"] = "";
    // Merged after "code" and "msg", which it can therefore replace, and before "rstInfo", which
    // it cannot.
    if (auto it = settings.find("reply"); it != settings.end() && it->is_object())
        for (auto& [k, v] : it->items()) reply[k] = v;
    reply["rstInfo"] = rst;
    return reply;
}

bool LocalServer::Start(std::string* error) {
    auto fail = [&](const std::string& text) {
        if (error) *error = text;
        return false;
    };
    std::error_code ec;
    if (!fs::is_directory(options_.root, ec)) return fail("the root " + options_.root + " is not a folder");
    server_ = std::make_unique<httplib::Server>();
    auto& s = *server_;
    // One request per connection: a stop then never waits for a client's idle connection.
    s.set_keep_alive_max_count(1);

    // The order of the checks decides which fault wins when several are set: delay, silence,
    // status, broken JSON. The request is counted and its body kept before them, so a test also
    // sees requests that were answered with a fault.
    s.Post(R"((/.*)?androidFullInfo)", [this](const httplib::Request& rq, httplib::Response& rs) {
        ++versionRequests_;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            lastVersionBody_ = rq.body;
        }
        Faults f = faults();
        if (f.delayMs > 0 && !WaitOrStop(f.delayMs)) return;
        if (f.silent) {
            WaitForStop();
            rs.status = 503;
            return;
        }
        if (f.versionStatus) {
            rs.status = f.versionStatus;
            rs.set_content("fault " + std::to_string(f.versionStatus), "text/plain");
            return;
        }
        if (f.badJson) {
            // Cut off inside "rstInfo", so that it looks like a reply but does not parse.
            rs.set_content("{\"code\": 1, \"rstInfo\": {", "application/json");
            return;
        }
        try {
            // Host holds the address as the client wrote it, which can differ from the one bound
            // here; URLs built from it can be reached from the client's side.
            std::string host = rq.get_header_value("Host");
            rs.set_content(MakeReply(host.empty() ? BaseUrl() : "http://" + host + "/").dump(), "application/json");
        } catch (const std::exception& e) {
            rs.status = 500;
            rs.set_content(e.what(), "text/plain");
            Log(std::string("error: ") + e.what());
        }
    });

    s.Get(R"(/([^/]+)/([^/]+))", [this](const httplib::Request& rq, httplib::Response& rs) {
        ++bundleRequests_;
        std::string groupName = rq.matches[1], bundle = rq.matches[2];
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // Recorded before the checks, so requests that end in a 404 or a fault are listed as
            // well.
            bundlePaths_.push_back(rq.path);
        }
        Faults f = faults();
        // The filter covers status, stall and close; the delay below applies to every bundle.
        bool hit = f.bundleFilter.empty() || f.bundleFilter == bundle;
        if (f.delayMs > 0 && !WaitOrStop(f.delayMs)) return;
        if (!BundleNameOk(groupName) || !BundleNameOk(bundle)) {
            rs.status = 404;
            return;
        }
        if (hit && f.bundleStatus) {
            rs.status = f.bundleStatus;
            return;
        }
        auto body = ReadBody((fs::path(options_.root) / groupName / bundle).string());
        if (!body) {
            rs.status = 404;
            return;
        }
        long long limit = static_cast<long long>(body->size());
        // A cut takes effect only inside the body, and a stall wins over a close. With 1000 bytes,
        // stallAfter 300 sets the limit to 300, while stallAfter 1000 leaves the body whole.
        bool stall = hit && f.stallAfter >= 0 && f.stallAfter < limit;
        bool close = hit && !stall && f.closeAfter >= 0 && f.closeAfter < limit;
        if (stall) limit = f.stallAfter;
        if (close) limit = f.closeAfter;
        // The full length is announced even when the body will be cut, so the client can tell that
        // bytes are missing. Capturing `body` keeps the bytes alive after this handler returns.
        rs.set_content_provider(
            body->size(), "application/octet-stream",
            [this, body, limit, stall](size_t offset, size_t length, httplib::DataSink& sink) {
                if (static_cast<long long>(offset) >= limit) {
                    // A stalled body holds its connection until the server stops.
                    if (stall) WaitForStop();
                    return false;
                }
                // The library calls again with a higher offset until the length is reached. With a
                // limit of 100000 the calls send 65536 and 34464 bytes, and the third finds the
                // offset at the limit and ends the transfer.
                size_t n = std::min({length, kChunk, static_cast<size_t>(limit - static_cast<long long>(offset))});
                return sink.write(body->data() + offset, n);
            });
    });

    s.set_logger([this](const httplib::Request& rq, const httplib::Response& rs) {
        // For a bundle this is the announced length, not the number of bytes sent before a cut.
        size_t bytes = rs.content_length_ ? rs.content_length_ : rs.body.size();
        Log(rq.method + " " + rq.path + " " + std::to_string(rs.status) + " " + std::to_string(bytes));
    });

    // Binding here rather than on the thread lets Start report a port in use and makes port()
    // valid as soon as it returns.
    if (options_.port == 0) {
        port_ = s.bind_to_any_port(options_.host);
        if (port_ <= 0) return fail("cannot bind " + options_.host);
    } else {
        if (!s.bind_to_port(options_.host, options_.port)) {
            return fail("cannot bind " + options_.host + ":" + std::to_string(options_.port));
        }
        port_ = options_.port;
    }
    WidenBacklog(port_);
    // Comes after the routes and the bind: from here on requests are handled. The loop below gives
    // up after 2000 waits of one millisecond, about two seconds.
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    // The socket is bound, so connections queue; waiting only keeps a quick Stop from racing.
    for (int i = 0; i < 2000 && !s.is_running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return true;
}

void LocalServer::Stop() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // True for a second call, once the first has joined the thread; the destructor relies on
        // this after an explicit Stop.
        if (stopping_ && !thread_.joinable()) return;
        // Set under the lock, so a handler that has just tested the flag is already waiting when
        // the notification comes and cannot miss it.
        stopping_ = true;
    }
    // Has to come before the join: the library waits for its running handlers, and a held answer
    // would otherwise never return.
    stopped_.notify_all();
    if (server_) server_->stop();
    if (thread_.joinable()) thread_.join();
}

}  // namespace localserver
