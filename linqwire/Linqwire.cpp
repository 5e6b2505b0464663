// The exported entries of liblinqwire.so. Each one catches everything: no
// exception may cross into a caller that is not C++.
#include "linqwire/include/linqwire.h"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "linqwire/Transport.h"
#include "platform/Guarded.h"
#include "platform/fs/FileSystem.h"

using lanterra::transport::Transport;

namespace {

using lanterra::guarded;

// LqDdcCiSetWaitTime stores this value and LqDdcCiGetWaitTime returns it; nothing else reads it.
// It is atomic because those two entries take no lock.
std::atomic<int> g_ddcWaitTime{50};

// g_usbSeen is the baseline scan stored by Get or Update. ChangeCheck compares a fresh scan
// against it, so all three entries hold this mutex.
std::mutex g_usbMutex;
std::vector<int> g_usbSeen;

// Collects N from each ports-folder entry named "usb" followed only by digits: "usb3" gives 3,
// while "usb" and "usbA" are skipped. The list is sorted so that two scans of the same ports
// compare equal. A folder that cannot be opened gives an empty list through ec.
std::vector<int> usbLinks() {
    std::vector<int> found;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(lanterra::fs::portsFolder(), ec)) {
        std::string name = entry.path().filename().string();
        if (name.size() < 4 || name.compare(0, 3, "usb") != 0) continue;
        if (name.find_first_not_of("0123456789", 3) != std::string::npos) continue;
        found.push_back(std::stoi(name.substr(3)));
    }
    std::sort(found.begin(), found.end());
    return found;
}

}  // namespace

extern "C" {

int LqCreateDevice(int kind, const char* address, const char* parameter) {
    return guarded(LQ_PORT_NOT_SUPPORTED,
                   [&] { return Transport::instance().createDevice(kind, address, parameter); });
}
int LqReleaseDevice(int number) {
    return guarded(-1, [&] { return Transport::instance().releaseDevice(number); });
}
int LqConnect(int number, int wait) {
    return guarded(LQ_CONNECT_FAILED, [&] { return Transport::instance().connect(number, wait); });
}
int LqOpenStatus(int number) {
    return guarded(LQ_CONNECT_FAILED, [&] { return Transport::instance().openStatus(number); });
}
int LqDisconnect(int number) {
    return guarded(-3, [&] { return Transport::instance().disconnect(number); });
}
int LqListDevices(int* numbers) {
    return guarded(-1, [&] { return Transport::instance().listDevices(numbers); });
}
int LqSend(int number, const unsigned char* bytes, int length) {
    return guarded(LQ_RX_LINK_LOST,
                   [&] { return Transport::instance().send(number, bytes, length); });
}
int LqSendResult(int number) {
    return guarded(LQ_RX_LINK_LOST, [&] { return Transport::instance().sendResult(number); });
}
// The second argument is accepted and ignored. The return is a frame length, 0, or a negative
// receive error.
int LqReceiveReply(int number, int, unsigned char* buffer) {
    return guarded(LQ_RX_LINK_LOST,
                   [&] { return Transport::instance().receiveReply(number, buffer); });
}
// The second argument is ignored. buffer must hold kMaxFrameSize bytes, because raw takes are
// capped at that size.
int ReceiveData2(int number, int, unsigned char* buffer, int timeLimitMs) {
    return guarded(LQ_RX_LINK_LOST,
                   [&] { return Transport::instance().receiveRaw(number, buffer, timeLimitMs); });
}
// This entry runs without the transport or its lock. A null pointer or a non-positive length
// returns 0 instead of a checksum.
int LqChecksum(const unsigned char* bytes, int length) {
    if (!bytes || length <= 0) return 0;
    return lanterra::transport::checksum(bytes, size_t(length));
}
int LqLastError(int number) {
    return guarded(0, [&] { return Transport::instance().lastError(number); });
}
int LqStartTimer(int timer, int milliseconds) {
    return guarded(-1, [&] { return Transport::instance().startTimer(timer, milliseconds); });
}
int LqTimerExpired(int timer) {
    return guarded(-1, [&] { return Transport::instance().timerExpired(timer); });
}
int LqTimerRemaining(int timer) {
    return guarded(-1, [&] { return Transport::instance().timerRemaining(timer); });
}
int LqAbortConnect(void) {
    return guarded(-1, [&] { return Transport::instance().abortConnect(); });
}
int LqFlush(int number) {
    return guarded(-1, [&] { return Transport::instance().flush(number); });
}
int LqSetLine(int number, int code) {
    return guarded(-6, [&] { return Transport::instance().setLine(number, code); });
}
int LqWaitReceive(int number, int timeoutMs) {
    return guarded(0, [&] { return Transport::instance().waitReceive(number, timeoutMs); });
}
int LqWaitOpen(int number, int timeoutMs) {
    return guarded(0, [&] { return Transport::instance().waitOpen(number, timeoutMs); });
}

// USB discovery needs no start-up step here, so success is reported and the argument is ignored.
int LqUsbStart(intptr_t) {
    return 0;
}

// Rescans and stores the result as ChangeCheck's baseline, then copies at most 32 port numbers
// into the int array whose address arrives as an integer. The return is the number copied, not the
// number found. A zero out only refreshes the baseline.
int LqUsbConnectPjGet(intptr_t out) {
    return guarded(-1, [&] {
        std::lock_guard lock(g_usbMutex);
        g_usbSeen = usbLinks();
        int count = int(std::min<size_t>(g_usbSeen.size(), 32));
        if (out) std::copy_n(g_usbSeen.begin(), count, reinterpret_cast<int*>(out));
        return count;
    });
}
// Refreshes the baseline like Get but copies nothing, and returns the full count with no cap at
// 32.
int LqUsbConnectPjUpdate(intptr_t) {
    return guarded(-1, [&] {
        std::lock_guard lock(g_usbMutex);
        g_usbSeen = usbLinks();
        return int(g_usbSeen.size());
    });
}
// Returns 1 when a fresh scan differs from the baseline in any port, else 0. The baseline is not
// updated, so the change keeps being reported until Get or Update runs.
int LqUsbConnectPjChangeCheck(intptr_t) {
    return guarded(-1, [&] {
        std::lock_guard lock(g_usbMutex);
        return usbLinks() != g_usbSeen ? 1 : 0;
    });
}

// No display channel carries projector commands on this platform: the list is
// empty and the per-display entries report failure, as for a missing monitor.
int LqDdcCiGetList(intptr_t) {
    return 0;
}
int LqDdcCiGetName(intptr_t, intptr_t) {
    return -1;
}
int LqDdcCiSetFullPacket(intptr_t) {
    return -1;
}
int LqDdcCiSetWriteReadForPj(intptr_t) {
    return -1;
}
// Only the first argument is kept, truncated to int. The getter returns it even though no display
// channel uses it.
int LqDdcCiSetWaitTime(intptr_t a, intptr_t) {
    g_ddcWaitTime = int(a);
    return 0;
}
int LqDdcCiEdidSet(intptr_t, intptr_t, intptr_t, intptr_t) {
    return -1;
}
int LqDdcCiGetWaitTime(void) {
    return g_ddcWaitTime;
}

}  // extern "C"
