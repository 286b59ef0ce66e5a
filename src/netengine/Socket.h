#pragma once
// A connected TCP stream socket shared by the worker and the writer of one connection.
//
// `close` shuts the stream down, which wakes any thread blocked on it; the descriptor itself is
// released only when the last holder lets go, so a racing call can never hit a reused number.
#include <atomic>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <sys/socket.h>

namespace netengine {

class SocketError : public std::runtime_error {
public:
    SocketError(const std::string& what, int code) : std::runtime_error(what), code(code) {}
    int code;
};

class Socket {
public:
    explicit Socket(int fd) : fd_(fd) {}
    ~Socket();
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;

    // Connects to address:port; polls in short slices so that `cancelled` can end the attempt.
    // Returns null when the peer refuses or the attempt is cancelled; throws for other errors.
    template <class Cancelled>
    static std::shared_ptr<Socket> Connect(const sockaddr_storage& address, int port, Cancelled cancelled);

    void close();
    bool closed() const { return closed_.load(); }
    int fd() const { return fd_; }

    // Writes everything or throws; a closed peer raises an error, never SIGPIPE.
    void sendAll(const uint8_t* data, size_t size);
    // One receive: the count, 0 when the peer has closed; throws SocketError on an error.
    size_t recvSome(uint8_t* data, size_t size);

private:
    static std::shared_ptr<Socket> ConnectOnce(const sockaddr_storage& address, int port, bool (*cancelled)(void*),
                                               void* ctx);
    int fd_;
    std::atomic<bool> closed_{false};
};

template <class Cancelled>
std::shared_ptr<Socket> Socket::Connect(const sockaddr_storage& address, int port, Cancelled cancelled) {
    return ConnectOnce(address, port, [](void* c) { return (*static_cast<Cancelled*>(c))(); }, &cancelled);
}

// Text form of an address without the port ("127.0.0.1", "::1").
std::string AddressText(const sockaddr_storage& address);

}  // namespace netengine
