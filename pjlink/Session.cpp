/*
 * Implements Session over one non-blocking TCP socket whose every wait is bounded by a
 * steady-clock deadline. exchange turns timeoutMs_ into a deadline for exchangeUntil, which drains
 * stray bytes, connects if no socket is open (connect reads the greeting and decides whether a
 * digest is owed), sends digest and command in one write through sendAll, then reads one reply
 * line through readLine and parses it. fd_, buffer_, greeting_ and digestPending_ are shared by
 * all these steps, and close resets every one of them, so any later exchange starts with a new
 * connection and greeting. open is one CLSS exchange that records the class; resolveHost turns a
 * host text into an address before a Session is made.
 */
#include "pjlink/Session.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

#include "pjlink/Digest.h"
#include "pjlink/Socket.h"
#include "pjlink/include/lanterra_pjlink.h"
#include "seekwire/Adapters.h"
#include "seekwire/NameLookup.h"

namespace lanterra::pjlink {

namespace {

using Clock = std::chrono::steady_clock;
// How often a pending name lookup is polled; a lookup that ends between polls is seen up to 2 ms
// later.
constexpr auto kLookupPoll = std::chrono::milliseconds(2);

// Clamped to 0 so a passed deadline makes poll return at once, since a negative poll timeout would
// wait without limit.
int remainingMs(Clock::time_point deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    return left.count() < 0 ? 0 : int(left.count());
}

// Waits for events on fd until the deadline; false when the time ran out.
bool waitFor(int fd, short events, Clock::time_point deadline) {
    // After EINTR the remaining time is computed again, so a signal neither ends the wait early
    // nor stretches it past the deadline. Any other poll failure returns false like a timeout.
    // POLLERR or POLLHUP count as ready, and the following send, recv or getsockopt then reports
    // the error.
    for (;;) {
        pollfd p{fd, events, 0};
        int n = ::poll(&p, 1, remainingMs(deadline));
        if (n > 0) return true;
        if (n == 0) return false;
        if (errno != EINTR) return false;
    }
}

}  // namespace

int resolveHost(const char* host, uint32_t& address, Session::Deadline deadline) {
    in_addr parsed{};
    // inet_pton yields network byte order; ntohl gives the host order that address_ and
    // socketAddress use.
    if (::inet_pton(AF_INET, host, &parsed) == 1) {
        address = ntohl(parsed.s_addr);
        return PJLINK_OK;
    }
    // A name server may take longer than the caller allows: the lookup runs
    // on a thread of its own that is given up on at the limit.
    pjsearch::NameLookup lookup(host);
    for (;;) {
        switch (lookup.poll(address)) {
            case pjsearch::NameLookup::State::Found:
                return PJLINK_OK;
            case pjsearch::NameLookup::State::Failed:
                return PJLINK_ERR_HOST;
            case pjsearch::NameLookup::State::Pending:
                break;
        }
        // Checked after the poll, so a lookup that is already done is taken even when the deadline
        // has passed.
        if (Clock::now() >= deadline) return PJLINK_ERR_TIMEOUT;
        std::this_thread::sleep_for(kLookupPoll);
    }
}

Session::Session(uint32_t address, uint16_t port, std::string password, int timeoutMs)
    : address_(address),
      port_(port),
      password_(std::move(password)),
      timeoutMs_(timeoutMs),
      buffer_(PJLINK_MAX_LINE) {}

Session::~Session() {
    close();
}

void Session::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    buffer_.clear();
    digestPending_ = false;
}

int Session::open(Deadline deadline) {
    Reply reply;
    // The reply must be one digit, e.g. "%1CLSS=2" gives class_ 2; "21" or "A" closes the socket
    // and fails, and class_ keeps its last value.
    int result = exchangeUntil(deadline, '1', "CLSS", "?", reply);
    if (result != PJLINK_OK) return result;
    if (reply.kind != Reply::Kind::Value || reply.value.size() != 1 || reply.value[0] < '1' ||
        reply.value[0] > '9') {
        close();
        return PJLINK_ERR_BAD_REPLY;
    }
    class_ = reply.value[0] - '0';
    return PJLINK_OK;
}

int Session::connect(Deadline deadline) {
    close();
    // Non-blocking from creation, so connect, send and recv can each be bounded by poll against
    // the deadline.
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd_ < 0) return PJLINK_ERR_SOCKET;
    int one = 1;
    ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    sockaddr_in to = pjsearch::socketAddress(address_, port_);
    // A connect that completes at once skips the wait. With EINPROGRESS, writability only says the
    // attempt ended, and SO_ERROR tells whether it succeeded.
    if (::connect(fd_, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
        if (errno != EINPROGRESS) {
            close();
            return PJLINK_ERR_CONNECT;
        }
        if (!waitFor(fd_, POLLOUT, deadline)) {
            close();
            return PJLINK_ERR_TIMEOUT;
        }
        int error = 0;
        socklen_t size = sizeof error;
        if (::getsockopt(fd_, SOL_SOCKET, SO_ERROR, &error, &size) != 0 || error != 0) {
            close();
            return PJLINK_ERR_CONNECT;
        }
    }
    // The projector speaks first. A greeting that asks for a password when none is set fails here,
    // before any command is sent.
    std::string line;
    int result = readLine(line, deadline);
    if (result == PJLINK_OK) result = parseGreeting(line, greeting_);
    if (result == PJLINK_OK && greeting_.needsPassword && password_.empty())
        result = PJLINK_ERR_PASSWORD_NEEDED;
    if (result != PJLINK_OK) {
        close();
        return result;
    }
    // The digest must precede the first command of this connection, so the flag stays set until
    // that command has been sent.
    digestPending_ = greeting_.needsPassword;
    return PJLINK_OK;
}

int Session::sendAll(const std::string& bytes, Deadline deadline) {
    size_t sent = 0;
    while (sent < bytes.size()) {
        // MSG_NOSIGNAL turns a write to a closed connection into EPIPE instead of a SIGPIPE that
        // would end the process.
        ssize_t n = ::send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n > 0) {
            sent += size_t(n);
        } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
            if (!waitFor(fd_, POLLOUT, deadline)) return PJLINK_ERR_TIMEOUT;
        } else {
            // EPIPE and ECONNRESET map to PJLINK_ERR_CLOSED so exchangeUntil can retry them on a
            // kept connection.
            return errno == EPIPE || errno == ECONNRESET ? PJLINK_ERR_CLOSED : PJLINK_ERR_SEND;
        }
    }
    return PJLINK_OK;
}

int Session::readLine(std::string& line, Deadline deadline) {
    for (;;) {
        // One recv may bring several lines, so buffered lines are served before reading again.
        if (auto next = buffer_.next()) {
            line = std::move(*next);
            return PJLINK_OK;
        }
        // Once overflowed, append discards every byte, so no line could ever complete and waiting
        // would only end in a timeout.
        if (buffer_.overflowed()) return PJLINK_ERR_LINE_TOO_LONG;
        if (!waitFor(fd_, POLLIN, deadline)) return PJLINK_ERR_TIMEOUT;
        char bytes[512];
        ssize_t n = ::recv(fd_, bytes, sizeof bytes, 0);
        if (n > 0) {
            buffer_.append(bytes, size_t(n));
        } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
            return PJLINK_ERR_CLOSED;
        }
    }
}

// Whatever a projector sent outside an exchange (a stray line) is not the
// answer to the next command; a close it announced is seen here too.
void Session::drain() {
    char bytes[512];
    for (;;) {
        // Reads until EAGAIN. A 0 means the projector closed, so the socket is closed and
        // exchangeUntil reconnects instead of writing to a dead connection. A partial line is
        // dropped with the buffer.
        ssize_t n = ::recv(fd_, bytes, sizeof bytes, MSG_DONTWAIT);
        if (n > 0) continue;
        if (n == 0) close();
        break;
    }
    buffer_.clear();
}

int Session::exchange(char classDigit, std::string_view command, std::string_view parameter,
                      Reply& reply) {
    // Each command gets the full timeoutMs_ from now; open instead shares one deadline between
    // connecting and CLSS.
    return exchangeUntil(Clock::now() + std::chrono::milliseconds(timeoutMs_), classDigit, command,
                         parameter, reply);
}

int Session::exchangeUntil(Deadline deadline, char classDigit, std::string_view command,
                           std::string_view parameter, Reply& reply) {
    if (fd_ >= 0) drain();
    bool fresh = false;
    int result = PJLINK_OK;
    for (;;) {
        if (fd_ < 0) {
            result = connect(deadline);
            if (result != PJLINK_OK) return result;
            fresh = true;
        }
        std::string line;
        if (digestPending_) {
            // Sent as one write with the command, e.g. the digest text followed by "%1POWR 1\r".
            line = passwordDigest(greeting_.random, password_);
            // Without the digest the projector would answer ERRA, which reads
            // as a wrong password; the cause is the crypto library.
            if (line.empty()) {
                close();
                return PJLINK_ERR_NO_MD5;
            }
        }
        line += commandLine(classDigit, command, parameter);
        result = sendAll(line, deadline);
        if (result == PJLINK_OK) {
            // Cleared once sent, so a reply timeout never resends the digest on the same
            // connection.
            digestPending_ = false;
            result = readLine(line, deadline);
        }
        // A connection kept from an earlier command may have been closed by
        // the projector meanwhile; a fresh one that closes is an answer.
        if ((result == PJLINK_ERR_CLOSED || result == PJLINK_ERR_SEND) && !fresh) {
            close();
            continue;
        }
        if (result == PJLINK_OK) result = parseReply(line, classDigit, command, reply);
        break;
    }
    // Every stream or parse failure closes the connection, so a late or partial reply is never
    // read as the answer to the next command.
    if (result != PJLINK_OK) {
        close();
        return result;
    }
    switch (reply.kind) {
        // ERRA closes the connection, so the next command reconnects and authenticates against a
        // new greeting. ERR1..ERR4 keep the connection, because the line framing is still intact.
        case Reply::Kind::AuthError:
            close();
            return greeting_.needsPassword ? PJLINK_ERR_WRONG_PASSWORD : PJLINK_ERR_UNEXPECTED_ERRA;
        case Reply::Kind::Error:
            return projectorError(reply.error);
        default:
            return PJLINK_OK;
    }
}

}  // namespace lanterra::pjlink
