/*
 * Serves the projector search over UDP: start() opens a listening socket, and optionally a second
 * socket bound to the answering address, plus an eventfd, then answers on a thread of its own
 * until stop() signals that eventfd. Each datagram that parses as a query gets an answer that
 * carries the query's sequence and search id, the control port, the projector name and a power
 * code. The name and power code are read from the simulator's state for each query. start() calls
 * stop() itself, so restarting joins the old thread before its descriptors are replaced.
 */
#include "pjsim/SearchResponder.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "platform/fs/WakeEvent.h"
#include "seekwire/Datagram.h"

namespace lanterra::pjsim {

int SearchResponder::start(const std::string& address, uint16_t port, uint16_t controlPort,
                           const std::string& answerFrom) {
    // A second start() joins the running thread and closes its descriptors before the members are
    // reused.
    stop();
    if (!answerFrom.empty()) {
        sockaddr_in from{};
        from.sin_family = AF_INET;
        if (::inet_pton(AF_INET, answerFrom.c_str(), &from.sin_addr) != 1) return -1;
        answerFd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        if (answerFd_ < 0 ||
            ::bind(answerFd_, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0) {
            stop();
            return -1;
        }
    }
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_port = htons(port);
    if (::inet_pton(AF_INET, address.c_str(), &at.sin_addr) != 1) return -1;
    fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd_ < 0) return -1;
    int one = 1;
    // Several simulators on one port all hear a broadcast.
    ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    socklen_t length = sizeof at;
    // With port 0 the kernel picks a free port; getsockname reads it back into at, and that port
    // is what start() returns.
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0 ||
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&at), &length) != 0) {
        stop();
        return -1;
    }
    wakeFd_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    controlPort_ = controlPort;
    // The thread starts only after every descriptor and controlPort_ are set, so run() sees them
    // filled in.
    thread_ = std::thread([this] { run(); });
    return ntohs(at.sin_port);
}

void SearchResponder::stop() {
    if (thread_.joinable()) {
        fs::signalWakeEvent(wakeFd_);
        thread_.join();
    }
    if (fd_ >= 0) ::close(fd_);
    if (answerFd_ >= 0) ::close(answerFd_);
    if (wakeFd_ >= 0) ::close(wakeFd_);
    fd_ = answerFd_ = wakeFd_ = -1;
}

void SearchResponder::run() {
    for (;;) {
        pollfd fds[2] = {{wakeFd_, POLLIN, 0}, {fd_, POLLIN, 0}};
        // An interrupted poll goes round again; the draining recvfrom below then fails at once on
        // the nonblocking socket.
        if (::poll(fds, 2, -1) < 0 && errno != EINTR) return;
        // A wake event ends the thread; it is never read, because nothing waits on it afterwards.
        if (fds[0].revents & POLLIN) return;
        uint8_t bytes[64];
        sockaddr_in from{};
        socklen_t fromLength = sizeof from;
        ssize_t n;
        // The socket is nonblocking, so this loop takes every queued datagram and stops once
        // recvfrom fails with EAGAIN.
        while ((n = ::recvfrom(fd_, bytes, sizeof bytes, 0, reinterpret_cast<sockaddr*>(&from),
                               &fromLength)) >= 0) {
            auto query = pjsearch::parseQuery(bytes, size_t(n));
            // recvfrom overwrites fromLength with the sender's address length, so it is kept for
            // sendto and reset before the next receive.
            socklen_t answerTo = fromLength;
            fromLength = sizeof from;
            if (!query) continue;
            ProjectorState s = simulator_.state();
            pjsearch::Answer answer;
            answer.sequence = query->sequence;
            answer.searchId = query->searchId;
            answer.controlPort = controlPort_;
            // Power code: 1 while on, 2 while off and cooling, 0 while off and not cooling.
            answer.power = s.power ? 1 : s.lampCooling ? 2 : 0;
            answer.name = s.name;
            std::string reply = pjsearch::buildAnswer(answer);
            // When answerFd_ is bound, the answer leaves from answerFrom's address; the count
            // rises only for answers that were sent.
            if (::sendto(answerFd_ >= 0 ? answerFd_ : fd_, reply.data(), reply.size(), MSG_NOSIGNAL,
                         reinterpret_cast<sockaddr*>(&from), answerTo) >= 0)
                ++answered_;
        }
    }
}

}  // namespace lanterra::pjsim
