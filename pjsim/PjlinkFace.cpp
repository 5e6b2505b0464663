/*
 * Runs the simulator's PJLink network side on one background thread. Each client of a TCP listener
 * gets a greeting and then has its command lines answered through PjlinkAnswers. An optional UDP
 * socket answers class 2 search datagrams with the MAC address, and class 2 status notices go out
 * over UDP when the power, input or error digits change. start binds the sockets, records the
 * starting status and launches run, which polls the wake eventfd, the listener, the UDP socket and
 * every client. stop wakes and joins that thread before it closes anything.
 */
#include "pjsim/PjlinkFace.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include "pjlink/Digest.h"
#include "pjlink/Socket.h"
#include "pjlink/Wire.h"
#include "platform/fs/WakeEvent.h"
#include "seekwire/Adapters.h"

namespace lanterra::pjsim {

namespace {

using Clock = std::chrono::steady_clock;
// The poll timeout, so notices and idle closes happen at most this late.
constexpr int kTickMs = 50;         // how often state changes are looked for
constexpr size_t kDigestSize = 32;  // the password digest before the first command
// The longest line a client may send before it is dropped, and the size of a search datagram read.
constexpr size_t kMaxLine = 256;
constexpr std::string_view kSearchQuery = "%2SRCH";

// Returns -1 unless address is dotted IPv4; bound receives the port actually taken, which matters
// for port 0.
int socketOn(int type, const std::string& address, uint16_t port, uint16_t& bound) {
    in_addr parsed{};
    if (::inet_pton(AF_INET, address.c_str(), &parsed) != 1) return -1;
    return pjlink::boundSocket(type, ntohl(parsed.s_addr), port, bound);
}

// Appends CR; on EAGAIN or EINTR it waits up to 1 s for room and retries, and any other outcome
// ends the send silently. MSG_NOSIGNAL keeps a closed peer from raising SIGPIPE.
void sendLine(int fd, const std::string& line) {
    std::string bytes = line + "\r";
    size_t sent = 0;
    while (sent < bytes.size()) {
        ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n > 0) {
            sent += size_t(n);
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
            pollfd p{fd, POLLOUT, 0};
            if (::poll(&p, 1, 1000) > 0) continue;
        }
        return;
    }
}

// A locally administered unicast MAC address (first byte 02) made of the
// listening address and port.
std::string derivedMac(uint32_t address, uint16_t port) {
    // 17 characters and the terminating NUL.
    char text[18];
    std::snprintf(text, sizeof text, "02:%02x:%02x:%02x:%02x:%02x",
                  unsigned((port >> 8) ^ port) & 0xFF, unsigned(address >> 24),
                  unsigned(address >> 16) & 0xFF, unsigned(address >> 8) & 0xFF,
                  unsigned(address) & 0xFF);
    return text;
}

// Sends a datagram from fd whose source address is from (in host byte
// order; 0 leaves it to the routing), even when fd is bound to 0.0.0.0.
ssize_t sendFrom(int fd, uint32_t from, const std::string& bytes, const sockaddr_in& to) {
    iovec part{const_cast<char*>(bytes.data()), bytes.size()};
    msghdr message{};
    message.msg_name = const_cast<sockaddr_in*>(&to);
    message.msg_namelen = sizeof to;
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    // Room for one in_pktinfo message, attached only when a source is asked for.
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(in_pktinfo))] = {};
    if (from != 0) {
        message.msg_control = control;
        message.msg_controllen = sizeof control;
        cmsghdr* header = CMSG_FIRSTHDR(&message);
        header->cmsg_level = IPPROTO_IP;
        header->cmsg_type = IP_PKTINFO;
        header->cmsg_len = CMSG_LEN(sizeof(in_pktinfo));
        in_pktinfo info{};
        // ipi_spec_dst picks the source address of the outgoing datagram.
        info.ipi_spec_dst.s_addr = htonl(from);
        std::memcpy(CMSG_DATA(header), &info, sizeof info);
    }
    return ::sendmsg(fd, &message, MSG_NOSIGNAL);
}

}  // namespace

// One TCP connection; destroying it closes the socket.
struct PjlinkFace::Client {
    int fd = -1;
    uint32_t address = 0;
    std::string random;  // the greeting's random number ("" without a password)
    bool authenticated = false;
    pjlink::LineBuffer lines{kMaxLine};
    // Used by run to close a client idle for longer than idleCloseMs.
    Clock::time_point lastActivity = Clock::now();
    ~Client() {
        if (fd >= 0) ::close(fd);
    }
};

PjlinkFace::PjlinkFace(Simulator& simulator, PjlinkSettings settings)
    : simulator_(simulator),
      settings_(std::move(settings)),
      answers_(settings_.projectorClass, settings_.busyWhileLampChanges) {
    // Mixing in the clock makes the greeting's random numbers differ from run to run.
    randomSeed_ ^= uint32_t(Clock::now().time_since_epoch().count());
}

PjlinkFace::~PjlinkFace() {
    stop();
}

int PjlinkFace::start(const std::string& address, uint16_t port, int udpPort,
                      const std::string& udpAddress) {
    // Stopping first lets start be called again on a running face.
    stop();
    uint16_t bound = 0;
    listenFd_ = socketOn(SOCK_STREAM, address, port, bound);
    if (listenFd_ < 0 || ::listen(listenFd_, 16) != 0) {
        stop();
        return -1;
    }
    in_addr parsed{};
    ::inet_pton(AF_INET, address.c_str(), &parsed);
    boundAddress_ = ntohl(parsed.s_addr);
    // The MAC is derived from the port actually bound, so port 0 still gives a distinct address.
    mac_ = settings_.mac.empty() ? derivedMac(boundAddress_, bound) : settings_.mac;
    // A negative UDP port leaves search answers off.
    if (udpPort >= 0) {
        uint16_t udpBound = 0;
        udpFd_ = socketOn(SOCK_DGRAM, udpAddress, uint16_t(udpPort), udpBound);
        if (udpFd_ < 0) {
            stop();
            return -1;
        }
        udpPort_ = udpBound;
    }
    wakeFd_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    ProjectorState s = simulator_.state();
    auto codes = pjlinkInputCodes(s);
    // The starting status is the baseline, so the first tick sends no notices for it.
    lastPower_ = std::string(1, pjlinkPowerDigit(s));
    lastErrors_ = pjlinkErrorDigits(s);
    lastInput_.clear();
    for (size_t i = 0; i < s.terminals.size(); ++i)
        if (s.terminals[i] == s.input) lastInput_ = codes[i];
    thread_ = std::thread([this] { run(); });
    // The TCP port actually bound, or -1 above on failure.
    return bound;
}

void PjlinkFace::stop() {
    // The thread is woken and joined before clients_ is cleared, since run uses clients_.
    if (thread_.joinable()) {
        fs::signalWakeEvent(wakeFd_);
        thread_.join();
    }
    clients_.clear();
    open_ = 0;
    for (int* fd : {&listenFd_, &udpFd_, &wakeFd_}) {
        if (*fd >= 0) ::close(*fd);
        *fd = -1;
    }
    udpPort_ = -1;
}

void PjlinkFace::notifyTo(const std::string& address, uint16_t port) {
    in_addr parsed{};
    // An address that does not parse keeps the previous destination.
    if (::inet_pton(AF_INET, address.c_str(), &parsed) != 1) return;
    std::lock_guard lock(mutex_);
    notifyAddress_ = ntohl(parsed.s_addr);
    notifyPort_ = port;
}

void PjlinkFace::sendLinkUp() {
    if (settings_.projectorClass >= 2) sendNotice("%2LKUP=" + mac_);
}

void PjlinkFace::sendNotice(const std::string& line) {
    uint32_t address;
    uint16_t port;
    {
        // The destination is copied under the lock and the datagram sent without it.
        std::lock_guard lock(mutex_);
        address = notifyAddress_;
        port = notifyPort_;
    }
    // No destination yet means no notice.
    if (address == 0 || port == 0) return;
    // From the address the face listens on, as a projector's notices come
    // from the projector's own address.
    uint16_t unused = 0;
    // A fresh socket per notice, bound to the listening address with any port.
    int fd = pjlink::boundSocket(SOCK_DGRAM, boundAddress_, 0, unused);
    if (fd < 0) return;
    const sockaddr_in to = pjsearch::socketAddress(address, port);
    // notices_ counts only datagrams that sendmsg accepted.
    if (sendFrom(fd, 0, line + "\r", to) >= 0) ++notices_;
    ::close(fd);
}

std::string PjlinkFace::randomNumber() {
    // Unsigned arithmetic wraps modulo 2^32; the result prints as eight hex digits.
    randomSeed_ = randomSeed_ * 1664525u + 1013904223u;
    char text[9];
    std::snprintf(text, sizeof text, "%08x", randomSeed_);
    return text;
}

void PjlinkFace::run() {
    for (;;) {
        // Slots 0 to 2 are fixed, so clients start at slot 3; poll ignores a negative fd, as
        // udpFd_ is without search.
        std::vector<pollfd> fds{{wakeFd_, POLLIN, 0}, {listenFd_, POLLIN, 0}, {udpFd_, POLLIN, 0}};
        for (const auto& c : clients_) fds.push_back({c->fd, POLLIN, 0});
        int n = ::poll(fds.data(), fds.size(), kTickMs);
        // Any poll error but EINTR ends the thread.
        if (n < 0 && errno != EINTR) return;
        // stop's signal ends the thread.
        if (fds[0].revents & POLLIN) return;
        if (fds[1].revents & POLLIN) accept();
        if (fds[2].revents & POLLIN) answerSearch();
        const auto now = Clock::now();
        // i walks the pollfds and c walks clients_; c advances only for a kept client, because
        // erase moves the next client into slot c. A client accepted in this pass has no pollfd
        // yet and is first served next pass.
        for (size_t i = 3, c = 0; i < fds.size(); ++i) {
            Client& client = *clients_[c];
            bool keep = true;
            // Hang-ups and errors also go to serve, where recv returns 0 or fails and the client
            // is dropped.
            if (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) {
                keep = serve(client);
                client.lastActivity = now;
            } else if (now - client.lastActivity >
                       std::chrono::milliseconds(settings_.idleCloseMs)) {
                keep = false;
            }
            if (keep) {
                ++c;
            } else {
                // Erasing destroys the Client, which closes its socket.
                clients_.erase(clients_.begin() + long(c));
            }
            open_ = int(clients_.size());
        }
        noticeChanges();
    }
}

void PjlinkFace::accept() {
    sockaddr_in from{};
    socklen_t size = sizeof from;
    // Non-blocking, so serve's recv returns EAGAIN instead of stalling the thread.
    int fd = ::accept4(listenFd_, reinterpret_cast<sockaddr*>(&from), &size,
                       SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) return;
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    auto client = std::make_unique<Client>();
    client->fd = fd;
    client->address = ntohl(from.sin_addr.s_addr);
    // Without a password the client is authenticated at once and no digest is expected.
    if (settings_.password.empty()) {
        client->authenticated = true;
        sendLine(fd, "PJLINK 0");
    } else {
        client->random = randomNumber();
        sendLine(fd, "PJLINK 1 " + client->random);
    }
    ++accepted_;
    clients_.push_back(std::move(client));
    open_ = int(clients_.size());
}

bool PjlinkFace::serve(Client& client) {
    char bytes[512];
    // One read of up to 512 bytes per readiness; longer input waits for the next pass.
    ssize_t n = ::recv(client.fd, bytes, sizeof bytes, 0);
    // 0 means the peer closed; EAGAIN and EINTR keep the client.
    if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) return false;
    if (n > 0) client.lines.append(bytes, size_t(n));
    // A line over kMaxLine drops the connection without a reply.
    if (client.lines.overflowed()) return false;
    while (auto line = client.lines.next()) {
        std::string_view command = *line;
        if (!client.authenticated) {
            // Only the first command carries the 32-character digest of the greeting's random and
            // the password; a missing or wrong one gets ERRA and the connection closes.
            if (command.size() < kDigestSize ||
                command.substr(0, kDigestSize) !=
                    pjlink::passwordDigest(client.random, settings_.password)) {
                sendLine(client.fd, "PJLINK ERRA");
                return false;
            }
            command.remove_prefix(kDigestSize);
            client.authenticated = true;
        }
        std::string reply;
        {
            std::lock_guard lock(mutex_);
            reply = simulator_.with([&](Projector& p) { return answers_.answer(command, p); });
            // With a notify port set and no destination yet, the first client to send a command
            // becomes the notice destination.
            if (settings_.notifyPort != 0 && notifyAddress_ == 0) {
                notifyAddress_ = client.address;
                notifyPort_ = settings_.notifyPort;
            }
        }
        // The delay blocks the whole thread, so other clients and the ticks wait too.
        if (settings_.replyDelayMs > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(settings_.replyDelayMs));
        sendLine(client.fd, reply);
    }
    return true;
}

void PjlinkFace::answerSearch() {
    char bytes[kMaxLine];
    sockaddr_in from{};
    socklen_t size = sizeof from;
    ssize_t n;
    // Reads datagrams until recvfrom fails.
    while ((n = ::recvfrom(udpFd_, bytes, sizeof bytes, 0, reinterpret_cast<sockaddr*>(&from),
                           &size)) >= 0) {
        socklen_t answerTo = size;
        // recvfrom overwrites size, so it is reset for the next read.
        size = sizeof from;
        if (settings_.projectorClass < 2 ||
            pjlink::datagramLine(std::string_view(bytes, size_t(n))) != kSearchQuery)
            continue;
        // Only senders with a full IPv4 address are answered.
        if (answerTo != sizeof from) continue;
        // The socket hears broadcasts on every address; the answer comes
        // from the projector's own.
        if (sendFrom(udpFd_, boundAddress_, "%2ACKN=" + mac_ + "\r", from) >= 0) ++searches_;
    }
}

void PjlinkFace::noticeChanges() {
    if (settings_.projectorClass < 2) return;
    ProjectorState s = simulator_.state();
    auto codes = pjlinkInputCodes(s);
    std::string power(1, pjlinkPowerDigit(s));
    std::string errors = pjlinkErrorDigits(s);
    std::string input;
    for (size_t i = 0; i < s.terminals.size(); ++i)
        if (s.terminals[i] == s.input) input = codes[i];
    if (power != lastPower_) sendNotice("%2POWR=" + power);
    // An input with no code is not announced, yet it still replaces lastInput_ below.
    if (input != lastInput_ && !input.empty()) sendNotice("%2INPT=" + input);
    if (errors != lastErrors_) sendNotice("%2ERST=" + errors);
    // The baselines advance even when sendNotice had no destination, so missed changes are not
    // sent later.
    lastPower_ = power;
    lastInput_ = input;
    lastErrors_ = errors;
}

}  // namespace lanterra::pjsim
