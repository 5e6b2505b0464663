/*
 * Opens, watches and closes projector connections on top of the transport's Lq functions, keeping
 * the library's connection table, its single network connect record and the timing for each kind
 * in step. openDevice registers and connects a device; a non-blocking network connect is recorded
 * and timed with timers 2 and 4. checkOpenStatusDialog then polls it, shows the dialog library's
 * connect dialog after a delay and retries until success, the end of the connect budget, a hard
 * failure or a cancel. closeDevice cancels such a wait and releases the device.
 */
#include "pjctl/Devices.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "pjctl/Address.h"
#include "pjctl/DialogLibrary.h"
#include "pjctl/Library.h"
#include "pjctl/TransportCode.h"
#include "pjctl/Waits.h"
#include "transport/include/linqwire.h"

namespace lanterra::pjctl {

namespace {

constexpr int kConnectWaitPassMs = 400;
constexpr int kCancelled = -99;
constexpr int kDialogFailed = -17;

bool timerExpired(int timer) {
    return (LqTimerExpired(timer) & 0xFFFF) == LQ_TIMER_EXPIRED;
}

void flagClosed(int number) {
    if (Connection* c = library().connections.find(number)) c->closed = 1;
}

// Only one network connect is recorded at a time; a negative number never matches, so -1 marks the
// record empty.
bool isConnectingNetworkConnection(int number) {
    return number >= 0 && library().connectRecord.number == number;
}

// While the network connection fails, it is retried every recovery wait until
// the connect budget (timer 2) runs out; a failure other than a reset ends it.
bool networkRetryStops(int number) {
    int e = LqLastError(number);
    if (e != 0 && e != LQ_ERR_CONN_RESET) return true;
    // Timer 4 paces the retries: until it runs out the wait goes on, and when it does it is
    // restarted and a new non-blocking connect is issued, which stops the retry unless it reports
    // still connecting.
    if (!timerExpired(4)) return false;
    LqStartTimer(4, library().timing.recoveryWaitMs);
    return LqConnect(number, 0) != LQ_CONNECTING;
}

}  // namespace

int openDevice(int kind, const char* address, const char* parameter, int wait) {
    if (kind < 0 || kind >= kDeviceKinds) return -10;
    Library& lib = library();
    // Entries flagged closed by earlier opens are released before a new one is created.
    lib.connections.releaseClosed([](int number) { LqReleaseDevice(number); });

    std::string addr = address ? address : "";
    if (kind == kNetworkKind) addr = normaliseAddress(addr);
    int number = LqCreateDevice(kind, addr.c_str(), parameter);
    // The transport's error codes (1001, 2005, ...) lie inside the range of
    // connection numbers: a result that names no registered device is the
    // error it looks like.
    bool valid = validNumber(number) && LqOpenStatus(number) != LQ_NOT_REGISTERED;
    // A failed registration is kept (PJCommDevGetLastError(10000) reads it)
    // but flagged closed, so that the next open drops it again.
    lib.connections.append(Connection{number, kind, valid ? 0 : 1});
    // An invalid number is itself a transport error code, which is mapped for the caller.
    if (!valid) return mapTransportCode(number);

    int r = LqConnect(number, wait);
    if (r == 0) {
        setStatus(number, 0);
        setActivity(number, tickCount());
        return number;
    }
    // A pending connect is kept only with wait 0; status -1 marks it as still opening.
    if (r == LQ_CONNECTING && wait == 0) {
        setActivity(number, tickCount());
        setStatus(number, -1);
        if (kind == kNetworkKind) {
            ConnectRecord& record = lib.connectRecord;
            record.number = number;
            std::memset(record.address, 0, sizeof record.address);
            std::strncpy(record.address, addr.c_str(), kMaxConnectAddress);
            record.port = uint16_t(std::atoi(parameter ? parameter : ""));
            const Timing& t = lib.timing;
            // Timer 2 is the connect budget, one ack timeout per send: 3 resends with 2000 ms give
            // 4 × 2000 = 8000 ms.
            LqStartTimer(2, (t.resendCount[kNetworkKind] + 1) * t.ackTimeoutMs[kNetworkKind]);
            LqStartTimer(4, t.recoveryWaitMs);
        }
        return number;
    }
    // Any other result clears the activity and flags the entry closed, so the next open releases
    // it.
    setActivity(number, 0);
    flagClosed(number);
    return mapTransportCode(r);
}

int checkOpenStatus(int number) {
    int r = LqOpenStatus(number);
    if (r == 0) {
        setStatus(number, 0);
        // A connection that failed once and came up on a retry is in use
        // again; the next open must not release it.
        if (Connection* c = library().connections.find(number)) c->closed = 0;
        return 0;
    }
    int code = mapTransportCode(r);
    // A mapped -1 changes nothing and is returned for the caller to poll again; other failures set
    // status -2 and flag the entry closed.
    if (code == -1) return code;
    setStatus(number, -2);
    flagClosed(number);
    return code;
}

int checkOpenStatusDialog(int number, int delayMs) {
    Library& lib = library();
    ConnectWait& wait = lib.connectWait;
    if (!isConnectingNetworkConnection(number)) return checkOpenStatus(number);
    // Once the connect budget has run out and a delay is asked for, one check can end the wait
    // before the dialog library is loaded.
    if (delayMs > 0 && timerExpired(2)) {
        int r = checkOpenStatus(number);
        if (r != -1) return r;
    }
    // Timer 3 delays the dialog, which appears only once delayMs has passed without a result.
    LqStartTimer(3, delayMs);
    bool resolved = dialogLibrary().load();
    for (DialogEntry e : {kOpenConnect, kCheckConnect, kCloseConnect, kCheckIndic})
        resolved = resolved && dialogLibrary().entry(e) != nullptr;
    if (!resolved) return kDialogLibraryMissing;

    // Remember the outer wait, if a message handler started this one inside it.
    ConnectWait outer = wait;
    wait = ConnectWait{true, number, false, false};
    // Every return goes through finish, which restores the outer wait so that a nested wait leaves
    // no state behind.
    auto finish = [&](int result) {
        wait = outer;
        return result;
    };
    for (;;) {
        if (!wait.dialogShown && timerExpired(3)) {
            int d = dialogs::openConnect(lib.connectRecord.address, lib.connectRecord.port);
            if (d == -2) {
                LqFlush(number);
                return finish(kDialogFailed);
            }
            if (d != 0) return finish(kDialogFailed);
            wait.dialogShown = true;
        }
        int r = checkOpenStatus(number);
        // A -1 keeps waiting; any other result ends the wait on success, or on failure once the
        // budget is spent or networkRetryStops says so, and until then a failed connect is
        // retried.
        if (r != -1 && (r == 0 || timerExpired(2) || networkRetryStops(number))) {
            if (wait.dialogShown) dialogs::closeConnect();
            return finish(r);
        }
        if (wait.dialogShown && dialogs::checkConnect() == 1) {
            LqAbortConnect();
            wait.dialogShown = false;
            closeDevice(number);
            return finish(kCancelled);
        }
        int indicator = 0;
        dialogs::checkIndic(&indicator);
        if (indicator == -2) {
            LqAbortConnect();
            if (wait.dialogShown) dialogs::closeConnect();
            wait.dialogShown = false;
            closeDevice(number);
            return finish(kCancelled);
        }
        pauseWithMessages(kConnectWaitPassMs);
        // cancelRequested is set by closeDevice for this number and is checked after each pause.
        if (wait.cancelRequested) return finish(kCancelled);
    }
}

int closeDevice(int number) {
    Library& lib = library();
    if (isConnectingNetworkConnection(number)) lib.connectRecord.number = -1;
    ConnectWait& wait = lib.connectWait;
    // Closing a device whose connect wait is running makes that wait return kCancelled after its
    // current pass.
    if (wait.waiting && wait.number == number) {
        wait.cancelRequested = true;
        if (wait.dialogShown) {
            dialogs::closeConnect();
            wait.dialogShown = false;
        }
    }
    if (LqOpenStatus(number) == LQ_CONNECTING) LqAbortConnect();
    int r = LqDisconnect(number);
    int result = r == 0 ? 0 : (r == -1 || r == -2) ? -1 : r == -3 ? -2 : -3;
    if (lib.connections.find(number) != nullptr) {
        // A failed release turns an otherwise clean close into -3; a device missing from the table
        // is only disconnected.
        if (LqReleaseDevice(number) != 0 && result == 0) result = -3;
        lib.connections.remove(number);
    }
    setStatus(number, -2);
    return result;
}

int lastError(int number) {
    if (number == -1) {
        setEveryStatus(-2);
        return -2;
    }
    // kLastOpened reads the newest table entry, which may be a failed registration kept and
    // flagged closed.
    if (number == kLastOpened) {
        const ConnectionTable& table = library().connections;
        if (table.count() == 0) return -2;
        number = table.at(table.count() - 1).number;
    }
    return LqLastError(number);
}

int setLine(int number, int on, int onCode, int offCode) {
    if (on != 0 && on != 1) return -9;
    int r = LqSetLine(number, on == 1 ? onCode : offCode);
    // Example: -6 records status -10 and returns it, and -4 gives -1; any other result, positive
    // ones included, counts as success.
    switch (r) {
        case -6:
            setStatus(number, -10);
            return -10;
        case -4:
            return -1;
        case -5:
        case -3:
        case -2:
        case -1:
            return -2;
        default:
            setStatus(number, 0);
            return 0;
    }
}

int setAckTimeout(int ms) {
    if (ms < 0) return -1;
    library().timing.ackTimeoutMs.fill(ms);
    return 0;
}

int setAckTimeoutAndResendCount(int kind, int ms, int count) {
    if (kind < 0 || kind >= kDeviceKinds) return -1;
    Timing& t = library().timing;
    if (ms >= 0) t.ackTimeoutMs[size_t(kind)] = ms;
    if (count >= 0) t.resendCount[size_t(kind)] = count;
    return 0;
}

int setResendCounter(int count) {
    if (count < 0 || count > 99) return -1;
    library().timing.resendCount.fill(count);
    return 0;
}

int setLanRecoveryParameter(int tries, int waitMs) {
    if (tries < 1 || tries > 99 || waitMs < 0) return -9;
    library().timing.recoveryTries = tries;
    library().timing.recoveryWaitMs = waitMs;
    return 0;
}

int setDllLanguage(int language) {
    // language 0...6 indexes the offset table, so 1 gives 0 and 2 gives 8000; of the dialog
    // library's answers only a missing library is passed on, and any other counts as success.
    static constexpr int kOffsets[] = {4000, 0, 8000, 12000, 16000, 20000, 24000};
    if (language < 0 || language > 6) return -9;
    library().languageOffset = kOffsets[language];
    int r = dialogs::setLanguage(library().languageOffset);
    return r == kDialogLibraryMissing ? kDialogLibraryMissing : 0;
}

}  // namespace lanterra::pjctl
