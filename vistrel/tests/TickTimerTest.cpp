/*
 * Tests a slot-based timer whose clock comes from a replaceable tick source. Each test installs
 * its own source through SetTickSourceForTest, so time moves only when the test assigns now_ or
 * when the lambda advances it on each read. TickTimerStart arms a slot for a number of
 * milliseconds. TickTimerUpdate and TickTimerState report the slot as running, expired or idle.
 * TickTimerWait blocks until the slot expires, and the last test expects UI timers to fire during
 * that wait.
 */
#include <gtest/gtest.h>

#include "platform/ui/Ui.h"
#include "vistrel/TickTimer.h"
#include "vistrel/tests/AddinSandbox.h"

namespace lanterra::vistrel {
namespace {

class TickTimerTest : public testing::AddinSandbox {
  protected:
    void SetUp() override {
        AddinSandbox::SetUp();
        // The fixture clock returns now_, which starts at 1000, so a test moves time simply by
        // assigning it.
        SetTickSourceForTest([this] { return now_; });
    }
    uint32_t now_ = 1000;
    TickSlots slots_;
};

TEST_F(TickTimerTest, RunsUntilTheDeadlineAcrossTheCounterWrap) {
    // The second case's deadline wraps past zero to 0x10, and the test still expects running at
    // 0x0F and expired at 0x10, so the comparison must survive the wrap; the third crosses the
    // signed midpoint; the fourth, with zero milliseconds, must be expired at once, which is why
    // the running checks are skipped for it.
    const struct {
        uint32_t start;
        uint32_t ms;
    } cases[] = {{1000, 50}, {0xFFFFFFF0u, 0x20}, {0x7FFFFFF0u, 0x20}, {5, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.start);
        now_ = c.start;
        TickTimerStart(slots_, 2, c.ms);
        if (c.ms > 0) {
            EXPECT_EQ(TickTimerState(slots_, 2), kTickRunning);
            // One millisecond short of the deadline the slot must still be running.
            now_ = c.start + c.ms - 1;
            EXPECT_EQ(TickTimerUpdate(slots_, 2), kTickRunning);
        }
        now_ = c.start + c.ms;
        EXPECT_EQ(TickTimerUpdate(slots_, 2), kTickExpired);
        now_ = c.start + c.ms + 5;
        // Expiry is sticky: reading again past the deadline still reports expired.
        EXPECT_EQ(TickTimerUpdate(slots_, 2), kTickExpired);
    }
}

TEST_F(TickTimerTest, SlotsAreIndependentAndOthersIgnored) {
    TickTimerStart(slots_, 0, 10);
    TickTimerStart(slots_, 1, 100);
    now_ += 50;
    EXPECT_EQ(TickTimerUpdate(slots_, 0), kTickExpired);
    EXPECT_EQ(TickTimerUpdate(slots_, 1), kTickRunning);
    TickTimerStart(slots_, 3, 10);
    // Slot 3 and slot -1 are expected to be ignored: starting them changes nothing and both read
    // idle.
    TickTimerStart(slots_, -1, 10);
    EXPECT_EQ(TickTimerUpdate(slots_, 3), kTickIdle);
    EXPECT_EQ(TickTimerState(slots_, -1), kTickIdle);
    TickTimerWait(slots_, 7);  // returns at once
}

TEST_F(TickTimerTest, WaitEndsAtTheDeadline) {
    // Every read of this clock moves it on by one, so Wait can only finish by reading its way up
    // to the deadline.
    SetTickSourceForTest([this] { return now_++; });
    TickTimerStart(slots_, 1, 20);
    const uint32_t deadline = now_ + 20;
    TickTimerWait(slots_, 1);
    EXPECT_EQ(TickTimerState(slots_, 1), kTickExpired);
    EXPECT_GE(now_, deadline);
}

TEST_F(TickTimerTest, WaitLetsTheUisMessagesRun) {
    // The clock stands still until a UI timer has fired, which only a pump
    // can make happen; without pumping the wait would give up after many
    // reads, and the timer would not have fired.
    bool fired = false;
    int reads = 0;
    // Reads return 0 until the UI timer has fired and then 1000, which is past the 100 ms deadline
    // set at 0; after 200 reads the clock jumps to 1000 anyway, so the wait still ends, but fired
    // would then be false.
    SetTickSourceForTest([&] { return fired || ++reads > 200 ? 1000u : 0u; });
    TickTimerStart(slots_, 0, 100);
    lanterra::ui::ui().startTimer(1, false, [&] { fired = true; });
    TickTimerWait(slots_, 0);
    EXPECT_TRUE(fired);
    EXPECT_EQ(TickTimerState(slots_, 0), kTickExpired);
}

}  // namespace
}  // namespace lanterra::vistrel
