/*
 * Runs a scripted TCP peer on a loopback port. The constructor binds and listens, then starts a
 * worker thread that accepts one connection at a time and serves it until the peer closes, a
 * receive fails or the eventfd is signalled. Serving sends the greeting, then splits incoming
 * bytes at CR, records each line under the mutex for received(), and answers with the next
 * scripted reply. The reply index is never reset, so replies are used up in order across all
 * connections. The destructor signals the eventfd before joining; this wakes both the accept poll
 * and a connection being served.
 */
#include "pjlink/tests/FakeProjector.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/fs/WakeEvent.h"
#include "platform/testing/LoopbackSocket.h"

namespace lanterra::pjlink::testing {

FakeProjector::FakeProjector(Script script) : script_(std::move(script)) {
    listenFd_ = sandbox::loopbackSocket(SOCK_STREAM | SOCK_CLOEXEC, port_);
    ::listen(listenFd_, 4);
    wakeFd_ = ::eventfd(0, EFD_CLOEXEC);
    // The thread starts last, once both descriptors exist, because run() polls them at once.
    thread_ = std::thread([this] { run(); });
}

FakeProjector::~FakeProjector() {
    fs::signalWakeEvent(wakeFd_);
    thread_.join();
    ::close(listenFd_);
    ::close(wakeFd_);
}

std::vector<std::string> FakeProjector::received() {
    std::lock_guard lock(mutex_);
    return received_;
}

void FakeProjector::run() {
    for (;;) {
        pollfd fds[2] = {{wakeFd_, POLLIN, 0}, {listenFd_, POLLIN, 0}};
        // A poll error or the wake event ends the thread. The wake is checked before accepting, so
        // shutdown wins over a waiting connection. The eventfd is never read, so once signalled it
        // stays readable and every later poll returns at once.
        if (::poll(fds, 2, -1) <= 0 || (fds[0].revents & POLLIN)) return;
        int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        serve(fd);
        ::close(fd);
        if (fds[0].revents & POLLIN) return;
    }
}

void FakeProjector::serve(int fd) {
    ::send(fd, script_.greeting.data(), script_.greeting.size(), MSG_NOSIGNAL);
    // With closeAfterGreeting the client gets only the greeting, and run() then closes the
    // connection.
    if (script_.closeAfterGreeting) return;
    std::string pending;
    for (;;) {
        pollfd fds[2] = {{wakeFd_, POLLIN, 0}, {fd, POLLIN, 0}};
        if (::poll(fds, 2, -1) <= 0 || (fds[0].revents & POLLIN)) return;
        char bytes[512];
        ssize_t n = ::recv(fd, bytes, sizeof bytes, 0);
        if (n <= 0) return;
        pending.append(bytes, size_t(n));
        size_t cr;
        // Each CR ends one line. Bytes after the last CR wait in pending for the next recv, so a
        // line split across reads is joined: "POWR ?\rINP" records "POWR ?" and keeps "INP".
        while ((cr = pending.find('\r')) != std::string::npos) {
            {
                std::lock_guard lock(mutex_);
                received_.push_back(pending.substr(0, cr));
            }
            pending.erase(0, cr + 1);
            // Once the script runs out, lines are still recorded but get no answer.
            if (nextReply_ < script_.replies.size()) {
                const std::string& reply = script_.replies[nextReply_++];
                ::send(fd, reply.data(), reply.size(), MSG_NOSIGNAL);
            }
        }
    }
}

}  // namespace lanterra::pjlink::testing
