// The command exchange every projector operation goes through: lays the
// frame, resolves the target connections, sends, waits for the reply while
// the caller's messages run, resends on silence, recovers broken network
// links and turns error replies into error codes.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>

#include "quorvex/Frame.h"

namespace lanterra::pjctl {

struct ExchangeOptions {
    int timeoutMs = -1;  // < 0: the ack timeout of the connection's kind
    bool wantReply = true;
    // Runs once, when the frame has first left and before the wait for its
    // reply: work for the next command that would otherwise wait for this
    // one's answer. It must not start an exchange of its own.
    const std::function<void()>* whileWaiting = nullptr;
};

// Sends a command table row (or, row -1, the caller's whole frame of
// dataLength bytes) to number (-1: every open connection). Result: the status
// slot of the first target that is non-zero, or 0.
int exchangeCommand(int number, int row, const uint8_t* data, int dataLength,
                    ExchangeOptions options = {});
inline int exchangeCommand(int number, int row, std::initializer_list<uint8_t> data,
                           ExchangeOptions options = {}) {
    return exchangeCommand(number, row, data.begin(), int(data.size()), options);
}

// Awaits one more reply to a table row from number without sending anything
// (an answer to an earlier command of the same row came first). 0 or the
// error code; the reply is then lastReply().
int awaitFurtherReply(int number, int row, int timeoutMs = -1);

// Sends the caller's frame once and takes the first bytes that arrive within
// waitMs (and at least the ack timeout) without checking them.
int exchangeRawOnce(int number, const uint8_t* frame, int length, int waitMs);

// The reply accepted by the last exchange (length 0 when none was).
const uint8_t* replyBytes();
int replyLength();
inline ReplyView lastReply() {
    return ReplyView(replyBytes(), replyLength());
}

// Target resolution on its own (tests): fills targets (room for 2048) and
// returns their count, or -1, -2, -199.
int resolveTargets(int number, int* targets);

}  // namespace lanterra::pjctl
