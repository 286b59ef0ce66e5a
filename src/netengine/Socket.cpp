/*
 * Wraps a connected TCP socket that one thread can close while others are blocked on it.
 * ConnectOnce makes the connection and can be cancelled while waiting; sendAll and recvSome then
 * work in blocking mode and retry calls interrupted by a signal. close only shuts the connection
 * down, which wakes blocked threads, and the descriptor itself is released by the destructor.
 */
#include "netengine/Socket.h"

#include <cerrno>
#include <cstring>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <unistd.h>

namespace netengine {

Socket::~Socket() {
    if (fd_ >= 0) ::close(fd_);
}

void Socket::close() {
    // Only the first call gets past this. The descriptor stays open, because its number could be
    // reused while another thread is still in send or recv.
    if (closed_.exchange(true)) return;
    ::shutdown(fd_, SHUT_RDWR);
}

void Socket::sendAll(const uint8_t* data, size_t size) {
    while (size > 0) {
        if (closed()) throw SocketError("socket closed", EBADF);
        // MSG_NOSIGNAL turns a write to a broken connection into an error instead of a SIGPIPE
        // that would end the process.
        ssize_t n = ::send(fd_, data, size, MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR) continue;
            int code = errno;
            throw SocketError(std::string("send failed: ") + std::strerror(code), code);
        }
        // send may accept only part: if it takes 400 of 1000 bytes, the next round sends the other
        // 600.
        data += n;
        size -= static_cast<size_t>(n);
    }
}

// Returns 0 both when the peer has finished sending and when the socket was closed on this side.
size_t Socket::recvSome(uint8_t* data, size_t size) {
    for (;;) {
        if (closed()) return 0;
        ssize_t n = ::recv(fd_, data, size, 0);
        if (n >= 0) return static_cast<size_t>(n);
        if (errno == EINTR) continue;
        int code = errno;
        throw SocketError(std::string("receive failed: ") + std::strerror(code), code);
    }
}

// Returns null when the connection is refused or cancelled, and throws SocketError for other
// failures.
std::shared_ptr<Socket> Socket::ConnectOnce(const sockaddr_storage& address, int port, bool (*cancelled)(void*),
                                            void* ctx) {
    sockaddr_storage addr = address;
    socklen_t len;
    if (addr.ss_family == AF_INET) {
        reinterpret_cast<sockaddr_in*>(&addr)->sin_port = htons(static_cast<uint16_t>(port));
        len = sizeof(sockaddr_in);
    } else if (addr.ss_family == AF_INET6) {
        reinterpret_cast<sockaddr_in6*>(&addr)->sin6_port = htons(static_cast<uint16_t>(port));
        len = sizeof(sockaddr_in6);
    } else {
        throw SocketError("unsupported address family", EAFNOSUPPORT);
    }
    int fd = ::socket(addr.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) throw SocketError(std::string("socket failed: ") + std::strerror(errno), errno);
    // From here on the Socket owns the descriptor, so each early return or throw below releases
    // it.
    auto sock = std::make_shared<Socket>(fd);
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    int flags = ::fcntl(fd, F_GETFL, 0);
    ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), len) != 0) {
        if (errno != EINPROGRESS) {
            if (errno == ECONNREFUSED) return nullptr;
            throw SocketError(std::string("connect failed: ") + std::strerror(errno), errno);
        }
        for (;;) {
            if (cancelled(ctx)) return nullptr;
            pollfd p{fd, POLLOUT, 0};
            // Waits at most 100 ms at a time, so a cancel is noticed soon even if the peer never
            // answers.
            int r = ::poll(&p, 1, 100);
            if (r < 0 && errno != EINTR) throw SocketError(std::string("poll failed: ") + std::strerror(errno), errno);
            if (r > 0) break;
        }
        // A failed connect also makes the socket writable, so the real outcome has to be read from
        // SO_ERROR.
        int err = 0;
        socklen_t elen = sizeof err;
        ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &elen);
        if (err == ECONNREFUSED) return nullptr;
        if (err != 0) throw SocketError(std::string("connect failed: ") + std::strerror(err), err);
    }
    ::fcntl(fd, F_SETFL, flags);
    // The original blocking mode is back by now; in non-blocking mode sendAll and recvSome would
    // report EAGAIN as a failure.
    return sock;
}

std::string AddressText(const sockaddr_storage& address) {
    // Zeroed so that an address of another family gives an empty string.
    char buf[INET6_ADDRSTRLEN] = {0};
    if (address.ss_family == AF_INET)
        ::inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(&address)->sin_addr, buf, sizeof buf);
    else if (address.ss_family == AF_INET6)
        ::inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(&address)->sin6_addr, buf, sizeof buf);
    return buf;
}

}  // namespace netengine
