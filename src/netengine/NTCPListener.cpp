/*
 * Opens a listening IPv4 socket on all interfaces and keeps its descriptor until destruction; -1
 * means it is not listening.
 */
#include "netengine/NTCPListener.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "engine/Debug.h"

namespace netengine {

NTCPListener::NTCPListener() = default;

NTCPListener::~NTCPListener() {
    if (_lis >= 0) ::close(_lis);
}

void NTCPListener::Start() {
    engine::Debug::Log("start");
    // A second call while listening does nothing.
    if (_lis >= 0) return;
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) throw std::runtime_error(std::string("NTCPListener: socket failed: ") + std::strerror(errno));
    int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_ANY);
    addr.sin_port = htons(Port);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 16) != 0) {
        // Saved first, because close may overwrite errno.
        int code = errno;
        ::close(fd);
        throw std::runtime_error("NTCPListener: cannot listen on port " + std::to_string(Port) + ": " +
                                 std::strerror(code));
    }
    // Stored only after bind and listen succeed, so a failed Start leaves the object unchanged and
    // can be tried again.
    _lis = fd;
}

}  // namespace netengine
