/*
 * Each StatusProbe is one non-blocking TCP exchange with one projector, driven by the caller's
 * poll loop through events(), handle() and expire(). It connects, sends the status query and, on a
 * matching reply, marks the entry selectable and sets its power state. If the entry has no name
 * yet, it then sends the information query and takes the name from the reply. finish() ends the
 * probe from any state and closes the socket; an entry whose status reply never came stays not
 * selectable.
 */
#include "seekwire/StatusProbe.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace lanterra::pjsearch {

namespace {

// The basic status query and the information query (name and counters).
constexpr uint8_t kStatus0 = 0x00, kStatus1 = 0xC0;
constexpr uint8_t kInformation0 = 0x03, kInformation1 = 0x8A;
constexpr uint8_t kReplyBit = 0x20, kErrorBit = 0x80;
// Bytes of the basic status data that tell the power state.
constexpr size_t kPowerByte = 3, kCoolingByte = 67;
constexpr size_t kInformationNameBytes = 49;

// A reply matches when its first byte, with the error bit masked off, equals the request's first
// code with the reply bit set, and its second byte equals the second code.
bool answers(const uint8_t* frame, uint8_t code0, uint8_t code1) {
    return (frame[0] & ~kErrorBit) == (code0 | kReplyBit) && frame[1] == code1;
}

}  // namespace

int powerFromStatus(const uint8_t* data, size_t length) {
    // With four bytes or fewer, the power byte is missing, so the state is unknown.
    if (length <= kPowerByte) return SW_POWER_UNKNOWN;
    if (data[kPowerByte] == 1) return SW_POWER_ON;
    // The cooling bit is read only when the power byte is not 1 and the data reaches that byte.
    if (length > kCoolingByte && (data[kCoolingByte] & 1)) return SW_POWER_COOLING;
    return SW_POWER_STANDBY;
}

StatusProbe::StatusProbe(ProjectorEntry entry, const sockaddr_in& to, Clock::time_point deadline)
    : entry_(std::move(entry)), deadline_(deadline) {
    // selectable is set only when a status reply arrives, so a failed connect or a silent host
    // leaves it false.
    entry_.selectable = false;
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd_ < 0) {
        finish();
        return;
    }
    // connect may finish at once; otherwise EINPROGRESS leaves the probe connecting, and events()
    // asks for POLLOUT.
    if (::connect(fd_, reinterpret_cast<const sockaddr*>(&to), sizeof to) == 0) {
        state_ = State::Status;
        send(kStatus0, kStatus1);
    } else if (errno != EINPROGRESS) {
        finish();
    }
}

StatusProbe::~StatusProbe() {
    if (fd_ >= 0) ::close(fd_);
}

short StatusProbe::events() const {
    if (state_ == State::Done) return 0;
    // POLLOUT covers both a pending connect and a frame only partly sent; once the probe is done,
    // events() asks for nothing.
    if (state_ == State::Connecting || sent_ < out_.size()) return POLLOUT;
    return POLLIN;
}

void StatusProbe::send(uint8_t code0, uint8_t code1) {
    out_ = transport::buildFrame(code0, code1);
    sent_ = 0;
    // MSG_NOSIGNAL makes a closed peer give EPIPE instead of raising SIGPIPE.
    ssize_t n = ::send(fd_, out_.data(), out_.size(), MSG_NOSIGNAL);
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
        finish();
        return;
    }
    // Whatever was not sent goes out in handle() on the next POLLOUT.
    if (n > 0) sent_ = size_t(n);
}

void StatusProbe::handle(short revents) {
    if (state_ == State::Done || revents == 0) return;
    if (state_ == State::Connecting) {
        int error = 0;
        socklen_t length = sizeof error;
        // SO_ERROR gives the outcome of the non-blocking connect.
        if (::getsockopt(fd_, SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0) {
            finish();
            return;
        }
        state_ = State::Status;
        send(kStatus0, kStatus1);
        return;
    }
    if (sent_ < out_.size()) {
        ssize_t n = ::send(fd_, out_.data() + sent_, out_.size() - sent_, MSG_NOSIGNAL);
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) finish();
        if (n > 0) sent_ += size_t(n);
        return;
    }
    readReplies();
}

void StatusProbe::readReplies() {
    uint8_t buffer[1024];
    ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
    // 0 means the peer closed; EAGAIN, EWOULDBLOCK and EINTR only wait for the next poll.
    if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
        finish();
        return;
    }
    if (n < 0) return;
    replies_.feed(buffer, size_t(n));
    uint8_t frame[transport::kMaxFrameSize];
    // takeFrame returns 0 when no complete frame is buffered, so one read can yield several frames
    // or none.
    while (size_t length = replies_.takeFrame(frame)) {
        const uint8_t* data = frame + transport::kFrameHeaderSize;
        size_t dataLength = length - transport::kFrameHeaderSize - 1;
        bool error = (frame[0] & kErrorBit) != 0;
        // A reply of the other query, or one arriving in the wrong state, is skipped.
        if (state_ == State::Status && answers(frame, kStatus0, kStatus1)) {
            // An error reply still speaks the protocol: the projector can be
            // chosen, only its state is not known.
            entry_.selectable = true;
            entry_.power = error ? SW_POWER_UNKNOWN : powerFromStatus(data, dataLength);
            if (!entry_.name.empty()) {
                finish();
                return;
            }
            state_ = State::Name;
            send(kInformation0, kInformation1);
            // send() may have finished the probe on an error, and the closed socket must not be
            // read.
            if (state_ == State::Done) return;
        } else if (state_ == State::Name && answers(frame, kInformation0, kInformation1)) {
            if (!error) {
                std::string name;
                // The name stops at the first zero byte, at 49 bytes or at the end of the data;
                // control bytes become '?'.
                for (size_t i = 0; i < dataLength && i < kInformationNameBytes && data[i]; ++i)
                    name += data[i] < 0x20 || data[i] == 0x7F ? '?' : char(data[i]);
                entry_.name = name.substr(0, SW_NAME_BYTES - 1);
            }
            finish();
            return;
        }
    }
}

void StatusProbe::expire() {
    // The entry keeps whatever the probe learned before the deadline.
    finish();
}

void StatusProbe::finish() {
    state_ = State::Done;
    if (fd_ >= 0) ::close(fd_);
    // fd_ is set to -1 so the destructor does not close the socket a second time.
    fd_ = -1;
}

}  // namespace lanterra::pjsearch
