// Sockets on a free loopback port, for tests that play a projector, a
// neighbour on the network or a port nobody answers on.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>

namespace lanterra::sandbox {

// A socket of type (SOCK_STREAM or SOCK_DGRAM, with any socket flags) bound
// to 127.0.0.1 on a port the system picks, with port set to it; -1 when
// there is none to be had.
inline int loopbackSocket(int type, uint16_t& port) {
    const int fd = ::socket(AF_INET, type, 0);
    if (fd < 0) return -1;
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof at;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&at), &length) != 0) {
        ::close(fd);
        return -1;
    }
    port = ntohs(at.sin_port);
    return fd;
}

// A loopback port nothing is bound to (bound, then let go): a datagram to it
// goes unanswered and a connect to it is refused at once.
inline uint16_t unusedLoopbackPort(int type) {
    uint16_t port = 0;
    const int fd = loopbackSocket(type, port);
    if (fd >= 0) ::close(fd);
    return port;
}

}  // namespace lanterra::sandbox
