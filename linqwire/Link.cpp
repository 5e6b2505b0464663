/*
 * Implements the descriptor handling every link kind shares: mapping errno to the library's error
 * codes, reading and writing the raw descriptor, and keeping an epoll set that waiters can reuse.
 * fail records the mapped error, sets the state and closes the descriptor, so a failed readSome or
 * writeAll leaves the link Lost with no descriptor. Subclasses set fd_ and may override writeSome.
 * Everything here works on whatever descriptor they opened.
 */
#include "linqwire/Link.h"

#include <poll.h>
#include <sys/epoll.h>
#include <unistd.h>

#include <cerrno>

#include "linqwire/include/linqwire.h"

namespace lanterra::transport {

// Zero maps to zero so that "no error" stays no error; any errno not listed falls through to
// LQ_ERR_OTHER.
int mapSystemError(int systemErrno) {
    switch (systemErrno) {
        case 0:
            return 0;
        case EINTR:
            return LQ_ERR_INTERRUPTED;
        case ENETUNREACH:
        case ENETDOWN:
            return LQ_ERR_NET_UNREACHABLE;
        case ECONNABORTED:
            return LQ_ERR_CONN_ABORTED;
        // A peer that went away (closed, reset, pty hung up) is reported as a
        // reset: that is the case a caller may recover from by reconnecting.
        case ECONNRESET:
        case EPIPE:
        case EIO:
            return LQ_ERR_CONN_RESET;
        case ETIMEDOUT:
            return LQ_ERR_TIMED_OUT;
        case ECONNREFUSED:
            return LQ_ERR_CONN_REFUSED;
        case EHOSTUNREACH:
        case EHOSTDOWN:
            return LQ_ERR_HOST_UNREACHABLE;
        default:
            return LQ_ERR_OTHER;
    }
}

// Only the epoll set is closed here. The derived destructors run first and call closeFd, so the
// descriptor leaves the set while the set is still open.
Link::~Link() {
    if (epollFd_ >= 0) ::close(epollFd_);
}

// The descriptor is removed from the epoll set before it is closed, and watched_ is cleared even
// when fd_ is -1. The next descriptor is then registered afresh by readWaitFd.
void Link::closeFd() {
    if (fd_ >= 0 && watched_) ::epoll_ctl(epollFd_, EPOLL_CTL_DEL, fd_, nullptr);
    watched_ = false;
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

// The epoll set is created once and kept across reconnects. A failed create or registration
// returns -1 and leaves watched_ false, so a later call tries again.
int Link::readWaitFd() {
    if (fd_ < 0) return -1;
    if (epollFd_ < 0) epollFd_ = ::epoll_create1(EPOLL_CLOEXEC);
    if (epollFd_ < 0) return -1;
    if (!watched_) {
        epoll_event e{};
        e.events = EPOLLIN;
        e.data.fd = fd_;
        if (::epoll_ctl(epollFd_, EPOLL_CTL_ADD, fd_, &e) != 0) return -1;
        watched_ = true;
    }
    return epollFd_;
}

void Link::fail(int systemErrno, State state) {
    lastError_ = mapSystemError(systemErrno);
    state_ = state;
    closeFd();
}

// Only Lost gives -1. Idle, Connecting, Failed and Closed give 0, the same as "nothing now". A
// 0-byte read is a reset on a socket but just "no data" on a serial line.
ssize_t Link::readSome(uint8_t* buffer, size_t capacity) {
    if (state_ != State::Open) return state_ == State::Lost ? -1 : 0;
    for (;;) {
        ssize_t n = ::read(fd_, buffer, capacity);
        if (n > 0) return n;
        if (n == 0 && !zeroReadIsClose_) return 0;
        if (n == 0) {
            // Orderly close by the peer.
            fail(ECONNRESET, State::Lost);
            return -1;
        }
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) return 0;
        fail(errno, State::Lost);
        return -1;
    }
}

ssize_t Link::writeSome(const uint8_t* bytes, size_t length) {
    return ::write(fd_, bytes, length);
}

// Each wait for room gets the full timeoutMs, not a share of one total. Three waits of 4000 ms
// under a 5000 ms limit add up to 12 s. A poll timeout returns false but leaves the state Open.
bool Link::writeAll(const uint8_t* bytes, size_t length, int timeoutMs) {
    if (state_ != State::Open) return false;
    size_t done = 0;
    while (done < length) {
        ssize_t n = writeSome(bytes + done, length - done);
        if (n > 0) {
            done += size_t(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
            fail(errno, State::Lost);
            return false;
        }
        pollfd p{fd_, POLLOUT, 0};
        int r = ::poll(&p, 1, timeoutMs);
        if (r == 0) return false;
        if (r < 0 && errno != EINTR) return false;
    }
    return true;
}

}  // namespace lanterra::transport
