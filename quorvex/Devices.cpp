/*
 * Handles a device connection from start to end: openDevice registers the device with the
 * transport, appends it to the library's connection table and connects it, either at once or, with
 * wait 0, leaving it connecting. For a network device left connecting, it also fills the single
 * connect record with address, port and two deadlines. checkOpenStatus polls the transport and
 * updates the status and the closed flag. checkOpenStatusDialog repeats that poll, showing the
 * connect dialog after a delay, until the connection comes up, fails for good or is cancelled.
 * closeDevice ends any such wait and drops the entry, and the remaining functions store timeouts,
 * resend counts, recovery and language in the shared library state.
 */
#include "quorvex/Devices.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "linqwire/include/linqwire.h"
#include "quorvex/Address.h"
#include "quorvex/DialogLibrary.h"
#include "quorvex/Library.h"
#include "quorvex/TransportCode.h"
#include "quorvex/Waits.h"
#include "quorvex/include/quorvex.h"

namespace lanterra::pjctl {

namespace {

// Each pass of the dialog wait pauses this long while still handling messages.
constexpr int kConnectWaitPassMs = 400;

// LqDisconnect's results as the library reports them.
int closeResult(int r) {
    // Any other nonzero result is reported as PJ_ERR_CLOSE.
    switch (r) {
        case 0:
            return PJ_OK;
        case -1:  // number out of range
        case -2:  // not registered
            return PJ_ERR_NOT_REGISTERED;
        case -3:
            return PJ_ERR_ALREADY_CLOSED;
        default:
            return PJ_ERR_CLOSE;
    }
}

// Only flags the entry; it stays in the table until the next openDevice releases closed entries.
void flagClosed(int number) {
    if (Connection* c = library().connections.find(number)) c->closed = 1;
}

bool isConnectingNetworkConnection(int number) {
    // The connect record holds at most one number, and -1 marks it empty; the number >= 0 test
    // keeps -1 from ever matching.
    return number >= 0 && library().connectRecord.number == number;
}

// While the network connection fails, it is retried every recovery wait until
// its connect budget runs out; a failure other than a reset ends it.
bool networkRetryStops(int number) {
    // A nonzero error other than a reset stops the wait at once.
    int e = LqLastError(number);
    if (e != 0 && e != LQ_ERR_CONN_RESET) return true;
    ConnectRecord& record = library().connectRecord;
    // Before the retry deadline, keeps waiting without trying again.
    if (!record.nextRetry.passed()) return false;
    record.nextRetry = Deadline::in(library().timing.recoveryWaitMs);
    // The retry is a non-blocking connect; any result other than LQ_CONNECTING ends the wait.
    return LqConnect(number, 0) != LQ_CONNECTING;
}

}  // namespace

int openDevice(int kind, const char* address, const char* parameter, int wait) {
    // The kind is checked before the connection table is touched.
    if (kind < 0 || kind >= kDeviceKinds) return PJ_ERR_DEVICE_ID;
    Library& lib = library();
    // Entries flagged closed by earlier failed opens are released and dropped here.
    lib.connections.releaseClosed([](int number) { LqReleaseDevice(number); });

    // A null address becomes an empty string; only network addresses are normalised.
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
    if (!valid) return mapTransportCode(number);

    // The caller's wait goes to the transport unchanged.
    int r = LqConnect(number, wait);
    if (r == 0) {
        setStatus(number, 0);
        setActivity(number, tickCount());
        return number;
    }
    // LQ_CONNECTING with a nonzero wait is not accepted and falls through to the failure path
    // below.
    if (r == LQ_CONNECTING && wait == 0) {
        setActivity(number, tickCount());
        // Status -1 marks the connection as still connecting.
        setStatus(number, -1);
        if (kind == kNetworkKind) {
            ConnectRecord& record = lib.connectRecord;
            record.number = number;
            // Clears the whole buffer, including any bytes past kMaxConnectAddress that strncpy
            // does not write.
            std::memset(record.address, 0, sizeof record.address);
            std::strncpy(record.address, addr.c_str(), kMaxConnectAddress);
            // A null or non-numeric parameter gives port 0, and the value is cut to 16 bits.
            record.port = uint16_t(std::atoi(parameter ? parameter : ""));
            const Timing& t = lib.timing;
            // For example, 3 resends with a 1000 ms acknowledgement timeout give a 4000 ms budget.
            record.connectBudget =
                Deadline::in((t.resendCount[kNetworkKind] + 1) * t.ackTimeoutMs[kNetworkKind]);
            record.nextRetry = Deadline::in(t.recoveryWaitMs);
        }
        return number;
    }
    // The entry is kept but flagged closed, so the next open releases it.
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
    // While still connecting, the status and the closed flag are left as they are.
    if (code == PJ_STILL_CONNECTING) return code;
    setStatus(number, PJ_ERR_NO_CONNECTION);
    flagClosed(number);
    return code;
}

int checkOpenStatusDialog(int number, int delayMs) {
    Library& lib = library();
    ConnectWait& wait = lib.connectWait;
    // Any connection other than the one in the connect record gets a single plain check and no
    // dialog.
    if (!isConnectingNetworkConnection(number)) return checkOpenStatus(number);
    const Deadline& connectBudget = lib.connectRecord.connectBudget;
    // With a delay and the budget already spent, one check comes first, and its result is returned
    // unless the connection is still connecting.
    if (delayMs > 0 && connectBudget.passed()) {
        int r = checkOpenStatus(number);
        if (r != PJ_STILL_CONNECTING) return r;
    }
    const Deadline dialogDue = Deadline::in(delayMs);
    // All four dialog entries must resolve before any dialog is shown; otherwise nothing waits and
    // kDialogLibraryMissing is returned.
    bool resolved = dialogLibrary().load();
    for (DialogEntry e : {kOpenConnect, kCheckConnect, kCloseConnect, kCheckIndic})
        resolved = resolved && dialogLibrary().entry(e) != nullptr;
    if (!resolved) return kDialogLibraryMissing;

    // Remember the outer wait, if a message handler started this one inside it.
    ConnectWait outer = wait;
    wait = ConnectWait{true, number, false, false};
    // Every return below goes through finish, which puts the outer wait back so a nested wait does
    // not leave it overwritten.
    auto finish = [&](int result) {
        wait = outer;
        return result;
    };
    for (;;) {
        // The dialog opens at most once, and only after delayMs has passed.
        if (!wait.dialogShown && dialogDue.passed()) {
            int d = dialogs::openConnect(lib.connectRecord.address, lib.connectRecord.port);
            // A result of -2 also flushes the transport before failing; any other nonzero result
            // fails without it.
            if (d == -2) {
                LqFlush(number);
                return finish(PJ_ERR_DIALOG);
            }
            if (d != 0) return finish(PJ_ERR_DIALOG);
            wait.dialogShown = true;
        }
        int r = checkOpenStatus(number);
        // A failure ends the loop only once the budget has passed or the retry stops; a reset
        // while budget remains and the retry still connecting means another pass.
        if (r != PJ_STILL_CONNECTING &&
            (r == PJ_OK || connectBudget.passed() || networkRetryStops(number))) {
            if (wait.dialogShown) dialogs::closeConnect();
            return finish(r);
        }
        // A result of 1 aborts the connect, closes the device and reports PJ_CANCELLED.
        if (wait.dialogShown && dialogs::checkConnect() == 1) {
            LqAbortConnect();
            wait.dialogShown = false;
            closeDevice(number);
            return finish(PJ_CANCELLED);
        }
        int indicator = 0;
        dialogs::checkIndic(&indicator);
        // Indicator -2 cancels the same way, closing the dialog first if it is shown.
        if (indicator == -2) {
            LqAbortConnect();
            if (wait.dialogShown) dialogs::closeConnect();
            wait.dialogShown = false;
            closeDevice(number);
            return finish(PJ_CANCELLED);
        }
        pauseWithMessages(kConnectWaitPassMs);
        // closeDevice, called from a message handled during the pause, sets cancelRequested, which
        // ends the loop here.
        if (wait.cancelRequested) return finish(PJ_CANCELLED);
    }
}

int closeDevice(int number) {
    Library& lib = library();
    // Empties the connect record so later dialog checks no longer treat this number as connecting.
    if (isConnectingNetworkConnection(number)) lib.connectRecord.number = -1;
    ConnectWait& wait = lib.connectWait;
    // When the number is being waited on, the wait is told to cancel and its dialog is closed
    // here, so the loop returns PJ_CANCELLED after its pause.
    if (wait.waiting && wait.number == number) {
        wait.cancelRequested = true;
        if (wait.dialogShown) {
            dialogs::closeConnect();
            wait.dialogShown = false;
        }
    }
    if (LqOpenStatus(number) == LQ_CONNECTING) LqAbortConnect();
    int r = LqDisconnect(number);
    int result = closeResult(r);
    if (lib.connections.find(number) != nullptr) {
        // A failed release turns only an otherwise successful close into PJ_ERR_CLOSE.
        if (LqReleaseDevice(number) != 0 && result == PJ_OK) result = PJ_ERR_CLOSE;
        lib.connections.remove(number);
    }
    // The status is set to no connection whatever the close result.
    setStatus(number, PJ_ERR_NO_CONNECTION);
    return result;
}

int lastError(int number) {
    // -1 resets every status and answers without asking the transport.
    if (number == -1) {
        setEveryStatus(PJ_ERR_NO_CONNECTION);
        return PJ_ERR_NO_CONNECTION;
    }
    // The last table entry may be a failed registration flagged closed, which is how its error
    // stays readable.
    if (number == kLastOpened) {
        const ConnectionTable& table = library().connections;
        if (table.count() == 0) return PJ_ERR_NO_CONNECTION;
        number = table.at(table.count() - 1).number;
    }
    return LqLastError(number);
}

int setLine(int number, int on, int onCode, int offCode) {
    if (on != 0 && on != 1) return PJ_ERR_ARGUMENT;
    // Only on == 1 sends onCode; on == 0 sends offCode.
    int r = LqSetLine(number, on == 1 ? onCode : offCode);
    switch (r) {
        case -6:  // the line refused it
            setStatus(number, PJ_ERR_LINE_CONTROL);
            return PJ_ERR_LINE_CONTROL;
        case -4:  // not open
            return PJ_ERR_NOT_OPENED;
        case -5:  // bad code
        case -3:  // no modem controls
        case -2:  // not registered
        case -1:  // number out of range
            return PJ_ERR_NO_CONNECTION;
        // Every other result, 0 included, counts as success and clears the status.
        default:
            setStatus(number, PJ_OK);
            return PJ_OK;
    }
}

// The timeout applies to every device kind; there is no upper bound.
int setAckTimeout(int ms) {
    if (ms < 0) return PJ_ERR_BAD_VALUE;
    library().timing.ackTimeoutMs.fill(ms);
    return 0;
}

int setAckTimeoutAndResendCount(int kind, int ms, int count) {
    if (kind < 0 || kind >= kDeviceKinds) return PJ_ERR_BAD_VALUE;
    Timing& t = library().timing;
    // A negative ms or count leaves that setting unchanged, so one call can update just the other.
    if (ms >= 0) t.ackTimeoutMs[size_t(kind)] = ms;
    if (count >= 0) t.resendCount[size_t(kind)] = count;
    return 0;
}

int setResendCounter(int count) {
    // Counts from 0 to 99 are accepted and applied to every kind.
    if (count < 0 || count > 99) return PJ_ERR_BAD_VALUE;
    library().timing.resendCount.fill(count);
    return 0;
}

int setLanRecoveryParameter(int tries, int waitMs) {
    if (tries < 1 || tries > 99 || waitMs < 0) return PJ_ERR_ARGUMENT;
    library().timing.recoveryTries = tries;
    library().timing.recoveryWaitMs = waitMs;
    return 0;
}

int setDllLanguage(int language) {
    // language indexes this table: 1 gives offset 0 and 0 gives 4000.
    static constexpr int kOffsets[] = {4000, 0, 8000, 12000, 16000, 20000, 24000};
    if (language < 0 || language > 6) return PJ_ERR_ARGUMENT;
    library().languageOffset = kOffsets[language];
    // The offset is stored even when the dialog library is missing, which only changes the result.
    int r = dialogs::setLanguage(library().languageOffset);
    return r == kDialogLibraryMissing ? kDialogLibraryMissing : 0;
}

}  // namespace lanterra::pjctl
