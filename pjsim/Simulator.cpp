/*
 * Carries bytes between clients and the Projector: TCP listeners, accepted connections and
 * pseudo-terminal masters share one epoll set, served by a single I/O thread that the constructor
 * starts. Each pass reads what epoll reported, has the frame assembler cut command frames, and
 * asks the projector to respond under mutex_. It queues the reply frames with their due times,
 * writes what is due, and only then lets the projector settle. ioMutex_ guards listeners, clients,
 * slave descriptors and links, while mutex_ guards the projector and the command callback. stop()
 * bumps a generation counter so the thread drops events that may point at freed objects.
 */
#include "pjsim/Simulator.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>

#include "linqwire/FrameAssembler.h"
#include "platform/fs/Fd.h"
#include "platform/fs/FileSystem.h"
#include "platform/fs/WakeEvent.h"

namespace lanterra::pjsim {

namespace {
using Clock = std::chrono::steady_clock;

// Writes until every byte is out. On EAGAIN it waits up to one second for the descriptor to become
// writable and otherwise gives up, leaving the rest unwritten; other errors also end it.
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

// A TCP socket bound to address:port (0 picks a free port), not listening.
int boundSocket(const std::string& address, uint16_t port) {
    // AF_UNSPEC lets address name an IPv4 or IPv6 host; only the first result is tried.
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE;
    addrinfo* found = nullptr;
    std::string service = std::to_string(port);
    if (::getaddrinfo(address.c_str(), service.c_str(), &hints, &found) != 0 || !found) return -1;
    int fd = ::socket(found->ai_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    int one = 1;
    // SO_REUSEADDR lets the same port be bound again right after it is released, which
    // refuseConnections and openListener do in turn.
    bool ok = fd >= 0 && ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one) == 0 &&
              ::bind(fd, found->ai_addr, found->ai_addrlen) == 0;
    ::freeaddrinfo(found);
    if (!ok && fd >= 0) {
        ::close(fd);
        fd = -1;
    }
    return fd;
}
}  // namespace

// What a readiness event points at; the wake-up descriptor has none.
struct Simulator::Watched {
    // The flag lets run() cast an event's pointer back to Listener or Client.
    explicit Watched(bool isListener) : listener(isListener) {}
    const bool listener;
};

struct Simulator::Listener : Watched {
    Listener() : Watched(true) {}
    std::string address;
    uint16_t port = 0;
    int fd = -1;
    // While connections are refused: the port bound without a listen, so
    // nobody else is given it and no connect to it can meet itself.
    fs::Fd hold;
};

// One queued write: the bytes leave once due has passed; drop marks a reset instead of bytes.
struct Simulator::Pending {
    Clock::time_point due;
    std::vector<uint8_t> bytes;
    bool drop = false;
};

struct Simulator::Client : Watched {
    Client() : Watched(false) {}
    int fd = -1;
    bool pty = false;
    transport::FrameAssembler rx{transport::FrameAssembler::Direction::Commands};
    std::deque<Pending> out;
    bool closed = false;
    Clock::time_point quietUntil{};  // a pty whose slave is closed reports hang-ups
    bool readable = false;           // reported ready in this pass
    bool watched = false;            // in the epoll set
    std::vector<uint8_t> command;    // the frame being answered, its memory kept
};

// The wake descriptor is registered with a null pointer, which run() tells apart from listeners
// and clients.
Simulator::Simulator() {
    wakeFd_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    // epoll rather than poll: a waiter registered once is woken far more
    // cheaply, and a stop-and-wait sender pays for every wake-up.
    epollFd_ = ::epoll_create1(EPOLL_CLOEXEC);
    watch(wakeFd_, nullptr);
    thread_ = std::thread([this] { run(); });
}

// stop() closes every socket first; then stopping_ and a wake make epoll_wait return so the thread
// can be joined before the descriptors it waits on are closed.
Simulator::~Simulator() {
    stop();
    stopping_ = true;
    wake();
    if (thread_.joinable()) thread_.join();
    if (wakeFd_ >= 0) ::close(wakeFd_);
    if (epollFd_ >= 0) ::close(epollFd_);
}

void Simulator::watch(int fd, Watched* source) {
    epoll_event e{};
    e.events = EPOLLIN;
    e.data.ptr = source;
    ::epoll_ctl(epollFd_, EPOLL_CTL_ADD, fd, &e);
}

void Simulator::unwatch(int fd) {
    ::epoll_ctl(epollFd_, EPOLL_CTL_DEL, fd, nullptr);
}

void Simulator::closeListener(Listener& l) {
    if (l.fd < 0) return;
    unwatch(l.fd);
    // Stops the listen at once, even while the I/O thread waits on it.
    ::shutdown(l.fd, SHUT_RDWR);
    ::close(l.fd);
    l.fd = -1;
}

void Simulator::wake() {
    fs::signalWakeEvent(wakeFd_);
}

// Releasing the held port first lets the bind below take it back. When port was 0, the port found
// by getsockname is stored, so a later reopen binds the same port.
bool Simulator::openListener(Listener& l) {
    l.hold.reset();
    int fd = boundSocket(l.address, l.port);
    if (fd < 0) return false;
    if (::listen(fd, 16) != 0) {
        ::close(fd);
        return false;
    }
    sockaddr_storage bound{};
    socklen_t len = sizeof bound;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &len);
    l.port = ntohs(bound.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port
                                               : reinterpret_cast<sockaddr_in*>(&bound)->sin_port);
    l.fd = fd;
    watch(fd, &l);
    return true;
}

int Simulator::startTcp(const std::string& address, uint16_t port) {
    auto l = std::make_unique<Listener>();
    l->address = address.empty() ? "127.0.0.1" : address;
    l->port = port;
    std::lock_guard lock(ioMutex_);
    // While connections are refused, no listener is opened or kept and the call returns -1.
    if (!refusing_ && !openListener(*l)) return -1;
    if (refusing_) return -1;
    int bound = l->port;
    listeners_.push_back(std::move(l));
    // The listener is already in the epoll set; the wake makes the thread start a fresh pass.
    wake();
    return bound;
}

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
    watch(master, client.get());
    client->watched = true;
    clients_.push_back(std::move(client));
    if (slave >= 0) slaveFds_.push_back(slave);
    // Puts a comN or usbN symlink to the slave in the ports folder, replacing any existing entry;
    // n of 0 or less makes none. Only links that were created are recorded, so stop() removes
    // exactly those.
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
    // The slave's path; empty when the pseudo-terminal could not be set up.
    return name;
}

void Simulator::stop() {
    std::lock_guard lock(ioMutex_);
    for (auto& l : listeners_) closeListener(*l);
    listeners_.clear();
    // Tells a run() pass already waiting that the pointers in its events may be gone.
    ++generation_;
    for (auto& c : clients_) {
        if (c->fd < 0) continue;
        if (c->watched) unwatch(c->fd);
        ::close(c->fd);
    }
    clients_.clear();
    for (int fd : slaveFds_) ::close(fd);
    slaveFds_.clear();
    std::error_code ec;
    for (const auto& link : links_) std::filesystem::remove(link, ec);
    links_.clear();
    wake();
}

// Counts only network connections still open; pseudo-terminals are left out.
int Simulator::openConnections() {
    std::lock_guard lock(ioMutex_);
    return int(std::count_if(clients_.begin(), clients_.end(),
                             [](const auto& c) { return !c->pty && !c->closed; }));
}

// Refusing closes each listener and binds its port again without listening, so connects fail and
// no other socket takes the port. Accepting again reopens each closed listener on that same port.
void Simulator::refuseConnections(bool refuse) {
    std::lock_guard lock(ioMutex_);
    if (refuse == refusing_) return;
    refusing_ = refuse;
    for (auto& l : listeners_) {
        if (refuse) {
            closeListener(*l);
            l->hold = fs::Fd(boundSocket(l->address, l->port));
        } else if (l->fd < 0) {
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
std::string Simulator::onScreen() {
    return with([](Projector& p) { return p.onScreen(); });
}
void Simulator::forgetViewerFiles() {
    with([](Projector& p) { p.forgetViewerFiles(); });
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
void Simulator::onCommand(
    std::function<void(const std::vector<uint8_t>&, const Response&)> callback) {
    std::lock_guard lock(mutex_);
    onCommand_ = std::move(callback);
}
// The bytes are queued as due now to every client, pseudo-terminals included, and leave on the
// next pass.
void Simulator::inject(const std::vector<uint8_t>& bytes) {
    std::lock_guard lock(ioMutex_);
    for (auto& c : clients_) c->out.push_back(Pending{Clock::now(), bytes, false});
    wake();
}

void Simulator::run() {
    epoll_event events[64];
    while (!stopping_) {
        // Waits at most 200 ms per pass, so quiet times and due writes are checked at least that
        // often.
        int timeoutMs = 200;
        auto now = Clock::now();
        auto msUntil = [&now](Clock::time_point due) {
            // Rounding up keeps a time not yet reached from giving a 0 ms wait and a busy loop:
            // 0.3 ms left waits 1 ms, a past time waits 0, and 5 s left waits the 200 ms cap.
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(due - now).count();
            return int(std::clamp<int64_t>(left, 0, 200));
        };
        uint64_t generation = 0;
        {
            std::lock_guard lock(ioMutex_);
            generation = generation_;
            for (auto& c : clients_) {
                c->readable = false;
                if (c->closed) continue;
                // A hung-up pseudo-terminal rejoins the set once its quiet time is over.
                if (!c->watched && c->quietUntil <= now) {
                    watch(c->fd, c.get());
                    c->watched = true;
                }
                if (!c->out.empty()) timeoutMs = std::min(timeoutMs, msUntil(c->out.front().due));
            }
            // A hung-up pty waits for its next client outside the set, or it
            // would report the hang-up without pause.
            for (auto& c : clients_)
                if (!c->watched && !c->closed)
                    timeoutMs = std::min(timeoutMs, msUntil(c->quietUntil));
        }
        const int ready = ::epoll_wait(epollFd_, events, 64, timeoutMs);
        if (stopping_) break;

        std::lock_guard lock(ioMutex_);
        // stop() may have closed and freed what the events point at.
        if (generation != generation_) continue;
        for (int i = 0; i < ready; ++i) {
            auto* source = static_cast<Watched*>(events[i].data.ptr);
            if (source == nullptr) {
                uint64_t v;
                // Reading resets the eventfd counter, so the next wait blocks again.
                [[maybe_unused]] ssize_t r = ::read(wakeFd_, &v, sizeof v);
            } else if (source->listener) {
                auto& l = static_cast<Listener&>(*source);
                // The listener is nonblocking, so every pending connection is taken until accept4
                // fails.
                while (l.fd >= 0) {
                    int fd = ::accept4(l.fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
                    if (fd < 0) break;
                    int one = 1;
                    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
                    auto c = std::make_unique<Client>();
                    c->fd = fd;
                    watch(fd, c.get());
                    c->watched = true;
                    clients_.push_back(std::move(c));
                    ++accepted_;
                }
            } else {
                static_cast<Client&>(*source).readable = true;
            }
        }
        now = Clock::now();
        for (auto& c : clients_) {
            if (c->closed) continue;
            uint8_t buffer[8192];
            // Only what was reported ready is read: a read that finds nothing
            // costs a system call on every command otherwise.
            while (c->readable) {
                ssize_t n = ::read(c->fd, buffer, sizeof buffer);
                if (n > 0) {
                    c->rx.feed(buffer, size_t(n));
                    // A short read emptied the queue; the set tells of more.
                    if (size_t(n) < sizeof buffer) break;
                    continue;
                }
                if (n < 0 && (errno == EAGAIN || errno == EINTR)) break;
                // On a pseudo-terminal, end of file or an error means the client closed the slave;
                // the master leaves the set for 50 ms instead of being closed.
                if (c->pty) {
                    // The client closed the slave side; wait for the next one.
                    c->quietUntil = now + std::chrono::milliseconds(50);
                    unwatch(c->fd);
                    c->watched = false;
                    break;
                }
                // On a network connection, end of file or an error closes the client at the end of
                // the pass.
                c->closed = true;
                break;
            }
            // Writes every queued entry whose time has come, in order. A drop entry sets a zero
            // linger, so the later close sends a reset, and writes nothing queued after it.
            auto writeDue = [](Client& c) {
                while (!c.out.empty() && c.out.front().due <= Clock::now() && !c.closed) {
                    Pending p = std::move(c.out.front());
                    c.out.pop_front();
                    if (p.drop) {
                        linger reset{1, 0};  // close with a reset, as a failing link does
                        ::setsockopt(c.fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
                        c.closed = true;
                        break;
                    }
                    writeFully(c.fd, p.bytes.data(), p.bytes.size());
                }
            };
            // The client's buffer is reused, so taking a frame does not allocate on each command.
            std::vector<uint8_t>& command = c->command;
            for (;;) {
                // The buffer is made large enough for any frame before takeFrame fills it; a
                // result of 0 means no complete frame yet.
                command.resize(transport::kMaxFrameSize);
                const size_t n = c->rx.takeFrame(command.data());
                if (n == 0) break;
                command.resize(n);
                Response response;
                {
                    std::lock_guard stateLock(mutex_);
                    response = projector_.respond(command);
                    // The callback sees the command and the response before the frames are moved
                    // out of it.
                    if (onCommand_) onCommand_(command, response);
                }
                auto due = Clock::now() + std::chrono::milliseconds(response.delayMs);
                // A reply is never due before one already queued, so order holds: with a reply due
                // at t+500 ms queued, a new reply without delay is also due at t+500 ms.
                if (!c->out.empty()) due = std::max(due, c->out.back().due);
                if (response.drop) {
                    // On a network connection the drop entry goes ahead of the frames, so they are
                    // never written; on a pseudo-terminal it is an empty entry and the frames
                    // still go out.
                    c->out.push_back(Pending{due, {}, !c->pty});
                }
                for (auto& f : response.frames) c->out.push_back(Pending{due, std::move(f), false});
                // The answer leaves before the block is put away.
                writeDue(*c);
                std::lock_guard stateLock(mutex_);
                // Settling after the write lets the sender get its acknowledgement while the block
                // is stored.
                projector_.settle();
            }
            // Writes entries that came due without a new command, such as delayed replies or
            // injected bytes.
            writeDue(*c);
        }
        // Closed clients are dropped from the set and closed only here, after all their queued
        // writes were tried.
        for (auto it = clients_.begin(); it != clients_.end();) {
            if ((*it)->closed) {
                if ((*it)->watched) unwatch((*it)->fd);
                ::close((*it)->fd);
                it = clients_.erase(it);
            } else {
                ++it;
            }
        }
    }
}

}  // namespace lanterra::pjsim
