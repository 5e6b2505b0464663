// A non-blocking IPv4 socket bound to address:port (port 0 picks a free
// one), for the library's UDP sockets and the simulator's listeners.
#pragma once

#include <netinet/in.h>

#include <cstdint>

namespace lanterra::pjlink {

// type: SOCK_STREAM or SOCK_DGRAM; address in host byte order. Returns the
// socket with bound set to its port, or -1.
int boundSocket(int type, uint32_t address, uint16_t port, uint16_t& bound);

}  // namespace lanterra::pjlink
