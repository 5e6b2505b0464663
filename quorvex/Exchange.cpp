#include "quorvex/Exchange.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "linqwire/include/linqwire.h"
#include "quorvex/Clock.h"
#include "quorvex/CommandTable.h"
#include "quorvex/Library.h"
#include "quorvex/Waits.h"
#include "quorvex/include/quorvex.h"

namespace lanterra::pjctl {

namespace {

constexpr int kResolveRetries = 100;
constexpr int kResolveRetryMs = 50;
constexpr int kRecoveryPollMs = 250;
constexpr int kReconnectPacingMs = 100;
constexpr int kConnectionReset = LQ_ERR_CONN_RESET;
constexpr int kConnectionRefused = LQ_ERR_CONN_REFUSED;
// LqListDevices could not list the transport's devices.
constexpr int kListFailed = -1;
constexpr int kDefaultRawWaitMs = 50;

// What a receive error says about the target.
int receiveError(int r) {
    switch (r) {
        case LQ_RX_CLOSED:
        case LQ_RX_LINK_LOST:
            return PJ_ERR_LINK_CLOSED;
        case LQ_RX_BAD_NUMBER:
        case LQ_RX_NOT_OPEN:
            return PJ_ERR_NO_CONNECTION;
        default:
            return PJ_ERR_RECEIVE;
    }
}

struct ReplyBuffer {
    std::array<uint8_t, kReplyBufferSize> bytes{};
    int length = 0;
};

ReplyBuffer& reply() {
    static ReplyBuffer buffer;
    return buffer;
}

// Sleeps until a pending target (-1: any connection) has data or ms pass;
// true when data came.
bool waitForData(int number, int ms) {
    return clock().waitFor(ms, [number](int t) { return LqWaitReceive(number, t) == 1; });
}

enum class Reconnect { Open, BudgetSpent, Impossible };

// One exchange in flight. The frame lives here rather than in a shared
// buffer, so that an exchange started by a message handler during this one's
// wait cannot change what this one resends.
struct Exchange {
    int row = kRawFrame;
    uint8_t frame[kMaxFrame];
    int frameLength = 0;
    ExpectedReply expected{};
    bool wantReply = true;
    bool framed = true;    // false: raw reply bytes, no reply check
    int rawTimeoutMs = 0;  // time limit of a raw read
    bool resend = true;
    std::array<int, kMaxConnections> targets;
    int targetCount = 0;
    // Targets that took the frame and have not answered yet. A status slot of
    // 0 cannot tell: it also means "answered", and a projector that answered
    // must not be waited for, or sent the command, again.
    std::array<bool, kMaxConnections> awaiting{};
    const std::function<void()>* whileWaiting = nullptr;
    // The time the network recovery of this exchange may take.
    Deadline recoveryBudget;

    int run(int number, int timeoutMs);
    int awaitOnly(int number, int timeoutMs);

  private:
    int sendFrame(int number);
    int awaitReplies(int timeoutMs);
    void recoverNetworkLink(int number, int timeoutMs);
    bool reconnectRepeatedly(int number, bool afterTimeout);
    Reconnect reconnect(int number, bool afterTimeout);
    int result() const;
};

int Exchange::sendFrame(int number) {
    auto workWhileWaiting = [this] {
        if (whileWaiting == nullptr) return;
        const std::function<void()>* work = whileWaiting;
        whileWaiting = nullptr;
        (*work)();
    };
    int r = LqSend(number, frame, frameLength);
    if (r == 0) {
        for (int i = 0; i < targetCount; ++i) {
            setStatus(targets[size_t(i)], 0);
            awaiting[size_t(i)] = true;
        }
        workWhileWaiting();
        return 0;
    }
    bool anyTook = false;
    for (int i = 0; i < targetCount; ++i) {
        int t = targets[size_t(i)];
        bool took = LqSendResult(t) == 0;
        setStatus(t, took ? PJ_OK : PJ_ERR_SEND);
        awaiting[size_t(i)] = took;
        anyTook = anyTook || took;
    }
    if (anyTook) workWhileWaiting();
    return anyTook ? 0 : r;
}

int Exchange::awaitReplies(int timeoutMs) {
    ReplyBuffer& accepted = reply();
    accepted.length = 0;
    std::array<bool, kMaxConnections>& pending = awaiting;
    bool any = false;
    for (int i = 0; i < targetCount; ++i) {
        pending[size_t(i)] = pending[size_t(i)] && statusOf(targets[size_t(i)]) == 0;
        any = any || pending[size_t(i)];
    }
    if (!any) return 0;

    // This wait's own deadline: a message handler that starts an exchange of
    // its own during the wait leaves it where it is.
    const Deadline replyDeadline =
        Deadline::in(framed ? timeoutMs : std::max(timeoutMs, rawTimeoutMs));
    if (framed) {
        // A reply is seldom there the moment its command has left: sleeping
        // until data comes first spares a read that would find nothing.
        int waiting = 0, only = -1;
        for (int i = 0; i < targetCount; ++i)
            if (pending[size_t(i)]) ++waiting, only = targets[size_t(i)];
        waitForData(waiting == 1 ? only : -1, std::clamp(timeoutMs, 0, kPumpSliceMs));
    }
    uint8_t incoming[kReplyBufferSize];
    auto accept = [&](int length) {
        std::memcpy(accepted.bytes.data(), incoming, size_t(length));
        accepted.length = length;
    };
    bool woke = false;     // the last sleep ended because data arrived
    bool stalled = false;  // ... but the pass after it found nothing to take
    for (;;) {
        bool progress = false;
        int stillPending = 0;
        int onlyPending = -1;
        for (int i = 0; i < targetCount; ++i) {
            if (!pending[size_t(i)]) continue;
            int t = targets[size_t(i)];
            int r = framed ? LqReceiveReply(t, 1, incoming)
                           : ReceiveData2(t, 1, incoming, rawTimeoutMs);
            if (r > kReplyBufferSize) r = kReplyBufferSize;
            if (r != 0) progress = true;
            if (r > 0) {
                int c = framed ? checkReply(row, expected, incoming, r) : 0;
                if (c == 1) {
                    ++stillPending;  // an answer to something else: keep waiting
                    onlyPending = t;
                    continue;
                }
                if (c == 0) {
                    LqFlush(t);
                } else {
                    setStatus(t, c);
                }
                accept(r);
                pending[size_t(i)] = false;
            } else if (r < 0) {
                setStatus(t, receiveError(r));
                pending[size_t(i)] = false;
            } else {
                ++stillPending;
                onlyPending = t;
            }
        }
        if (stillPending == 0) return 0;
        if (replyDeadline.passed()) {
            for (int i = 0; i < targetCount; ++i)
                if (pending[size_t(i)]) {
                    setStatus(targets[size_t(i)], PJ_ERR_NO_REPLY);
                    pending[size_t(i)] = false;
                }
            return PJ_ERR_NO_REPLY;
        }
        stalled = woke && !progress;
        pumpMessages();
        int slice = std::clamp(replyDeadline.remainingMs(), 0, kPumpSliceMs);
        if (slice == 0) {
            woke = false;
            continue;
        }
        if (stalled) {
            // The transport reports data that is not a reply yet (or belongs
            // to a connection not waited for): poll gently instead of spinning.
            sleepMs(1);
            woke = false;
        } else {
            woke = waitForData(stillPending == 1 ? onlyPending : -1, slice);
        }
    }
}

int Exchange::result() const {
    for (int i = 0; i < targetCount; ++i) {
        int s = statusOf(targets[size_t(i)]);
        if (s != 0) return s;
    }
    return 0;
}

// A failed reconnect must not leave a pending (0) slot behind, or the
// exchange would report success.
Reconnect failPending(int number, Reconnect outcome) {
    if (statusOf(number) == PJ_OK)
        setStatus(number,
                  outcome == Reconnect::BudgetSpent ? PJ_ERR_NO_REPLY : PJ_ERR_NO_CONNECTION);
    return outcome;
}

Reconnect Exchange::reconnect(int number, bool afterTimeout) {
    const Timing& timing = library().timing;
    auto resetOrRefused = [&] {
        int e = LqLastError(number);
        return e == kConnectionReset || e == kConnectionRefused;
    };
    if (!afterTimeout && !resetOrRefused()) return failPending(number, Reconnect::Impossible);
    if (recoveryBudget.passed()) return failPending(number, Reconnect::BudgetSpent);
    LqDisconnect(number);
    uint32_t noted = tickCount();
    pauseWithMessages(timing.recoveryWaitMs);
    Connection* entry = library().connections.find(number);
    if (entry == nullptr) return failPending(number, Reconnect::Impossible);
    entry->closed = 0;
    LqConnect(number, 0);
    for (;;) {
        int s = LqOpenStatus(number);
        if (s == 0) return Reconnect::Open;
        if (s != LQ_CONNECTING && s != LQ_STILL_OPENING) {
            if (!resetOrRefused()) return failPending(number, Reconnect::Impossible);
            LqDisconnect(number);
            while (tickCount() - noted < uint32_t(timing.recoveryWaitMs) &&
                   !recoveryBudget.passed())
                pauseWithMessages(kReconnectPacingMs);
            noted = tickCount();
            LqConnect(number, 0);
        }
        if (recoveryBudget.passed()) return failPending(number, Reconnect::BudgetSpent);
        pauseWhileConnecting(number, kRecoveryPollMs);
    }
}

// Up to the recovery tries, until the link is back. (Taking every try as a
// reconnect that must succeed would fail a link that came back at the first
// try: the next try no longer sees the reset that allows it.)
bool Exchange::reconnectRepeatedly(int number, bool afterTimeout) {
    for (int i = 0; i < library().timing.recoveryTries; ++i) {
        Reconnect r = reconnect(number, afterTimeout);
        if (r == Reconnect::Open) return true;
        if (r == Reconnect::BudgetSpent) return false;
    }
    return false;
}

void Exchange::recoverNetworkLink(int number, int timeoutMs) {
    recoveryBudget = Deadline::in((library().timing.resendCount[kNetworkKind] + 1) * timeoutMs);
    for (;;) {
        if (sendFrame(number) != 0) {
            if (!reconnectRepeatedly(number, false)) return;
            continue;
        }
        if (!wantReply) return;
        int a = awaitReplies(timeoutMs);
        int slot = statusOf(number);
        if (a == 0 && (slot >= PJ_OK || slot <= PJ_ERR_PROJECTOR_FIRST)) return;
        if (!reconnectRepeatedly(number, a == PJ_ERR_NO_REPLY)) return;
    }
}

int Exchange::run(int number, int timeoutMs) {
    reply().length = 0;
    targetCount = resolveTargets(number, targets.data());
    if (targetCount <= 0) return targetCount;
    uint32_t now = tickCount();
    for (int i = 0; i < targetCount; ++i) setActivity(targets[size_t(i)], now);
    const Timing& timing = library().timing;

    if (targetCount == 1) {
        number = targets[0];
        const Connection* entry = library().connections.find(number);
        if (entry == nullptr) return PJ_ERR_NO_CONNECTION;
        int kind = entry->kind;
        if (timeoutMs < 0) timeoutMs = timing.ackTimeoutMs[size_t(kind)];
        if (kind == kNetworkKind) {
            recoverNetworkLink(number, timeoutMs);
        } else {
            int attempts = resend ? timing.resendCount[size_t(kind)] + 1 : 1;
            for (int a = 0; a < attempts; ++a) {
                if (sendFrame(number) != 0 || !wantReply) break;
                if (awaitReplies(timeoutMs) != PJ_ERR_NO_REPLY) break;
            }
        }
        return result();
    }

    // Broadcast: wait as long as the slowest kind and resend as often as the
    // most patient one.
    int broadcastTimeout = std::max(
        timeoutMs, *std::max_element(timing.ackTimeoutMs.begin(), timing.ackTimeoutMs.end()));
    int passes =
        resend ? std::max({timing.resendCount[0], timing.resendCount[1], timing.resendCount[2]})
               : 0;
    if (sendFrame(number) == 0 && wantReply) {
        int made = 0;
        while (awaitReplies(broadcastTimeout) == PJ_ERR_NO_REPLY && made < passes) {
            ++made;
            for (int i = 0; i < targetCount; ++i) {
                int t = targets[size_t(i)];
                if (statusOf(t) != PJ_ERR_NO_REPLY) continue;
                if (LqSend(t, frame, frameLength) == 0) {
                    setStatus(t, 0);
                    awaiting[size_t(i)] = true;
                }
            }
        }
    }
    return result();
}

int Exchange::awaitOnly(int number, int timeoutMs) {
    reply().length = 0;
    const Connection* entry = library().connections.find(number);
    if (entry == nullptr || !validNumber(number)) return PJ_ERR_NO_CONNECTION;
    if (timeoutMs < 0) timeoutMs = library().timing.ackTimeoutMs[size_t(entry->kind)];
    targets[0] = number;
    targetCount = 1;
    setStatus(number, 0);
    awaiting[0] = true;
    awaitReplies(timeoutMs);
    return result();
}

}  // namespace

int awaitFurtherReply(int number, int row, int timeoutMs) {
    Exchange x;
    x.row = row;
    x.frameLength = buildFrame(row, nullptr, 0, x.frame, LqChecksum);
    if (x.frameLength < 0) return PJ_ERR_ARGUMENT;
    x.expected = expectedReply(row, x.frame);
    return x.awaitOnly(number, timeoutMs);
}

int resolveTargets(int number, int* targets) {
    int n = LqListDevices(targets);
    if (n == 0 && number != -1) {
        for (int i = 0; i < kResolveRetries && n == 0; ++i) {
            pauseWithMessages(kResolveRetryMs);
            if (LqOpenStatus(number) == LQ_CONNECTING) continue;
            n = LqListDevices(targets);
        }
    }
    if (n == kListFailed) return kListFailed;
    if (n <= 0) return PJ_ERR_NO_CONNECTION;
    if (n > kMaxConnections) return PJ_ERR_DEVICE_LIST;
    for (int i = 0; i < n; ++i)
        if (!validNumber(targets[i])) return PJ_ERR_DEVICE_LIST;
    if (number == -1) return n;
    for (int i = 0; i < n; ++i) {
        if (targets[i] == number) {
            targets[0] = number;
            return 1;
        }
    }
    return PJ_ERR_NO_CONNECTION;
}

int exchangeCommand(int number, int row, const uint8_t* data, int dataLength,
                    ExchangeOptions options) {
    Exchange x;
    x.row = row;
    x.wantReply = options.wantReply;
    x.whileWaiting = options.whileWaiting;
    if (row == kRawFrame) {
        if (data == nullptr || dataLength < 1 || dataLength > kMaxFrame) return PJ_ERR_ARGUMENT;
        std::memcpy(x.frame, data, size_t(dataLength));
        x.frameLength = dataLength;
        if (dataLength < 2) x.frame[1] = 0;  // the expected reply reads byte 1
    } else {
        x.frameLength = buildFrame(row, data, dataLength, x.frame, LqChecksum);
        if (x.frameLength < 0) return PJ_ERR_ARGUMENT;
    }
    x.expected = expectedReply(row, x.frame);
    return x.run(number, options.timeoutMs);
}

int exchangeRawOnce(int number, const uint8_t* frame, int length, int waitMs) {
    if (frame == nullptr || length < 1 || length > kMaxFrame) return PJ_ERR_ARGUMENT;
    Exchange x;
    std::memcpy(x.frame, frame, size_t(length));
    x.frameLength = length;
    x.framed = false;
    x.resend = false;
    x.rawTimeoutMs = waitMs < 0 ? kDefaultRawWaitMs : waitMs;
    return x.run(number, -1);
}

const uint8_t* replyBytes() {
    return reply().bytes.data();
}
int replyLength() {
    return reply().length;
}

}  // namespace lanterra::pjctl
