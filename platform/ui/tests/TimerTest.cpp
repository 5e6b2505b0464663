/*
 * Runs the same timer tests against the headless Ui (parameter false) and the Qt Ui (true):
 * one-shot and repeating timers, stopping from a tick, pumpMessages, and quit before runLoop. Each
 * test drives runLoop until a tick calls quit or the runFor guard quits with 99.
 */
#include <chrono>
#include <thread>

#include "platform/ui/tests/UiTestSupport.h"

namespace lanterra::ui {
namespace {

// Both implementations promise the same timer semantics.
class TimerTest : public ::testing::TestWithParam<bool> {
  protected:
    void SetUp() override {
        if (GetParam()) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        ui_ = GetParam() ? makeQtUi() : makeHeadlessUi();
    }
    // Quits the loop after a while so a timer that never stops cannot hang.
    int runFor(int milliseconds) {
        // The guard is stopped after the loop so it cannot fire in a later runLoop; a result of 99
        // means only the guard ended the loop.
        Ui::TimerId guard = ui_->startTimer(milliseconds, false, [this] { ui_->quit(99); });
        int code = ui_->runLoop();
        ui_->stopTimer(guard);
        return code;
    }
    std::shared_ptr<Ui> ui_;
};

TEST_P(TimerTest, OneShotFiresOnce) {
    int ticks = 0;
    ui_->startTimer(5, false, [&] { ++ticks; });
    EXPECT_EQ(runFor(100), 99);
    EXPECT_EQ(ticks, 1);
}

TEST_P(TimerTest, RepeatingFiresUntilStoppedFromItsOwnTick) {
    int ticks = 0;
    // id is assigned before the first tick, and the tick reads it by reference.
    Ui::TimerId id = 0;
    id = ui_->startTimer(2, true, [&] {
        if (++ticks == 5) {
            ui_->stopTimer(id);
            ui_->quit(7);
        }
    });
    EXPECT_EQ(ui_->runLoop(), 7);
    EXPECT_EQ(ticks, 5);
    EXPECT_EQ(runFor(30), 99);
    EXPECT_EQ(ticks, 5) << "a stopped timer stays quiet";
}

TEST_P(TimerTest, TickMayStopAnotherTimer) {
    int otherTicks = 0;
    Ui::TimerId other = ui_->startTimer(20, true, [&] { ++otherTicks; });
    // The 1 ms one-shot is due before the other timer's first 20 ms tick, so that timer is stopped
    // before it ever fires.
    ui_->startTimer(1, false, [&] { ui_->stopTimer(other); });
    runFor(80);
    EXPECT_EQ(otherTicks, 0);
}

TEST_P(TimerTest, PumpMessagesRunsDueTimers) {
    int ticks = 0;
    ui_->startTimer(1, false, [&] { ++ticks; });
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // Polls for up to five seconds, sleeping 2 ms each round so the 1 ms timer is due when
    // pumpMessages runs.
    while (ticks == 0 && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        ui_->pumpMessages();
    }
    EXPECT_EQ(ticks, 1);
}

TEST_P(TimerTest, QuitBeforeTheLoopEndsItAtOnce) {
    ui_->quit(3);
    EXPECT_EQ(ui_->runLoop(), 3);
}

INSTANTIATE_TEST_SUITE_P(Both, TimerTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Qt" : "Headless"; });

}  // namespace
}  // namespace lanterra::ui
