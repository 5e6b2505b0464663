// The network kind: a TCP connection made without blocking the caller.
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "linqwire/Link.h"
#include "linqwire/include/linqwire.h"

namespace lanterra::transport {

namespace {

// Resolves the host on each fresh connect and starts a non-blocking connect to the first address.
// The outcome is settled later in waitFor, which both connect and openStatus reach while the state
// is Connecting.
class TcpLink : public Link {
  public:
    TcpLink(std::string host, uint16_t port) : host_(std::move(host)), port_(port) {}
    ~TcpLink() override { closeFd(); }

    // While Connecting, another call only waits on the pending socket instead of starting over.
    // Every other non-open state drops the old descriptor and begins again.
    int connect(int waitMs) override {
        if (state_ == State::Open) return 0;
        if (state_ == State::Connecting) return waitFor(waitMs);
        closeFd();
        lastError_ = 0;

        addrinfo hints{};
        hints.ai_family = AF_UNSPEC;
        hints.ai_socktype = SOCK_STREAM;
        addrinfo* found = nullptr;
        std::string service = std::to_string(port_);
        // A lookup error and a lookup that returns no address are both reported as host not found.
        if (::getaddrinfo(host_.c_str(), service.c_str(), &hints, &found) != 0 || !found) {
            lastError_ = LQ_ERR_HOST_NOT_FOUND;
            return failWith(LQ_HOST_NOT_FOUND);
        }
        fd_ = ::socket(found->ai_family, found->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC,
                       found->ai_protocol);
        if (fd_ < 0) {
            lastError_ = mapSystemError(errno);
            ::freeaddrinfo(found);
            return failWith(LQ_SOCKET_FAILED);
        }
        // TCP_NODELAY sends each small frame at once instead of holding it to combine with later
        // bytes. A failure to set it is ignored.
        int one = 1;
        ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        int r = ::connect(fd_, found->ai_addr, found->ai_addrlen);
        // errno is saved before freeaddrinfo runs, so that call cannot disturb the connect's
        // result.
        int err = errno;
        ::freeaddrinfo(found);
        if (r == 0) {
            state_ = State::Open;
            return 0;
        }
        if (err != EINPROGRESS) {
            lastError_ = mapSystemError(err);
            return failWith(LQ_CONNECT_FAILED);
        }
        // EINPROGRESS is the usual answer from a non-blocking socket. The result is learned by
        // polling for writability.
        state_ = State::Connecting;
        return waitFor(waitMs);
    }

    // While Connecting, each call checks the socket without blocking, so calling openStatus
    // repeatedly is what completes a background connect.
    int openStatus() override {
        switch (state_) {
            case State::Open:
                return 0;
            case State::Connecting:
                return waitFor(0);
            case State::Failed:
                return failureCode_;
            case State::Idle:
            case State::Lost:
            case State::Closed:
                return LQ_CONNECT_FAILED;
        }
        return LQ_CONNECT_FAILED;
    }

    // Only a pending connect is cut short; links that are open, failed or closed are left alone.
    void abortConnect() override {
        if (state_ != State::Connecting) return;
        closeFd();
        lastError_ = LQ_ERR_INTERRUPTED;
        failureCode_ = LQ_CONNECT_ABORTED;
        state_ = State::Failed;
    }

    void close() override {
        closeFd();
        state_ = State::Closed;
    }

    // Transport::setLine refuses links without modem lines before it gets here, so only direct
    // callers see this value.
    int setLine(int) override { return -3; }

  protected:
    // MSG_NOSIGNAL turns a write to a vanished peer into an EPIPE error instead of a SIGPIPE
    // signal. mapSystemError then reports EPIPE as a reset.
    ssize_t writeSome(const uint8_t* bytes, size_t length) override {
        return ::send(fd_, bytes, length, MSG_NOSIGNAL);
    }

  private:
    // Closes the socket, keeps code for openStatus to return, and passes it back to the caller.
    int failWith(int code) {
        closeFd();
        failureCode_ = code;
        state_ = State::Failed;
        return code;
    }

    // Looks at (or waits up to waitMs for) the outcome of the connect.
    int waitFor(int waitMs) {
        pollfd p{fd_, POLLOUT, 0};
        int r;
        do {
            // A waitMs of zero or below just looks without blocking. After EINTR the full wait
            // starts again.
            r = ::poll(&p, 1, waitMs > 0 ? waitMs : 0);
        } while (r < 0 && errno == EINTR);
        // The connect is still pending: the state stays Connecting and LQ_CONNECTING tells the
        // caller to ask again.
        if (r == 0) return LQ_CONNECTING;
        int soError = 0;
        socklen_t len = sizeof soError;
        // Once the socket is writable, SO_ERROR holds the connect's result. If poll or getsockopt
        // itself fails, its errno is used instead.
        if (r < 0 || ::getsockopt(fd_, SOL_SOCKET, SO_ERROR, &soError, &len) != 0) soError = errno;
        if (soError != 0) {
            lastError_ = mapSystemError(soError);
            return failWith(LQ_CONNECT_FAILED);
        }
        state_ = State::Open;
        return 0;
    }

    std::string host_;
    uint16_t port_;
};

}  // namespace

std::unique_ptr<Link> makeTcpLink(std::string host, uint16_t port) {
    return std::make_unique<TcpLink>(std::move(host), port);
}

}  // namespace lanterra::transport
