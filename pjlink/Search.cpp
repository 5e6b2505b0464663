/*
 * Finds projectors by sending the search query over UDP broadcast, and receives notices on a bound
 * UDP port for NoticeListener. Both paths open their socket through udpSocket and read with
 * receive, which waits for one datagram until a deadline. search uses one socket on the answer
 * port, sends the query to each broadcast target of the allowed subnets, then reads until the
 * deadline and keeps one entry per sender address. NoticeListener opens its socket once, and each
 * wait reads until a datagram parses as a notice from a known address, counting the others as
 * dropped.
 */
#include "pjlink/Search.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>

#include "pjlink/Socket.h"
#include "pjlink/Wire.h"

namespace lanterra::pjlink {

namespace {

using Clock = std::chrono::steady_clock;
constexpr std::string_view kSearchQuery = "%2SRCH\r";

int udpSocket(uint16_t port, bool broadcast, uint16_t& bound) {
    int fd = boundSocket(SOCK_DGRAM, INADDR_ANY, port, bound);
    int one = 1;
    // Broadcast permission is set only for the search socket; the notice socket only receives.
    if (fd >= 0 && broadcast) ::setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &one, sizeof one);
    return fd;
}

// One datagram within the deadline: its bytes and sender, or false.
bool receive(int fd, Clock::time_point deadline, std::string& bytes, uint32_t& from) {
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        pollfd p{fd, POLLIN, 0};
        // Once the deadline has passed, the poll timeout is 0, which gives one last check for a
        // datagram already waiting. After EINTR the loop retries with the remaining time
        // recomputed.
        int n = ::poll(&p, 1, left.count() < 0 ? 0 : int(left.count()));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        // Room for one line plus two extra bytes; recvfrom truncates a longer datagram to this
        // size.
        char buffer[PJLINK_MAX_LINE + 2];
        sockaddr_in sender{};
        socklen_t size = sizeof sender;
        ssize_t got =
            ::recvfrom(fd, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&sender), &size);
        // A failed read does not end the wait; the loop polls again until the deadline.
        if (got < 0) continue;
        bytes.assign(buffer, size_t(got));
        from = ntohl(sender.sin_addr.s_addr);
        return true;
    }
}

}  // namespace

std::vector<pjsearch::Subnet> searchSubnets() {
    std::vector<pjsearch::Subnet> subnets = pjsearch::hostSubnets();
    const char* limit = std::getenv("LANTERRA_PJLINK_SUBNETS");
    if (limit == nullptr) limit = std::getenv("LANTERRA_SEEKWIRE_SUBNETS");
    if (limit == nullptr) return subnets;
    const std::vector<pjsearch::Subnet> allowed = pjsearch::subnetsFromText(limit);
    std::erase_if(subnets, [&](const pjsearch::Subnet& s) {
        return std::none_of(allowed.begin(), allowed.end(), [&](const pjsearch::Subnet& a) {
            return (s.address & a.mask) == (a.address & a.mask);
        });
    });
    return subnets;
}

int search(uint16_t port, uint16_t answerPort, int waitMs, std::vector<Found>& found) {
    found.clear();
    uint16_t bound = 0;
    int fd = udpSocket(answerPort, true, bound);
    if (fd < 0) return PJLINK_ERR_SOCKET;
    const auto deadline = Clock::now() + std::chrono::milliseconds(waitMs);
    for (uint32_t target : pjsearch::broadcastTargets(searchSubnets())) {
        sockaddr_in to = pjsearch::socketAddress(target, port);
        ::sendto(fd, kSearchQuery.data(), kSearchQuery.size(), MSG_NOSIGNAL,
                 reinterpret_cast<sockaddr*>(&to), sizeof to);
    }
    std::string bytes;
    uint32_t from = 0;
    // The loop ends only when receive times out, so a search always lasts about waitMs. Datagrams
    // that are not search answers are skipped, and a repeat answer from the same address keeps the
    // first MAC.
    while (receive(fd, deadline, bytes, from)) {
        auto mac = parseSearchAnswer(datagramLine(bytes));
        if (!mac) continue;
        bool seen = std::any_of(found.begin(), found.end(),
                                [&](const Found& f) { return f.address == from; });
        if (!seen) found.push_back(Found{from, *mac});
    }
    ::close(fd);
    return PJLINK_OK;
}

NoticeListener::~NoticeListener() {
    // Only a descriptor that open actually obtained is closed.
    if (fd_ >= 0) ::close(fd_);
}

int NoticeListener::open(uint16_t port) {
    // udpSocket writes the port actually bound into port_.
    fd_ = udpSocket(port, false, port_);
    return fd_ < 0 ? PJLINK_ERR_SOCKET : PJLINK_OK;
}

int NoticeListener::wait(int waitMs, const std::function<bool(uint32_t)>& known,
                         PjLinkNotice& notice) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(waitMs);
    std::string bytes;
    uint32_t from = 0;
    while (receive(fd_, deadline, bytes, from)) {
        auto parsed = parseNotice(datagramLine(bytes));
        // dropped_ counts both unparsable datagrams and notices from unknown senders.
        if (!parsed || !known(from)) {
            ++dropped_;
            continue;
        }
        copyField(notice.address, pjsearch::dottedAddress(from));
        copyField(notice.command, parsed->command);
        copyField(notice.value, parsed->value);
        return PJLINK_OK;
    }
    // Reached when the deadline passes without an accepted notice.
    return PJLINK_ERR_TIMEOUT;
}

}  // namespace lanterra::pjlink
