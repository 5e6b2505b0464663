// The connection table behind the Linqwire exports: numbers 0..2047, each a
// link with its receive buffer, plus the five countdown timers. Calls come
// from the caller's thread; a mutex still guards the table so a test may drive
// a simulator and the transport from different threads.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>

#include "linqwire/FrameAssembler.h"
#include "linqwire/Link.h"
#include "linqwire/include/linqwire.h"

namespace lanterra::transport {

// Host device behind "COMn" (kind 0) or "USBn" (kind 2): <ports>/com<n> or
// <ports>/usb<n>; an absolute path is taken as it is. Empty when the name has
// neither form.
std::optional<std::string> serialDevicePath(int kind, const std::string& address);

class Transport {
  public:
    static Transport& instance();

    int createDevice(int kind, const char* address, const char* parameter);
    int releaseDevice(int number);
    int connect(int number, int waitMs);
    int openStatus(int number);
    int disconnect(int number);
    int listDevices(int* numbers);
    int send(int number, const uint8_t* bytes, int length);
    int sendResult(int number);
    int receiveReply(int number, uint8_t* buffer);
    int receiveRaw(int number, uint8_t* buffer, int timeLimitMs);
    int lastError(int number);
    int abortConnect();
    int flush(int number);
    int setLine(int number, int code);
    int waitReceive(int number, int timeoutMs);
    int waitOpen(int number, int timeoutMs);

    int startTimer(int timer, int milliseconds);
    int timerExpired(int timer);
    int timerRemaining(int timer);

    // Bytes dropped as garbage on a connection (diagnostics and tests).
    uint64_t droppedBytes(int number);
    // Releases every device and resets the timers (tests).
    void reset();

  private:
    using Clock = std::chrono::steady_clock;

    struct Device {
        int kind = 0;
        std::unique_ptr<Link> link;
        FrameAssembler rx;
        int lastSend = LQ_RX_NOT_OPEN;
        int rxError = 0;  // sticky receive error once the link is gone
        bool disconnected = false;
        Clock::time_point rawSince{};  // arrival of bytes a raw read holds back
        int rawLimitMs = 0;
    };

    Device* find(int number);
    // Moves what the link has into the receive buffer; records a loss.
    void pull(Device& device);
    int receiveError(const Device& device) const;

    std::mutex mutex_;
    std::array<std::unique_ptr<Device>, LQ_MAX_DEVICES> devices_;
    // One past the highest slot in use: the loops over every device (each
    // command lists the open ones) stop there instead of at the 2048th slot.
    size_t inUse_ = 0;
    std::span<std::unique_ptr<Device>> used() { return {devices_.data(), inUse_}; }
    std::array<std::optional<Clock::time_point>, LQ_TIMER_COUNT> timers_;
};

}  // namespace lanterra::transport
