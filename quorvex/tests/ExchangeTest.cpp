// The command exchange against the simulator: resends, stray replies, error
// replies, broadcast and network recovery.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <thread>

#include "platform/ui/ForwardingUi.h"
#include "quorvex/CommandTable.h"
#include "quorvex/Exchange.h"
#include "quorvex/Library.h"
#include "quorvex/Waits.h"
#include "quorvex/tests/ManualClock.h"
#include "quorvex/tests/SimulatorFixture.h"

namespace lanterra::pjctl::testing {
namespace {

using Action = FaultRule::Action;
using Clock = std::chrono::steady_clock;
// The code sent by PJSetPower(n, 1). The value 2 sends 0x0201 instead, as the broadcast test
// shows.
constexpr int kPowerOn = 0x0200;
// The code sent by PJGetStatus.
constexpr int kStatus = 0x00C0;

using Exchange = SimulatorTest;

// Measured on the real steady clock, unlike the ManualClock tests.
long long msSince(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// The simulator reads on a thread of its own, so what it received is there
// only a little after the library sent it: waits for count frames of code
// (or a generous time) and says whether exactly that many arrived.
bool received(Simulator& sim, int code, int count) {
    // Polls for up to 500 × 10 ms = 5 s. The final check is for equality, so one extra frame fails
    // as well as a missing one.
    for (int i = 0; i < 500 && sim.countCommands(code) < count; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return sim.countCommands(code) == count;
}

// The ManualClock measures the time. Three waits of 150 ms each give at least 450 ms, for the
// first send and two resends.
TEST_F(Exchange, SilentSerialProjectorGetsTheFrameThreeTimes) {
    ManualClock clock;
    int n = openSerial();
    PJCommDevSetAckTimeout(150);
    sim_.addFault(fault(Action::Silence, kPowerOn));
    const int64_t start = clock.nowMs();
    EXPECT_EQ(PJSetPower(n, 1), PJ_ERR_NO_REPLY);
    EXPECT_GE(clock.nowMs() - start, 3 * 150);
    EXPECT_TRUE(received(sim_, kPowerOn, 3));
    EXPECT_EQ(PJGetFunctionResult(n), PJ_ERR_NO_REPLY);
}

// Runs a handler once, from the first pump of messages: the caller's window
// message that calls into the library while it waits.
class ReentrantUi final : public ui::ForwardingUi {
  public:
    explicit ReentrantUi(std::function<void()> handler)
        : ForwardingUi(ui::makeHeadlessUi()), handler_(std::move(handler)) {}
    // The handler is moved out and the member cleared before it runs. The nested exchange pumps
    // messages too, and it must find no handler to run again.
    void pumpMessages() override {
        ForwardingUi::pumpMessages();
        if (!handler_) return;
        std::function<void()> handler = std::move(handler_);
        handler_ = nullptr;
        handler();
    }

  private:
    std::function<void()> handler_;
};

// A nested exchange with a shorter time limit, started during the outer
// call's reply wait, ends first; the outer call still waits out its own.
TEST_F(Exchange, NestedCallDuringAReplyWaitLeavesTheOuterTimeLimit) {
    // The outer serial limit is ten times the nested USB one, so the two waits can be told apart.
    constexpr int kOuterMs = 1000, kNestedMs = 100;
    ManualClock clock;
    const int outer = openSerial(1);
    Simulator& other = addSimulator();
    ASSERT_FALSE(other.startPty(0, 1).empty());
    const int nested = track(PJCommDevOpen(PJ_DEVICE_USB, "USB1", "38400", 0));
    ASSERT_EQ(PJCommDevCheckOpenStatus(nested), 0);
    // A resend count of 0 for each kind means each call sends once and waits out its whole limit.
    PJCommDevSetAckTimeoutAndReSendCount(PJ_DEVICE_SERIAL, kOuterMs, 0);
    PJCommDevSetAckTimeoutAndReSendCount(PJ_DEVICE_USB, kNestedMs, 0);
    sim_.addFault(fault(Action::Silence, kPowerOn));
    other.addFault(fault(Action::Silence, kPowerOn));

    int nestedResult = 0;
    int64_t nestedTook = 0;
    // setUi returns the UI it replaces. That UI is put back after the outer call so that later
    // steps and tests run headless again.
    auto previous = ui::setUi(std::make_shared<ReentrantUi>([&] {
        const int64_t begun = clock.nowMs();
        nestedResult = PJSetPower(nested, 1);
        nestedTook = clock.nowMs() - begun;
    }));
    const int64_t start = clock.nowMs();
    EXPECT_EQ(PJSetPower(outer, 1), PJ_ERR_NO_REPLY);
    const int64_t took = clock.nowMs() - start;
    ui::setUi(previous);

    EXPECT_EQ(nestedResult, PJ_ERR_NO_REPLY);
    EXPECT_GE(nestedTook, kNestedMs);
    EXPECT_LT(nestedTook, kOuterMs);
    EXPECT_GE(took, kOuterMs);
    // The outer call may overrun its 1000 ms by less than one pump slice. The nested call must not
    // add its own time to the outer limit.
    EXPECT_LT(took, kOuterMs + kPumpSliceMs);
}

TEST_F(Exchange, ResendCountOfTheKindIsUsed) {
    ManualClock clock;
    int n = openSerial();
    // Resend count 0 for kind 0 means a single frame, where the default would send it three times.
    PJCommDevSetAckTimeoutAndReSendCount(0, 100, 0);
    sim_.addFault(fault(Action::Silence, kPowerOn));
    EXPECT_EQ(PJSetPower(n, 1), PJ_ERR_NO_REPLY);
    EXPECT_TRUE(received(sim_, kPowerOn, 1));
}

TEST_F(Exchange, AnswerAfterOneSilenceIsTakenOnTheResend) {
    int n = openSerial();
    PJCommDevSetAckTimeout(150);
    // The count of 1 silences only the first frame, so the resend is answered and exactly two
    // frames arrive.
    sim_.addFault(fault(Action::Silence, kPowerOn, 1));
    EXPECT_EQ(PJSetPower(n, 1), 0);
    EXPECT_EQ(sim_.countCommands(kPowerOn), 2);
}

TEST_F(Exchange, ReplyToAnotherCommandIsSkipped) {
    for (bool serial : {false, true}) {
        int n = serial ? openSerial(4) : openTcp();
        // OtherReplyFirst sends a reply to some other command before the status reply. The stray
        // reply must be skipped and the real one used.
        sim_.addFault(fault(Action::OtherReplyFirst, kStatus, 1));
        int power = -1;
        EXPECT_EQ(PJGetStatus(n, &power, nullptr, nullptr, nullptr, nullptr), 0);
        EXPECT_EQ(power, 1);
        // Serial sends the status frame twice, and TCP sends it once.
        EXPECT_EQ(sim_.countCommands(kStatus), serial ? 2 : 1);
    }
}

TEST_F(Exchange, ErrorRepliesBecomeCodes) {
    int n = openTcp();
    struct Case {
        uint8_t e1, e2;
        int code;
    };
    // Each pair becomes a code in bands of ten from -100. Examples: 1/3 gives -113, and 5/200
    // gives -169, because the second byte is capped at 9. Band 2 runs to -139, so 2/18 gives -138.
    // Bands 6 and 7 give -179 and -189 whatever the second byte, and 9/0 gives -190.
    const Case cases[] = {{0, 0, -100},   {0, 9, -109},  {1, 3, -113}, {2, 18, -138},
                          {2, 19, -139},  {3, 0, -140},  {4, 8, -158}, {5, 1, -161},
                          {5, 200, -169}, {6, 77, -179}, {7, 0, -189}, {9, 0, -190}};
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
    // Both rules apply once to the same frame. The result is an error reply of the wrong length,
    // which reads as -190.
    sim_.addFault(fault(Action::WrongLength, kPowerOn, 1));
    EXPECT_EQ(PJSetPower(n, 1), -190);
    // Each case and the short reply are sent only once: error replies are not resent.
    EXPECT_EQ(sim_.countCommands(kPowerOn), int(std::size(cases)) + 1);
}

TEST_F(Exchange, QueryToEveryConnectionIsRefusedAndMarksThemAll) {
    int a = openTcp();
    int b = openTcp();
    // Number -1 means every connection. A query cannot be sent to all, so it is refused with -2,
    // each connection's result is set to -2 and nothing is sent.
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
    // The broadcast's result is the failure, while PJGetFunctionResult keeps the result of each
    // connection.
    EXPECT_EQ(PJSetPower(-1, 1), -3);
    EXPECT_EQ(PJGetFunctionResult(a), 0);
    EXPECT_EQ(PJGetFunctionResult(b), -3);
    EXPECT_EQ(sim_.countCommands(kPowerOn), 1);
    // The largest resend count of kinds 0..2 is 5: six sends in all.
    EXPECT_EQ(silent.countCommands(kPowerOn), 6);
    // Six waits of 100 ms each, with 20 ms of slack for timer rounding.
    EXPECT_GE(msSince(start), 6 * 100 - 20);
}

TEST_F(Exchange, BroadcastReachesEveryConnection) {
    Simulator& other = addSimulator();
    int a = openTcp();
    int b = openSerial(other, 5);
    // The value 2 sends 0x0201 to both connections and leaves the second simulator with power off.
    EXPECT_EQ(PJSetPower(-1, 2), 0);
    EXPECT_EQ(sim_.countCommands(0x0201), 1);
    EXPECT_EQ(other.countCommands(0x0201), 1);
    EXPECT_EQ(PJGetFunctionResult(a), 0);
    EXPECT_EQ(PJGetFunctionResult(b), 0);
    EXPECT_FALSE(other.state().power);
}

TEST_F(Exchange, NumberNotOpenIsRefused) {
    openTcp();
    // 1999 was never opened, so both calls are refused with -2.
    EXPECT_EQ(PJSetPower(1999, 1), -2);
    EXPECT_EQ(PJGetStatus(1999, nullptr, nullptr, nullptr, nullptr, nullptr), -2);
}

TEST_F(Exchange, DroppedNetworkLinkIsRecoveredAndTheCommandGoesThrough) {
    int n = openTcp();
    // One recovery try, with the second parameter at 20.
    PJSetLanRecoveryParameter(1, 20);
    sim_.addFault(fault(Action::Drop, kStatus, 1));
    int power = -1;
    EXPECT_EQ(PJGetStatus(n, &power, nullptr, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(power, 1);
    // A second accepted connection shows that the link was rebuilt, and the second status frame
    // was sent over it.
    EXPECT_EQ(sim_.acceptedConnections(), 2);
    EXPECT_EQ(sim_.countCommands(kStatus), 2);
    EXPECT_EQ(PJGetFunctionResult(n), 0);
}

TEST_F(Exchange, LinkBackAtTheFirstOfSeveralTriesIsUsed) {
    int n = openTcp();
    // Up to three tries are allowed. The link returns at the first one, so only two power frames
    // are sent.
    PJSetLanRecoveryParameter(3, 20);
    sim_.addFault(fault(Action::Drop, kPowerOn, 1));
    EXPECT_EQ(PJSetPower(n, 1), 0);
    EXPECT_EQ(sim_.countCommands(kPowerOn), 2);
}

TEST_F(Exchange, RecoveryGivesUpWhenTheBudgetRunsOut) {
    int n = openTcp();
    PJCommDevSetAckTimeout(200);  // budget: (1 + 1) x 200 ms
    PJSetLanRecoveryParameter(1, 50);
    // No count is given, so every power frame drops the link and recovery can never succeed.
    sim_.addFault(fault(Action::Drop, kPowerOn));
    auto start = Clock::now();
    int r = PJSetPower(n, 1);
    EXPECT_LT(r, 0);
    // The bound of 3 s checks that the budget stops recovery instead of retrying forever.
    EXPECT_LT(msSince(start), 3000);
    EXPECT_GE(sim_.countCommands(kPowerOn), 2);
}

TEST_F(Exchange, RecoveryAgainstARefusingProjectorGivesUp) {
    int n = openTcp();
    PJCommDevSetAckTimeout(200);
    PJSetLanRecoveryParameter(2, 30);
    sim_.addFault(fault(Action::Drop, kPowerOn, 1));
    // The drop happens once, but the reconnects are refused, so both tries fail.
    sim_.refuseConnections(true);
    auto start = Clock::now();
    int r = PJSetPower(n, 1);
    EXPECT_LT(r, 0);
    EXPECT_LT(msSince(start), 3000);
    // Connections are accepted again so that the simulator serves later steps normally.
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
    // Cuts the status reply to four data bytes while pictureMute stays set. Power still reads 1
    // from within them, and the picture field, which lies past them, reads 0.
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
        // The number is replaced with one that was never opened, so the frame never leaves and the
        // work must not run.
        if (!c.open) n = 1999;
        if (c.fault) sim_.addFault(*c.fault);
        int runs = 0;
        const std::function<void()> work = [&] { ++runs; };
        ExchangeOptions options;
        // The pointer is held in the options, and the work runs while the reply is awaited.
        options.whileWaiting = &work;
        const int r = exchangeCommand(n, Row::kPowerOn, nullptr, 0, options);
        EXPECT_EQ(r, c.open ? 0 : -2);
        EXPECT_EQ(runs, c.runs);
    }
}

TEST_F(Exchange, ResolveTargetsWaitsForAConnectionStillConnecting) {
    // A timeout of 0 leaves the connection still connecting, and PJSetPower has to wait for it
    // before it can send.
    int n = track(PJCommDevOpen(PJ_DEVICE_NETWORK, "127.0.0.1", std::to_string(port_).c_str(), 0));
    ASSERT_GE(n, 0);
    EXPECT_EQ(PJSetPower(n, 1), 0);
}

}  // namespace
}  // namespace lanterra::pjctl::testing
