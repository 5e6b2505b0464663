/*
 * Creates the library's bound IPv4 sockets and reports the port actually bound.
 */
#include "pjlink/Socket.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "seekwire/Adapters.h"

namespace lanterra::pjlink {

int boundSocket(int type, uint32_t address, uint16_t port, uint16_t& bound) {
    // Flags are set at creation, so there is no window in which the socket is blocking or
    // inheritable.
    int fd = ::socket(AF_INET, type | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in at = pjsearch::socketAddress(address, port);
    socklen_t size = sizeof at;
    // getsockname reads back the real port, which is the only way to learn it when port 0 was
    // asked.
    if (::bind(fd, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&at), &size) != 0) {
        ::close(fd);
        return -1;
    }
    bound = ntohs(at.sin_port);
    return fd;
}

}  // namespace lanterra::pjlink
