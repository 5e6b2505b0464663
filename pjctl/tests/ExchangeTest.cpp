// The command exchange against the simulator: resends, stray replies, error
// replies, broadcast and network recovery.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>

#include "pjctl/CommandTable.h"
#include "pjctl/Exchange.h"
#include "pjctl/Library.h"
#include "pjctl/tests/SimulatorFixture.h"

namespace lanterra::pjctl::testing {
namespace {

using Action = FaultRule::Action;
using Clock = std::chrono::steady_clock;
// Command codes that the simulator counts and faults by. kStatus is also the key of the
// simulator's canned replies.
constexpr int kPowerOn = 0x0200;
constexpr int kStatus = 0x00C0;

using Exchange = SimulatorTest;

// Elapsed time in whole milliseconds, truncated.
long long msSince(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

TEST_F(Exchange, SilentSerialProjectorGetsTheFrameThreeTimes) {
    int n = openSerial();
    PJCommDevSetAckTimeout(150);
    sim_.addFault(fault(Action::Silence, kPowerOn));
    auto start = Clock::now();
    EXPECT_EQ(PJSetPower(n, 1), -3);
    // Three silent waits of 150 ms, less 20 ms slack, give at least 430 ms.
    EXPECT_GE(msSince(start), 3 * 150 - 20);
    // Three sends of the frame in all on a serial link.
    EXPECT_EQ(sim_.countCommands(kPowerOn), 3);
    EXPECT_EQ(PJGetFunctionResult(n), -3);
}

TEST_F(Exchange, ResendCountOfTheKindIsUsed) {
    int n = openSerial();
    // Kind 0 with a resend count of 0 means a single send, however long the silence lasts.
    PJCommDevSetAckTimeoutAndReSendCount(0, 100, 0);
    sim_.addFault(fault(Action::Silence, kPowerOn));
    EXPECT_EQ(PJSetPower(n, 1), -3);
    EXPECT_EQ(sim_.countCommands(kPowerOn), 1);
}

TEST_F(Exchange, AnswerAfterOneSilenceIsTakenOnTheResend) {
    int n = openSerial();
    PJCommDevSetAckTimeout(150);
    // The trailing 1 limits the fault to the first command, so the resend is answered and counted
    // as the second.
    sim_.addFault(fault(Action::Silence, kPowerOn, 1));
    EXPECT_EQ(PJSetPower(n, 1), 0);
    EXPECT_EQ(sim_.countCommands(kPowerOn), 2);
}

TEST_F(Exchange, ReplyToAnotherCommandIsSkipped) {
    for (bool serial : {false, true}) {
        int n = serial ? openSerial(4) : openTcp();
        sim_.addFault(fault(Action::OtherReplyFirst, kStatus, 1));
        int power = -1;
        EXPECT_EQ(PJGetStatus(n, &power, nullptr, nullptr, nullptr, nullptr), 0);
        EXPECT_EQ(power, 1);
        // On a network link the stray reply is skipped in the same wait. Over serial the command
        // goes out twice.
        EXPECT_EQ(sim_.countCommands(kStatus), serial ? 2 : 1);
    }
}

TEST_F(Exchange, ErrorRepliesBecomeCodes) {
    int n = openTcp();
    struct Case {
        uint8_t e1, e2;
        int code;
    };
    const Case cases[] = {{0, 0, -100},   {0, 9, -109},  {1, 3, -113}, {2, 18, -138},
                          {2, 19, -139},  {3, 0, -140},  {4, 8, -158}, {5, 1, -161},
                          {5, 200, -169}, {6, 77, -179}, {7, 0, -189}, {9, 0, -190}};
    // Each case adds a one-shot error reply carrying bytes e1/e2. Both the return value and
    // PJGetFunctionResult must give the listed code.
    for (const Case& c : cases) {
        FaultRule rule = fault(Action::ErrorReply, kPowerOn, 1);
        rule.e1 = c.e1;
        rule.e2 = c.e2;
        sim_.addFault(rule);
        EXPECT_EQ(PJSetPower(n, 1), c.code) << int(c.e1) << "/" << int(c.e2);
        EXPECT_EQ(PJGetFunctionResult(n), c.code);
    }
    // An error reply without its two error bytes.
    FaultRule rule = fault(Action::ErrorReply, kPowerOn, 1);
    sim_.addFault(rule);
    // Two one-shot faults on the same command together send an error reply that is too short.
    sim_.addFault(fault(Action::WrongLength, kPowerOn, 1));
    EXPECT_EQ(PJSetPower(n, 1), -190);
    // Twelve cases plus the short reply make 13 sends, so an error reply is never resent.
    EXPECT_EQ(sim_.countCommands(kPowerOn), int(std::size(cases)) + 1);
}

TEST_F(Exchange, QueryToEveryConnectionIsRefusedAndMarksThemAll) {
    int a = openTcp();
    int b = openTcp();
    // Number -1 addresses every connection. A status query there is refused with -2 and marks each
    // connection -2 without sending anything.
    EXPECT_EQ(PJGetStatus(-1, nullptr, nullptr, nullptr, nullptr, nullptr), -2);
    EXPECT_EQ(PJGetFunctionResult(a), -2);
    EXPECT_EQ(PJGetFunctionResult(b), -2);
    EXPECT_EQ(sim_.countCommands(kStatus), 0);
}

TEST_F(Exchange, BroadcastWithOneSilentProjector) {
    Simulator& silent = addSimulator();
    int a = openTcp();
    int b = openTcp(silent);
    PJCommDevSetAckTimeout(100);
    silent.addFault(fault(Action::Silence, kPowerOn));
    auto start = Clock::now();
    EXPECT_EQ(PJSetPower(-1, 1), -3);
    EXPECT_EQ(PJGetFunctionResult(a), 0);
    // The broadcast's return is the silent projector's -3, while the answering one keeps 0 as its
    // own result.
    EXPECT_EQ(PJGetFunctionResult(b), -3);
    EXPECT_EQ(sim_.countCommands(kPowerOn), 1);
    // The largest resend count of kinds 0..2 is 5: six sends in all.
    EXPECT_EQ(silent.countCommands(kPowerOn), 6);
    // Six sends of 100 ms each, less 20 ms slack.
    EXPECT_GE(msSince(start), 6 * 100 - 20);
}

TEST_F(Exchange, BroadcastReachesEveryConnection) {
    Simulator& other = addSimulator();
    int a = openTcp();
    int b = openSerial(other, 5);
    EXPECT_EQ(PJSetPower(-1, 2), 0);
    EXPECT_EQ(sim_.countCommands(0x0201), 1);
    EXPECT_EQ(other.countCommands(0x0201), 1);
    EXPECT_EQ(PJGetFunctionResult(a), 0);
    EXPECT_EQ(PJGetFunctionResult(b), 0);
    // A setting of 2 goes out as command 0x0201 to both projectors and leaves the second one off.
    EXPECT_FALSE(other.state().power);
}

TEST_F(Exchange, NumberNotOpenIsRefused) {
    openTcp();
    // 1999 is a number that was never opened, so both calls return -2.
    EXPECT_EQ(PJSetPower(1999, 1), -2);
    EXPECT_EQ(PJGetStatus(1999, nullptr, nullptr, nullptr, nullptr, nullptr), -2);
}

TEST_F(Exchange, DroppedNetworkLinkIsRecoveredAndTheCommandGoesThrough) {
    int n = openTcp();
    PJSetLanRecoveryParameter(1, 20);
    sim_.addFault(fault(Action::Drop, kStatus, 1));
    int power = -1;
    EXPECT_EQ(PJGetStatus(n, &power, nullptr, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(power, 1);
    // One drop means a second accepted connection, and the status frame goes out again on it.
    EXPECT_EQ(sim_.acceptedConnections(), 2);
    EXPECT_EQ(sim_.countCommands(kStatus), 2);
    EXPECT_EQ(PJGetFunctionResult(n), 0);
}

TEST_F(Exchange, LinkBackAtTheFirstOfSeveralTriesIsUsed) {
    int n = openTcp();
    // Several recovery tries are allowed, but the first reconnect succeeds, so only two sends
    // happen.
    PJSetLanRecoveryParameter(3, 20);
    sim_.addFault(fault(Action::Drop, kPowerOn, 1));
    EXPECT_EQ(PJSetPower(n, 1), 0);
    EXPECT_EQ(sim_.countCommands(kPowerOn), 2);
}

TEST_F(Exchange, RecoveryGivesUpWhenTheBudgetRunsOut) {
    int n = openTcp();
    PJCommDevSetAckTimeout(200);  // budget: (1 + 1) x 200 ms
    PJSetLanRecoveryParameter(1, 50);
    sim_.addFault(fault(Action::Drop, kPowerOn));
    auto start = Clock::now();
    int r = PJSetPower(n, 1);
    EXPECT_LT(r, 0);
    // Dropping every time must still end in failure well under 3 seconds.
    EXPECT_LT(msSince(start), 3000);
    EXPECT_GE(sim_.countCommands(kPowerOn), 2);
}

TEST_F(Exchange, RecoveryAgainstARefusingProjectorGivesUp) {
    int n = openTcp();
    PJCommDevSetAckTimeout(200);
    PJSetLanRecoveryParameter(2, 30);
    sim_.addFault(fault(Action::Drop, kPowerOn, 1));
    // The projector refuses to reconnect, so recovery has nothing to succeed on. Refusal is
    // switched off again at the end.
    sim_.refuseConnections(true);
    auto start = Clock::now();
    int r = PJSetPower(n, 1);
    EXPECT_LT(r, 0);
    EXPECT_LT(msSince(start), 3000);
    sim_.refuseConnections(false);
}

TEST_F(Exchange, SilentNetworkProjectorTimesOutWithinTheBudget) {
    int n = openTcp();
    PJCommDevSetAckTimeout(100);
    PJSetLanRecoveryParameter(1, 10);
    sim_.addFault(fault(Action::Silence, kPowerOn));
    EXPECT_EQ(PJSetPower(n, 1), -3);
    // After the first silence the link is rebuilt and the frame sent again.
    EXPECT_GE(sim_.countCommands(kPowerOn), 2);
    EXPECT_GE(sim_.acceptedConnections(), 2);
}

TEST_F(Exchange, ReplyFieldsBeyondAShortReplyReadZero) {
    int n = openTcp();
    sim_.with([](pjsim::Projector& p) { p.state().pictureMute = true; });
    int picture = -1;
    ASSERT_EQ(PJGetStatus(n, nullptr, nullptr, &picture, nullptr, nullptr), 0);
    EXPECT_EQ(picture, 1);
    // A four-byte canned status reply replaces the state. The picture field, beyond its end, reads
    // 0 although pictureMute is still set.
    sim_.with([](pjsim::Projector& p) { p.state().replies[0x00C0] = {0, 0, 1, 1}; });
    picture = -1;
    int power = -1;
    ASSERT_EQ(PJGetStatus(n, &power, nullptr, &picture, nullptr, nullptr), 0);
    EXPECT_EQ(power, 1);
    EXPECT_EQ(picture, 0);
}

// The work given to run while the reply is awaited runs once, whatever the
// resends, and not at all when the frame never left.
TEST_F(Exchange, WorkWhileWaitingRunsOnceForAFrameThatLeft) {
    struct Case {
        const char* name;
        bool serial;
        std::optional<FaultRule> fault;
        bool open;
        int runs;
    };
    const Case cases[] = {
        {"answered at once", false, std::nullopt, true, 1},
        {"serial resend after a silence", true, fault(Action::Silence, kPowerOn, 1), true, 1},
        {"network link dropped and rebuilt", false, fault(Action::Drop, kPowerOn, 1), true, 1},
        {"number not open", false, std::nullopt, false, 0},
    };
    PJCommDevSetAckTimeout(150);
    PJSetLanRecoveryParameter(1, 20);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int n = c.serial ? openSerial() : openTcp();
        // The case without an open connection uses number 1999, so nothing is sent and the work
        // never runs.
        if (!c.open) n = 1999;
        if (c.fault) sim_.addFault(*c.fault);
        int runs = 0;
        const std::function<void()> work = [&] { ++runs; };
        ExchangeOptions options;
        options.whileWaiting = &work;
        // The work runs once per exchange, even when the frame was resent or the link was rebuilt.
        const int r = exchangeCommand(n, Row::kPowerOn, nullptr, 0, options);
        EXPECT_EQ(r, c.open ? 0 : -2);
        EXPECT_EQ(runs, c.runs);
    }
}

TEST_F(Exchange, ResolveTargetsWaitsForAConnectionStillConnecting) {
    // Opened with 0 as the last argument instead of 3000. The set-power call right after must
    // still succeed once the link is up.
    int n = track(PJCommDevOpen(PJ_DEVICE_NETWORK, "127.0.0.1", std::to_string(port_).c_str(), 0));
    ASSERT_GE(n, 0);
    EXPECT_EQ(PJSetPower(n, 1), 0);
}

}  // namespace
}  // namespace lanterra::pjctl::testing
