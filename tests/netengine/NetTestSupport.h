/*
 * Gives the network tests a hand-driven server side. A listening socket accepts a client and
 * yields a peer, which reads and writes frames as plain bytes built with the big-endian helpers,
 * so an encoding mistake in the client cannot cancel itself out. The usual order is to listen,
 * start the client, accept, answer the logon, then exchange frames. Waits for input carry a
 * timeout and report failure by return value, so a silent client fails a test instead of hanging
 * it.
 */
#pragma once
// Loopback peers that speak the game protocol from its byte layout (length, type, user id,
// index, payload), independent of the client's own encoder, plus bounded waits.
#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace nettest {

using Bytes = std::vector<uint8_t>;

inline Bytes B(const std::string& s) { return Bytes(s.begin(), s.end()); }
inline std::string S(const Bytes& b) { return std::string(b.begin(), b.end()); }

// Appends the low n bytes of v, highest byte first. With v = 258 and n = 4 the shifts are 24, 16,
// 8 and 0, which gives 00 00 01 02.
inline void PutBE(Bytes& out, uint64_t v, int n) {
    size_t at = out.size();
    out.resize(at + static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) out[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * (n - 1 - i)));
}
inline void Append(Bytes& out, const Bytes& more) {
    size_t at = out.size();
    out.resize(at + more.size());
    for (size_t i = 0; i < more.size(); ++i) out[at + i] = more[i];
}
// Inverse of PutBE. Reading through at() makes a field that runs past the end throw instead of
// yielding garbage.
inline uint64_t GetBE(const Bytes& b, size_t at, int n) {
    uint64_t v = 0;
    for (int i = 0; i < n; ++i) v = (v << 8) | b.at(at + static_cast<size_t>(i));
    return v;
}

struct Frame {
    uint8_t type = 0;
    int64_t userId = 0;
    int32_t msgIdx = 0;
    Bytes payload;
};

// The body of a frame: 1-byte type, 8-byte user id, 4-byte index, payload.
inline Bytes Body(uint8_t type, int64_t userId, int32_t msgIdx, const Bytes& payload) {
    Bytes b(1, type);
    PutBE(b, static_cast<uint64_t>(userId), 8);
    PutBE(b, static_cast<uint32_t>(msgIdx), 4);
    Append(b, payload);
    return b;
}
// The length counts the body but not its own four bytes: a logon carrying "hello" has a body of 13
// + 5 = 18, so the frame starts with 00 00 00 12.
inline Bytes WithLength(const Bytes& body) {
    Bytes f;
    PutBE(f, body.size(), 4);
    Append(f, body);
    return f;
}
// Request / RoomMsg payload pieces.
inline Bytes OpPayload(const Bytes& op, const Bytes& msg) {
    // The op-code length takes one byte, so op may hold at most 255 bytes. "cmd" with message "x"
    // becomes 03, the three letters, then x.
    Bytes p(1, static_cast<uint8_t>(op.size()));
    Append(p, op);
    Append(p, msg);
    return p;
}

// Owns the accepted descriptor and closes it on destruction. It is passed around by unique_ptr
// because a copy would close the same descriptor twice.
class Peer {
public:
    explicit Peer(int fd) : fd_(fd) {}
    ~Peer() { Close(); }
    void Close() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

    // Loops because TCP may deliver the bytes in pieces. One deadline covers the whole read, and
    // false means that time ran out, the client closed or the receive failed; bytes read before
    // that are lost to the caller.
    bool ReadExact(uint8_t* p, size_t n, int timeoutMs) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        size_t got = 0;
        while (got < n) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) return false;
            pollfd pf{fd_, POLLIN, 0};
            // A timeout or an interrupted poll goes back to the deadline check, which decides
            // whether to give up.
            if (::poll(&pf, 1, static_cast<int>(left.count())) <= 0) continue;
            ssize_t r = ::recv(fd_, p + got, n - got, 0);
            if (r <= 0) return false;
            got += static_cast<size_t>(r);
        }
        return true;
    }

    // The length and the body each get the full timeout, so a call can last up to twice timeoutMs.
    std::optional<Frame> ReadFrame(int timeoutMs = 5000) {
        uint8_t len[4];
        if (!ReadExact(len, 4, timeoutMs)) return std::nullopt;
        uint32_t n = (uint32_t(len[0]) << 24) | (uint32_t(len[1]) << 16) | (uint32_t(len[2]) << 8) | len[3];
        Bytes body(n);
        if (n && !ReadExact(body.data(), n, timeoutMs)) return std::nullopt;
        Frame f;
        f.type = body.at(0);
        f.userId = static_cast<int64_t>(GetBE(body, 1, 8));
        // This reads bytes 9 to 12 with bounds checks, so a body shorter than 13 bytes throws here
        // at the latest, before the payload iterator is formed.
        f.msgIdx = static_cast<int32_t>(GetBE(body, 9, 4));
        f.payload.assign(body.begin() + 13, body.end());
        return f;
    }

    void SendRaw(const Bytes& bytes) {
        size_t off = 0;
        while (off < bytes.size()) {
            // MSG_NOSIGNAL turns a write to a closed connection into an error return; without it
            // SIGPIPE would end the test process.
            ssize_t r = ::send(fd_, bytes.data() + off, bytes.size() - off, MSG_NOSIGNAL);
            if (r <= 0) return;
            off += static_cast<size_t>(r);
        }
    }
    void SendFrame(uint8_t type, int64_t userId, int32_t msgIdx, const Bytes& payload) {
        SendRaw(WithLength(Body(type, userId, msgIdx, payload)));
    }

    // Reads the logon and answers it with a LogonReply for `userId`.
    std::optional<Frame> AcceptLogon(int64_t userId, const Bytes& reply = B("welcome")) {
        auto f = ReadFrame();
        if (f) SendFrame(1, userId, 0, reply);
        return f;
    }

    // True once the client has closed its side (reads 0), within the time.
    bool ClosedByClient(int timeoutMs = 5000) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        uint8_t buf[4096];
        while (std::chrono::steady_clock::now() < deadline) {
            pollfd pf{fd_, POLLIN, 0};
            // Short waits keep the deadline checked. Data that arrives before the close is read
            // and discarded, so frames a test still needs must be read first.
            if (::poll(&pf, 1, 50) <= 0) continue;
            ssize_t r = ::recv(fd_, buf, sizeof buf, 0);
            if (r <= 0) return true;
        }
        return false;
    }

private:
    int fd_;
};

class Server {
public:
    // Port 0 lets the system pick a free port, which getsockname then reads back, so tests do not
    // compete for fixed numbers.
    explicit Server(const char* address = "127.0.0.1", int port = 0) {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        int one = 1;
        ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<uint16_t>(port));
        ::inet_pton(AF_INET, address, &a.sin_addr);
        if (::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) throw std::runtime_error("bind failed");
        ::listen(fd_, 16);
        socklen_t len = sizeof a;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
    }
    ~Server() { ::close(fd_); }
    int port() const { return port_; }

    std::unique_ptr<Peer> Accept(int timeoutMs = 5000) {
        pollfd pf{fd_, POLLIN, 0};
        if (::poll(&pf, 1, timeoutMs) <= 0) return nullptr;
        int c = ::accept(fd_, nullptr, nullptr);
        if (c < 0) return nullptr;
        // Small frames leave at once instead of waiting to be merged with later ones.
        int one = 1;
        ::setsockopt(c, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        return std::make_unique<Peer>(c);
    }

private:
    int fd_;
    int port_;
};

// A port on which nothing listens.
inline int RefusedPort() {
    // The port number is copied out before the destructor closes the listener, so a connection
    // attempt afterwards finds no one there.
    Server s;
    return s.port();
}

// Thread-safe event log with bounded waits.
class Events {
public:
    void Add(std::string e) {
        {
            std::lock_guard l(m_);
            events_.push_back(std::move(e));
        }
        // Notifying after the lock is released lets a woken waiter take the mutex straight away.
        cv_.notify_all();
    }
    void Clear() {
        std::lock_guard l(m_);
        events_.clear();
    }
    std::vector<std::string> All() const {
        std::lock_guard l(m_);
        return events_;
    }
    size_t Count(const std::string& e) const {
        std::lock_guard l(m_);
        size_t n = 0;
        for (auto& x : events_) n += x == e;
        return n;
    }
    // The predicate runs with the mutex held, so it must look at its argument and not call back
    // into this object, which would deadlock. Events added before the call count too.
    bool WaitFor(const std::function<bool(const std::vector<std::string>&)>& pred, int timeoutMs = 5000) {
        std::unique_lock l(m_);
        return cv_.wait_for(l, std::chrono::milliseconds(timeoutMs), [&] { return pred(events_); });
    }
    bool WaitCount(const std::string& e, size_t n, int timeoutMs = 5000) {
        return WaitFor([&](const std::vector<std::string>& ev) {
            size_t c = 0;
            for (auto& x : ev) c += x == e;
            return c >= n;
        }, timeoutMs);
    }

private:
    mutable std::mutex m_;
    std::condition_variable cv_;
    std::vector<std::string> events_;
};

// Descriptors this process has open.
inline int OpenFds() {
    // The count includes the "." and ".." entries and the descriptor opened for the listing, so
    // compare two results instead of reading one as an exact number.
    int n = 0;
    if (DIR* d = ::opendir("/proc/self/fd")) {
        while (::readdir(d)) ++n;
        ::closedir(d);
    }
    return n;
}

// Polls `cond` until it holds or the time is up (for state that has no event to wait on).
inline bool Eventually(const std::function<bool()>& cond, int timeoutMs = 5000) {
    // The condition is tested before the clock, so one that already holds succeeds even with a
    // timeout of zero.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!cond()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

}  // namespace nettest
