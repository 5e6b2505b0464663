/*
 * Holds the table of numbered devices and carries out every exported operation on it under one
 * mutex; each device pairs a Link with its receive buffer. Reads are pulled on demand:
 * receiveReply, receiveRaw and flush drain the link into the device's rx buffer only when called.
 * waitReceive and waitOpen drop the lock before blocking, so other calls can proceed meanwhile.
 * inUse_ is one past the highest used slot, which lets scans skip the empty tail. The same object
 * also keeps the numbered timers as optional deadlines.
 */
#include "linqwire/Transport.h"

#include <poll.h>
#include <sys/epoll.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <vector>

#include "platform/fs/FileSystem.h"
#include "platform/fs/NoCase.h"

namespace lanterra::transport {

namespace {

// A peer that floods us without the caller reading must not grow the buffer
// without bound; the kernel buffers and the peer's own flow control take over.
constexpr size_t kMaxBuffered = 1 << 20;
// Each blocking wait inside writeAll gets this long, so one send can take longer than this in
// total.
constexpr int kSendTimeoutMs = 5000;

// Accepts decimal digits only, with no sign or spaces, and at most 10 characters. "38400" with max
// 4000000 gives 38400. "", "12a" or a value above max return false and leave out unchanged.
bool parseUnsigned(const std::string& text, unsigned long max, unsigned long& out) {
    if (text.empty() || text.size() > 10) return false;
    unsigned long value = 0;
    for (char c : text) {
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
        value = value * 10 + unsigned(c - '0');
    }
    if (value > max) return false;
    out = value;
    return true;
}

// A null pointer becomes an empty string, so a missing address or parameter is handled as blank.
std::string trimmed(const char* text) {
    std::string s = text ? text : "";
    auto notSpace = [](unsigned char c) { return !std::isspace(c); };
    s.erase(s.begin(), std::find_if(s.begin(), s.end(), notSpace));
    s.erase(std::find_if(s.rbegin(), s.rend(), notSpace).base(), s.end());
    return s;
}

}  // namespace

// Absolute paths are returned as given. Anything else must be the prefix (usb for kind 2, com
// otherwise) plus a number from 1 to 999, with an optional trailing colon. Example: "com3:"
// becomes portsFolder()/com3, or /dev/ttyS2 outside a sandbox when that entry does not exist,
// because numbered ports start at 1 and device names at 0.
std::optional<std::string> serialDevicePath(int kind, const std::string& address) {
    if (!address.empty() && address[0] == '/') return address;
    const char* prefix = kind == 2 ? "usb" : "com";
    if (address.size() < 4 || !fs::startsWithNoCase(address, prefix)) return std::nullopt;
    std::string digits = address.substr(3);
    if (!digits.empty() && digits.back() == ':') digits.pop_back();  // "COM1:"
    unsigned long n = 0;
    if (!parseUnsigned(digits, 999, n) || n == 0) return std::nullopt;
    std::filesystem::path link = fs::portsFolder() / (std::string(prefix) + std::to_string(n));
    std::error_code ec;
    if (!fs::sandboxRoot() && !std::filesystem::exists(link, ec)) {
        // Outside a sandbox the usual device names stand for the numbered ports.
        return std::string(kind == 2 ? "/dev/ttyUSB" : "/dev/ttyS") + std::to_string(n - 1);
    }
    return link.string();
}

// A function-local static, built on first use and shared by every exported entry.
Transport& Transport::instance() {
    static Transport transport;
    return transport;
}

// Returns null for a number out of range and for an empty slot. Every caller holds mutex_.
Transport::Device* Transport::find(int number) {
    if (number < 0 || number >= LQ_MAX_DEVICES) return nullptr;
    return devices_[size_t(number)].get();
}

// The link is built before the lock is taken, so a bad address or rate fails without touching the
// table. The lowest free slot is reused. With no free slot the new link is dropped unopened and
// LQ_TOO_MANY_DEVICES is returned.
int Transport::createDevice(int kind, const char* address, const char* parameter) {
    std::string addr = trimmed(address);
    std::string param = trimmed(parameter);
    std::unique_ptr<Link> link;
    switch (kind) {
        case 0:
        case 2: {
            auto path = serialDevicePath(kind, addr);
            unsigned long rate = 38400;
            // The rate defaults to 38400 and must be one of the serial table's rates. "250000"
            // passes the parse limit but is still refused because the table lacks it.
            if (!param.empty() && !parseUnsigned(param, 4000000, rate))
                return LQ_PORT_NOT_SUPPORTED;
            if (!path || !isSupportedBitRate(unsigned(rate))) return LQ_PORT_NOT_SUPPORTED;
            link = makeSerialLink(*path, unsigned(rate));
            break;
        }
        // TCP: the port defaults to LQ_DEFAULT_TCP_PORT, and port 0 is refused. The host is only
        // checked for emptiness here; name lookup waits until connect.
        case 1: {
            unsigned long port = LQ_DEFAULT_TCP_PORT;
            if (!param.empty() && (!parseUnsigned(param, 65535, port) || port == 0))
                return LQ_ADDRESS_FAILED;
            if (addr.empty()) return LQ_HOST_NOT_FOUND;
            link = makeTcpLink(addr, uint16_t(port));
            break;
        }
        default:
            return LQ_PORT_NOT_SUPPORTED;
    }
    std::lock_guard lock(mutex_);
    for (size_t i = 0; i < devices_.size(); ++i) {
        if (devices_[i]) continue;
        auto device = std::make_unique<Device>();
        device->kind = kind;
        device->link = std::move(link);
        devices_[i] = std::move(device);
        inUse_ = std::max(inUse_, i + 1);
        return int(i);
    }
    return LQ_TOO_MANY_DEVICES;
}

int Transport::releaseDevice(int number) {
    std::lock_guard lock(mutex_);
    if (!find(number)) return -1;
    devices_[size_t(number)].reset();
    while (inUse_ > 0 && !devices_[inUse_ - 1]) --inUse_;
    return 0;
}

int Transport::connect(int number, int waitMs) {
    std::lock_guard lock(mutex_);
    // The range is checked apart from find so that an out-of-range number and an empty slot give
    // different codes.
    if (number < 0 || number >= LQ_MAX_DEVICES) return LQ_BAD_NUMBER;
    Device* d = find(number);
    if (!d) return LQ_NOT_REGISTERED;
    // Buffered bytes, rxError and the last send result are cleared only when a new attempt starts.
    // Calling connect on an open or connecting link keeps them.
    if (d->link->state() != Link::State::Open && d->link->state() != Link::State::Connecting) {
        d->rx.clear();
        d->rxError = 0;
        d->lastSend = LQ_RX_NOT_OPEN;
    }
    d->disconnected = false;
    return d->link->connect(waitMs);
}

int Transport::openStatus(int number) {
    std::lock_guard lock(mutex_);
    if (number < 0 || number >= LQ_MAX_DEVICES) return LQ_BAD_NUMBER;
    Device* d = find(number);
    if (!d) return LQ_NOT_REGISTERED;
    return d->link->openStatus();
}

int Transport::disconnect(int number) {
    std::lock_guard lock(mutex_);
    if (number < 0 || number >= LQ_MAX_DEVICES) return -1;
    Device* d = find(number);
    if (!d) return -2;
    // A second disconnect with no connect in between is refused, not repeated.
    if (d->disconnected) return -3;
    d->link->close();
    d->rx.clear();
    d->disconnected = true;
    return 0;
}

int Transport::listDevices(int* numbers) {
    // numbers needs room for one int per open device. Only open links are listed, in slot order.
    if (!numbers) return -1;
    std::lock_guard lock(mutex_);
    int count = 0;
    for (size_t i = 0; i < inUse_; ++i)
        if (devices_[i] && devices_[i]->link->isOpen()) numbers[count++] = int(i);
    return count;
}

int Transport::send(int number, const uint8_t* bytes, int length) {
    if (!bytes || length < 0) return LQ_RX_BAD_ARGUMENT;
    std::lock_guard lock(mutex_);
    std::vector<Device*> targets;
    // -1 sends to every open device and fails at once only when none is open.
    if (number == -1) {
        for (auto& d : used())
            if (d && d->link->isOpen()) targets.push_back(d.get());
        if (targets.empty()) return LQ_RX_NOT_OPEN;
    } else {
        Device* d = find(number);
        if (!d) return LQ_RX_BAD_NUMBER;
        targets.push_back(d);
    }
    // Every target is still written, and each keeps its own lastSend; the return is the first
    // failing device's code.
    int result = 0;
    for (Device* d : targets) {
        if (!d->link->isOpen()) {
            d->lastSend = d->link->state() == Link::State::Lost ? LQ_RX_LINK_LOST : LQ_RX_NOT_OPEN;
        } else if (d->link->writeAll(bytes, size_t(length), kSendTimeoutMs)) {
            d->lastSend = 0;
        } else {
            // Both a write error and a timeout waiting for room record LQ_RX_LINK_LOST. Only a
            // write error also changes the link's state.
            d->lastSend = LQ_RX_LINK_LOST;
        }
        if (d->lastSend != 0 && result == 0) result = d->lastSend;
    }
    return result;
}

int Transport::sendResult(int number) {
    std::lock_guard lock(mutex_);
    Device* d = find(number);
    return d ? d->lastSend : LQ_RX_BAD_NUMBER;
}

// Reads 8 KB chunks until the kernel queue is empty, the link fails, or kMaxBuffered is reached.
// The limit is checked before each read, so at 1048570 bytes one more read can still add up to
// 8192. rawSince marks when bytes arrive in an empty buffer, and only the first read failure is
// kept.
void Transport::pull(Device& d) {
    uint8_t chunk[8192];
    while (d.rx.buffered() < kMaxBuffered) {
        ssize_t n = d.link->readSome(chunk, sizeof chunk);
        if (n > 0) {
            if (d.rx.buffered() == 0) d.rawSince = Clock::now();
            d.rx.feed(chunk, size_t(n));
            // A short read emptied the kernel's queue: asking again would
            // only cost a system call that finds nothing.
            if (size_t(n) < sizeof chunk) break;
            continue;
        }
        if (n < 0 && d.rxError == 0) d.rxError = LQ_RX_LINK_LOST;
        break;
    }
}

// rxError takes precedence over the link state, so a failure seen while reading is still reported
// after a later close.
int Transport::receiveError(const Device& d) const {
    if (d.rxError) return d.rxError;
    return d.link->state() == Link::State::Lost ? LQ_RX_LINK_LOST : LQ_RX_NOT_OPEN;
}

int Transport::receiveReply(int number, uint8_t* buffer) {
    if (!buffer) return LQ_RX_BAD_ARGUMENT;
    std::lock_guard lock(mutex_);
    Device* d = find(number);
    if (!d) return LQ_RX_BAD_NUMBER;
    // A frame already buffered comes first whatever the kernel holds, so it
    // needs no read.
    if (d->link->isOpen() && !d->rx.hasFrame()) pull(*d);
    // Frames that arrived before the link went away are still delivered.
    if (size_t n = d->rx.takeFrame(buffer)) return int(n);
    // The link is open but no complete frame is buffered: 0 means "try again", not failure.
    if (d->link->isOpen()) return 0;
    return receiveError(*d);
}

// Returns raw bytes rather than frames, but holds back a buffer that starts with an incomplete
// frame until timeLimitMs has passed since rawSince. With a 200 ms limit, bytes that arrived 50 ms
// ago give 0; at 200 ms they are released. On a link that is not open, whatever is buffered is
// released at once. The limit is stored each call for waitReceive.
int Transport::receiveRaw(int number, uint8_t* buffer, int timeLimitMs) {
    if (!buffer) return LQ_RX_BAD_ARGUMENT;
    std::lock_guard lock(mutex_);
    Device* d = find(number);
    if (!d) return LQ_RX_BAD_NUMBER;
    if (d->link->isOpen()) pull(*d);
    d->rawLimitMs = std::max(timeLimitMs, 0);
    if (d->rx.buffered() == 0) return d->link->isOpen() ? 0 : receiveError(*d);
    if (d->link->isOpen() && d->rx.startsIncompleteFrame() &&
        Clock::now() - d->rawSince < std::chrono::milliseconds(d->rawLimitMs))
        return 0;
    size_t n = d->rx.takeRaw(buffer, kMaxFrameSize);
    // Leftover bytes restart the clock, so the next hold-back is timed from this take.
    if (d->rx.buffered()) d->rawSince = Clock::now();
    return int(n);
}

int Transport::lastError(int number) {
    std::lock_guard lock(mutex_);
    Device* d = find(number);
    return d ? d->link->lastError() : 0;
}

// Aborts every connecting device, not a chosen one, and always returns 0.
int Transport::abortConnect() {
    std::lock_guard lock(mutex_);
    for (auto& d : used())
        if (d && d->link->state() == Link::State::Connecting) d->link->abortConnect();
    return 0;
}

int Transport::flush(int number) {
    std::lock_guard lock(mutex_);
    Device* d = find(number);
    if (!d) return LQ_RX_BAD_NUMBER;
    // Pulling first means bytes already waiting in the kernel are thrown away too, not only those
    // already buffered.
    if (d->link->isOpen()) pull(*d);
    d->rx.clear();
    return 0;
}

int Transport::setLine(int number, int code) {
    std::lock_guard lock(mutex_);
    // The checks run in a fixed order: range, registration, modem lines, open, then code. A TCP
    // device therefore reports missing lines even when it is closed.
    if (number < 0 || number >= LQ_MAX_DEVICES) return -1;
    Device* d = find(number);
    if (!d) return -2;
    if (!d->link->hasModemLines()) return -3;
    if (!d->link->isOpen()) return -4;
    if (code < LQ_RTS_ON || code > LQ_DTR_OFF) return -5;
    return d->link->setLine(code);
}

// Checks under the lock whether data is already there, then blocks without the lock. A device is
// ready with a complete frame, or with buffered bytes that don't start an incomplete frame.
// Held-back raw bytes shorten the wait to their release time: a 1000 ms timeout with 300 ms left
// waits 300. Returns 1 ready, 0 otherwise, or LQ_RX_BAD_NUMBER for an unknown number; -1 covers
// all open devices.
int Transport::waitReceive(int number, int timeoutMs) {
    std::vector<pollfd> fds;
    int waitMs = std::max(timeoutMs, 0);
    Device* lastConsidered = nullptr;
    int single = -1;  // the epoll set to wait on when one link is waited for
    {
        std::lock_guard lock(mutex_);
        auto consider = [&](Device& d) {
            if (!d.link->isOpen()) return false;
            if (d.rx.hasFrame()) return true;
            if (d.rx.buffered() && !d.rx.startsIncompleteFrame()) return true;
            if (d.rx.buffered() && d.rawLimitMs > 0) {
                // A raw reader releases held-back bytes after its time limit.
                auto due = d.rawSince + std::chrono::milliseconds(d.rawLimitMs);
                auto left =
                    std::chrono::ceil<std::chrono::milliseconds>(due - Clock::now()).count();
                waitMs = std::min(waitMs, int(std::max<int64_t>(left, 0)));
            }
            fds.push_back(pollfd{d.link->fd(), POLLIN, 0});
            lastConsidered = &d;
            return false;
        };
        if (number == -1) {
            for (auto& d : used())
                if (d && consider(*d)) return 1;
        } else {
            Device* d = find(number);
            if (!d) return LQ_RX_BAD_NUMBER;
            // A device that is not open still reports 1 while it holds buffered bytes, so they can
            // be drained.
            if (!d->link->isOpen()) return d->rx.buffered() ? 1 : LQ_RX_NOT_OPEN;
            if (consider(*d)) return 1;
        }
        // A single descriptor is waited on through the link's reusable epoll set. If readWaitFd
        // fails, single stays -1 and poll is used instead.
        if (fds.size() == 1) single = lastConsidered->link->readWaitFd();
    }
    // fds is empty only when -1 found no open device, so 0 is returned without waiting.
    if (fds.empty()) return 0;
    int r;
    if (single >= 0) {
        epoll_event event{};
        do {
            r = ::epoll_wait(single, &event, 1, waitMs);
        } while (r < 0 && errno == EINTR);
        // A result of 1 only means the kernel has data; a receive call still has to pull it.
        return r > 0 ? 1 : 0;
    }
    do {
        r = ::poll(fds.data(), fds.size(), waitMs);
    } while (r < 0 && errno == EINTR);
    return r > 0 ? 1 : 0;
}

// Returns 1 at once unless the device is connecting, whatever its other state; otherwise it waits
// for the socket to turn writable. Any non-zero poll result gives 1, and the outcome itself comes
// from openStatus.
int Transport::waitOpen(int number, int timeoutMs) {
    int fd = -1;
    {
        std::lock_guard lock(mutex_);
        if (number < 0 || number >= LQ_MAX_DEVICES) return LQ_BAD_NUMBER;
        Device* d = find(number);
        if (!d) return LQ_NOT_REGISTERED;
        if (d->link->state() != Link::State::Connecting) return 1;
        fd = d->link->fd();
    }
    // A socket connecting in the background turns writable when the connect
    // has gone through or failed.
    pollfd p{fd, POLLOUT, 0};
    int r;
    do {
        r = ::poll(&p, 1, std::max(timeoutMs, 0));
    } while (r < 0 && errno == EINTR);
    return r != 0 ? 1 : 0;
}

int Transport::startTimer(int timer, int milliseconds) {
    if (timer < 0 || timer >= LQ_TIMER_COUNT) return -1;
    std::lock_guard lock(mutex_);
    // A negative duration is treated as zero, so the timer is due at once.
    timers_[size_t(timer)] = Clock::now() + std::chrono::milliseconds(std::max(milliseconds, 0));
    return 0;
}

int Transport::timerExpired(int timer) {
    if (timer < 0 || timer >= LQ_TIMER_COUNT) return -1;
    std::lock_guard lock(mutex_);
    const auto& due = timers_[size_t(timer)];
    // A timer that was never started counts as expired.
    return (!due || Clock::now() >= *due) ? LQ_TIMER_EXPIRED : 0;
}

int Transport::timerRemaining(int timer) {
    if (timer < 0 || timer >= LQ_TIMER_COUNT) return -1;
    std::lock_guard lock(mutex_);
    const auto& due = timers_[size_t(timer)];
    if (!due) return 0;
    auto left = std::chrono::ceil<std::chrono::milliseconds>(*due - Clock::now()).count();
    // Rounded up to whole milliseconds, so 0.2 ms left reports 1; the result is capped at
    // INT32_MAX.
    return left > 0 ? int(std::min<int64_t>(left, INT32_MAX)) : 0;
}

uint64_t Transport::droppedBytes(int number) {
    std::lock_guard lock(mutex_);
    Device* d = find(number);
    // An unknown number gives 0, the same as a device that has dropped nothing.
    return d ? d->rx.droppedBytes() : 0;
}

// Destroys every device, whose link destructors close their descriptors, and clears every timer.
void Transport::reset() {
    std::lock_guard lock(mutex_);
    for (auto& d : devices_) d.reset();
    inUse_ = 0;
    for (auto& t : timers_) t.reset();
}

}  // namespace lanterra::transport
