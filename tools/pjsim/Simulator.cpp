/*
 * Simulates a projector for tests. A background thread accepts TCP clients and serves
 * pseudo-terminals, cuts each client's bytes into command frames, and hands each frame to the
 * Projector under mutex_. The reply frames are queued per client with a due time and written once
 * they are due. Calls from other threads change listeners, clients and links under ioMutex_, then
 * write to an eventfd so the thread's poll returns and rebuilds its descriptor set. run holds
 * ioMutex_ while it takes mutex_.
 */
#include "tools/pjsim/Simulator.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>

#include "platform/fs/FileSystem.h"
#include "transport/FrameAssembler.h"

namespace lanterra::pjsim {

namespace {
using Clock = std::chrono::steady_clock;

// Retries on EINTR. When a non-blocking descriptor is full, it waits up to one second for room.
// After a poll timeout or any other error it returns without a word, and the rest of the bytes are
// lost.
void writeFully(int fd, const uint8_t* p, size_t n) {
    while (n) {
        ssize_t w = ::write(fd, p, n);
        if (w > 0) {
            p += w;
            n -= size_t(w);
            continue;
        }
        if (w < 0 && errno == EINTR) continue;
        if (w < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd pf{fd, POLLOUT, 0};
            if (::poll(&pf, 1, 1000) <= 0) return;
            continue;
        }
        return;
    }
}
}  // namespace

// port holds the requested port before openListener and the bound one after; fd is -1 while
// refused or after a failed open.
struct Simulator::Listener {
    std::string address;
    uint16_t port = 0;
    int fd = -1;
};

// drop marks an entry that closes the connection with a reset instead of writing bytes.
struct Simulator::Pending {
    Clock::time_point due;
    std::vector<uint8_t> bytes;
    bool drop = false;
};

// Clients marked closed are skipped for the rest of run's pass and removed at its end.
struct Simulator::Client {
    int fd = -1;
    bool pty = false;
    transport::FrameAssembler rx{transport::FrameAssembler::Direction::Commands};
    std::deque<Pending> out;
    bool closed = false;
    Clock::time_point quietUntil{};  // a pty whose slave is closed reports hang-ups
};

Simulator::Simulator() {
    // The eventfd is made before the thread starts, because run polls it from its first pass;
    // being non-blocking, wake never stalls a caller.
    wakeFd_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    thread_ = std::thread([this] { run(); });
}

// stop closes every descriptor first; setting stopping_ and then waking makes the pending poll
// return, so the loop sees the flag and the join ends.
Simulator::~Simulator() {
    stop();
    stopping_ = true;
    wake();
    if (thread_.joinable()) thread_.join();
    if (wakeFd_ >= 0) ::close(wakeFd_);
}

// Each write adds 1 to the eventfd counter; a single read in run drains all of them at once.
void Simulator::wake() {
    uint64_t one = 1;
    [[maybe_unused]] ssize_t r = ::write(wakeFd_, &one, sizeof one);
}

// Uses the first address getaddrinfo returns. Port 0 lets the system choose, and the chosen port
// is read back: asking for 0 might store 41233 in l.port. A later reopen after a refusal then
// binds 41233 again.
bool Simulator::openListener(Listener& l) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE;
    addrinfo* found = nullptr;
    std::string service = std::to_string(l.port);
    if (::getaddrinfo(l.address.c_str(), service.c_str(), &hints, &found) != 0 || !found)
        return false;
    int fd = ::socket(found->ai_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    int one = 1;
    bool ok = fd >= 0 && ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one) == 0 &&
              ::bind(fd, found->ai_addr, found->ai_addrlen) == 0 && ::listen(fd, 16) == 0;
    ::freeaddrinfo(found);
    if (!ok) {
        if (fd >= 0) ::close(fd);
        return false;
    }
    sockaddr_storage bound{};
    socklen_t len = sizeof bound;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &len);
    l.port = ntohs(bound.ss_family == AF_INET6
                       ? reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port
                       : reinterpret_cast<sockaddr_in*>(&bound)->sin_port);
    l.fd = fd;
    return true;
}

// An empty address listens on loopback. Returns the bound port, or -1 when the open fails or
// connections are being refused.
int Simulator::startTcp(const std::string& address, uint16_t port) {
    auto l = std::make_unique<Listener>();
    l->address = address.empty() ? "127.0.0.1" : address;
    l->port = port;
    std::lock_guard lock(ioMutex_);
    if (!refusing_ && !openListener(*l)) return -1;
    if (refusing_) return -1;
    int bound = l->port;
    listeners_.push_back(std::move(l));
    wake();
    return bound;
}

// Returns the slave's path, or an empty string when the pseudo-terminal cannot be made; the master
// becomes a client at once, with no accept.
std::string Simulator::startPty(int com, int usb) {
    int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0) return {};
    char name[128];
    if (::grantpt(master) != 0 || ::unlockpt(master) != 0 ||
        ::ptsname_r(master, name, sizeof name) != 0) {
        ::close(master);
        return {};
    }
    // Holding the slave open keeps the master from reporting hang-ups while
    // no client has it open, and lets us make it raw before anyone writes.
    int slave = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave >= 0) {
        termios t{};
        if (::tcgetattr(slave, &t) == 0) {
            ::cfmakeraw(&t);
            ::tcsetattr(slave, TCSANOW, &t);
        }
    }
    ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
    std::lock_guard lock(ioMutex_);
    auto client = std::make_unique<Client>();
    client->fd = master;
    client->pty = true;
    clients_.push_back(std::move(client));
    if (slave >= 0) slaveFds_.push_back(slave);
    // A number of 0 or less makes no link. com=3 makes "com3" in the ports folder, pointing at the
    // slave; an existing entry of that name is removed first. Only links actually made are
    // recorded for stop to remove, and errors go into ec instead of throwing.
    auto link = [&](const char* prefix, int n) {
        if (n <= 0) return;
        std::filesystem::path folder = fs::portsFolder();
        std::error_code ec;
        std::filesystem::create_directories(folder, ec);
        std::filesystem::path path = folder / (prefix + std::to_string(n));
        std::filesystem::remove(path, ec);
        std::filesystem::create_symlink(name, path, ec);
        if (!ec) links_.push_back(path.string());
    };
    link("com", com);
    link("usb", usb);
    wake();
    return name;
}

// Closes all listeners, clients and held slaves and removes the links; the I/O thread keeps
// running, so new listeners or ptys can be started afterwards.
void Simulator::stop() {
    std::lock_guard lock(ioMutex_);
    for (auto& l : listeners_) {
        if (l->fd < 0) continue;
        ::shutdown(l->fd, SHUT_RDWR);
        ::close(l->fd);
    }
    listeners_.clear();
    for (auto& c : clients_)
        if (c->fd >= 0) ::close(c->fd);
    clients_.clear();
    for (int fd : slaveFds_) ::close(fd);
    slaveFds_.clear();
    std::error_code ec;
    for (const auto& link : links_) std::filesystem::remove(link, ec);
    links_.clear();
    wake();
}

// A repeated call with the same value does nothing. Refusing closes the listening descriptors but
// keeps each Listener and its port, so lifting the refusal reopens the same ports; connected
// clients are left alone.
void Simulator::refuseConnections(bool refuse) {
    std::lock_guard lock(ioMutex_);
    if (refuse == refusing_) return;
    refusing_ = refuse;
    for (auto& l : listeners_) {
        if (refuse && l->fd >= 0) {
            // Stops the listen at once, even while the I/O thread polls it.
            ::shutdown(l->fd, SHUT_RDWR);
            ::close(l->fd);
            l->fd = -1;
        } else if (!refuse && l->fd < 0) {
            openListener(*l);
        }
    }
    wake();
}

ProjectorState Simulator::state() {
    return with([](Projector& p) { return p.state(); });
}
void Simulator::setState(const ProjectorState& s) {
    with([&](Projector& p) { p.state() = s; });
}
void Simulator::addFault(const FaultRule& rule) {
    with([&](Projector& p) { p.addFault(rule); });
}
void Simulator::clearFaults() {
    with([](Projector& p) { p.clearFaults(); });
}
void Simulator::dropAtViewerBlock(int block) {
    with([&](Projector& p) { p.dropAtViewerBlock(block); });
}
std::vector<ViewerFile> Simulator::viewerFiles() {
    return with([](Projector& p) { return p.viewerFiles(); });
}
std::optional<Logo> Simulator::logo() {
    return with([](Projector& p) { return p.logo(); });
}
std::vector<std::vector<uint8_t>> Simulator::commands() {
    return with([](Projector& p) { return p.commands(); });
}
int Simulator::countCommands(int code) {
    return with([&](Projector& p) { return p.countCommands(code); });
}
// The callback runs on the I/O thread with both ioMutex_ and mutex_ held. Since std::mutex is not
// recursive, it must not call inject, startTcp, startPty, stop or refuseConnections.
void Simulator::onCommand(
    std::function<void(const std::vector<uint8_t>&, const Response&)> callback) {
    std::lock_guard lock(mutex_);
    onCommand_ = std::move(callback);
}
// Every client gets the bytes, ptys included. They queue behind any earlier entry, so they are
// written only after replies due later than now have gone.
void Simulator::inject(const std::vector<uint8_t>& bytes) {
    std::lock_guard lock(ioMutex_);
    for (auto& c : clients_) c->out.push_back(Pending{Clock::now(), bytes, false});
    wake();
}

// Each pass builds the poll set under ioMutex_, polls without the lock so callers can get in, then
// does accepts, reads, replies and writes under it.
void Simulator::run() {
    while (!stopping_) {
        std::vector<pollfd> fds;
        fds.push_back({wakeFd_, POLLIN, 0});
        // Polls for at most 200 ms, shortened to the earliest front entry's due time. A reply due
        // in 3.2 ms gives 4 ms after rounding up; one already overdue gives 0.
        int timeoutMs = 200;
        auto now = Clock::now();
        {
            std::lock_guard lock(ioMutex_);
            for (auto& l : listeners_)
                if (l->fd >= 0) fds.push_back({l->fd, POLLIN, 0});
            for (auto& c : clients_) {
                if (c->closed) continue;
                // A pty whose slave the client has closed is left out of the poll until
                // quietUntil; otherwise its repeated hang-up would make poll return at once, pass
                // after pass.
                if (c->quietUntil <= now) fds.push_back({c->fd, POLLIN, 0});
                if (!c->out.empty()) {
                    auto wait = std::chrono::ceil<std::chrono::milliseconds>(c->out.front().due - now);
                    timeoutMs = std::min<int>(timeoutMs, int(std::max<int64_t>(wait.count(), 0)));
                }
            }
        }
        ::poll(fds.data(), fds.size(), timeoutMs);
        // Drains the counter, so the next poll blocks again until a new wake.
        if (fds[0].revents & POLLIN) {
            uint64_t v;
            [[maybe_unused]] ssize_t r = ::read(wakeFd_, &v, sizeof v);
        }
        if (stopping_) break;

        std::lock_guard lock(ioMutex_);
        for (auto& l : listeners_) {
            if (l->fd < 0) continue;
            for (;;) {
                // Accepts until the backlog is empty; each new socket is non-blocking like the
                // listener.
                int fd = ::accept4(l->fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
                if (fd < 0) break;
                auto c = std::make_unique<Client>();
                c->fd = fd;
                clients_.push_back(std::move(c));
                ++accepted_;
            }
        }
        now = Clock::now();
        for (auto& c : clients_) {
            if (c->closed) continue;
            uint8_t buffer[8192];
            for (;;) {
                ssize_t n = ::read(c->fd, buffer, sizeof buffer);
                if (n > 0) {
                    c->rx.feed(buffer, size_t(n));
                    continue;
                }
                // EINTR also ends the read for this pass; the rest is read on the next one.
                if (n < 0 && (errno == EAGAIN || errno == EINTR)) break;
                if (c->pty) {
                    // The client closed the slave side; wait for the next one.
                    c->quietUntil = now + std::chrono::milliseconds(50);
                    break;
                }
                // A socket that reads zero (the peer closed) or fails otherwise is marked closed;
                // its fd is closed at the end of the pass.
                c->closed = true;
                break;
            }
            uint8_t frame[transport::kMaxFrameSize];
            // takeFrame returns 0 when no complete frame is buffered, so partial frames wait in rx
            // for more bytes.
            while (size_t n = c->rx.takeFrame(frame)) {
                std::vector<uint8_t> command(frame, frame + n);
                Response response;
                {
                    std::lock_guard stateLock(mutex_);
                    response = projector_.handle(command);
                    if (onCommand_) onCommand_(command, response);
                }
                // The delay counts from now, but a reply is never due before the last queued one,
                // so order holds. If a 100 ms reply is queued and a 0 ms one follows, the second
                // gets the first's due time.
                auto due = Clock::now() + std::chrono::milliseconds(response.delayMs);
                if (!c->out.empty()) due = std::max(due, c->out.back().due);
                if (response.drop) {
                    // For a socket, this entry sits ahead of the reply frames and resets the
                    // connection, so they are never sent. For a pty it carries drop=false and no
                    // bytes, so nothing is written and the frames still follow.
                    c->out.push_back(Pending{due, {}, !c->pty});
                }
                for (auto& f : response.frames) c->out.push_back(Pending{due, std::move(f), false});
            }
            // Writes due entries in queue order and stops at the first not yet due, which keeps
            // later entries behind it.
            while (!c->out.empty() && c->out.front().due <= Clock::now() && !c->closed) {
                Pending p = std::move(c->out.front());
                c->out.pop_front();
                if (p.drop) {
                    linger reset{1, 0};  // close with a reset, as a failing link does
                    ::setsockopt(c->fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
                    // The linger set above makes the close at the end of the pass send a reset
                    // instead of a normal shutdown.
                    c->closed = true;
                    break;
                }
                writeFully(c->fd, p.bytes.data(), p.bytes.size());
            }
        }
        // Closing and erasing happen only here, after all processing, so no iterator above is
        // invalidated mid-pass.
        for (auto it = clients_.begin(); it != clients_.end();) {
            if ((*it)->closed) {
                ::close((*it)->fd);
                it = clients_.erase(it);
            } else {
                ++it;
            }
        }
    }
}

}  // namespace lanterra::pjsim
