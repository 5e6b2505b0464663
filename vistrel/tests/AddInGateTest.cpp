/*
 * Exercises AddInGate, which guards entry into the add-in on the main thread. enter() tracks
 * nesting depth, whenOutermost() holds an action until the outermost entry returns, tick() refuses
 * to run inside another tick, and callFromAnyThread() posts work to the main loop and waits with a
 * limit, answering Done, Deferred, TimedOut or NotPosted. MainLoop stands in for the host's
 * message pump: its poster queues tasks under a mutex, and the test thread runs them only through
 * runOne or drainUntil. That lets each test choose exactly when posted work runs. Each test builds
 * a fresh gate bound to a fresh loop.
 */
#include <gtest/gtest.h>

#include <deque>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "vistrel/host/AddInGate.h"

namespace lanterra::vistrel {
namespace {

using namespace std::chrono_literals;

// The main thread's loop, as the test thread runs it: posted tasks wait
// until the test drains them, as a host's pump would.
class MainLoop {
  public:
    AddInGate::Poster poster() {
        // The poster captures this, so the loop must outlive every poster handed to the gate. Once
        // close() has run it returns false, which the gate reports as NotPosted.
        return [this](std::function<void()> task) {
            std::lock_guard lock(mutex_);
            if (closed_) return false;
            tasks_.push_back(std::move(task));
            return true;
        };
    }
    // Runs what is posted until done() holds (or the time is up).
    void drainUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = 5s) {
        // When the queue is empty the loop sleeps 1 ms instead of spinning. Reaching the limit
        // ends it silently, so callers check their condition again afterwards.
        const auto end = std::chrono::steady_clock::now() + limit;
        while (!done() && std::chrono::steady_clock::now() < end) {
            if (!runOne()) std::this_thread::sleep_for(1ms);
        }
    }
    bool runOne() {
        // The task is taken out under the lock but run outside it, so a task that posts again does
        // not block on the same mutex.
        std::function<void()> task;
        {
            std::lock_guard lock(mutex_);
            if (tasks_.empty()) return false;
            task = std::move(tasks_.front());
            tasks_.pop_front();
        }
        task();
        return true;
    }
    size_t pending() {
        std::lock_guard lock(mutex_);
        return tasks_.size();
    }
    void close() {
        std::lock_guard lock(mutex_);
        // Tasks already queued stay queued; only later posts are refused.
        closed_ = true;
    }

  private:
    std::mutex mutex_;
    std::deque<std::function<void()>> tasks_;
    bool closed_ = false;
};

class AddInGateTest : public ::testing::Test {
  protected:
    MainLoop loop;
    // gate is declared after loop, so it is destroyed first while the loop its poster points at
    // still exists.
    std::shared_ptr<AddInGate> gate = std::make_shared<AddInGate>(loop.poster());
    std::vector<std::string> log;
};

// An action asked for at depth 2 runs after both calls have returned, and it runs at depth 1 as an
// entry of its own.
TEST_F(AddInGateTest, DisconnectionAskedForInsideACallWaitsForTheOutermostToReturn) {
    gate->enter([&] {
        gate->enter([&] {
            gate->whenOutermost([&] {
                EXPECT_EQ(gate->depth(), 1) << "runs as an entry of its own";
                log.push_back("disconnect");
            });
            log.push_back("inner returns");
        });
        log.push_back("outer returns");
    });
    EXPECT_EQ(log, (std::vector<std::string>{"inner returns", "outer returns", "disconnect"}));
    EXPECT_EQ(gate->depth(), 0);

    log.clear();
    // At depth 0 whenOutermost runs the action immediately.
    gate->whenOutermost([&] { log.push_back("at once"); });
    EXPECT_EQ(log, (std::vector<std::string>{"at once"})) << "nothing on the stack: runs now";
}

TEST_F(AddInGateTest, WhatADeferredActionAsksForWaitsForItInTurn) {
    gate->enter([&] {
        gate->whenOutermost([&] {
            // The deferred action runs at depth 1, so what it defers waits until it returns, which
            // gives "first returns" before "second".
            gate->whenOutermost([&] { log.push_back("second"); });
            log.push_back("first returns");
        });
    });
    EXPECT_EQ(log, (std::vector<std::string>{"first returns", "second"}));
}

TEST_F(AddInGateTest, AThrowingCallStillLeavesTheGateAndRunsTheDeferred) {
    EXPECT_THROW(gate->enter([&] {
        gate->whenOutermost([&] { log.push_back("disconnect"); });
        throw std::runtime_error("fault");
    }),
                 std::runtime_error);
    // Even when the body throws, the depth is restored and the deferred action has run by the time
    // EXPECT_THROW sees the exception.
    EXPECT_EQ(gate->depth(), 0);
    EXPECT_EQ(log, (std::vector<std::string>{"disconnect"}));
}

TEST_F(AddInGateTest, ATickNeverRunsInsideATickButCallsMay) {
    int ticks = 0;
    // The flag starts as true so that only a false return from the nested tick can pass the check.
    bool nestedTickRan = true;
    EXPECT_TRUE(gate->tick([&] {
        ++ticks;
        gate->enter([&] { nestedTickRan = gate->tick([&] { ++ticks; }); });
    }));
    EXPECT_FALSE(nestedTickRan);
    EXPECT_EQ(ticks, 1);
    // A call's wait may run a tick.
    gate->enter([&] { EXPECT_TRUE(gate->tick([&] { ++ticks; })); });
    EXPECT_EQ(ticks, 2);
}

TEST_F(AddInGateTest, ACallFromAnotherThreadRunsOnTheMainThreadAndIsAwaited) {
    const auto main = std::this_thread::get_id();
    std::thread::id ranOn;
    auto outcome = std::async(std::launch::async, [&] {
        // On the async thread onMainThread() is false, so the call has to be posted rather than
        // run in place.
        EXPECT_FALSE(gate->onMainThread());
        return gate->callFromAnyThread([&] { ranOn = std::this_thread::get_id(); }, 10s);
    });
    // The test thread is the main thread here; draining the loop is what lets the posted call run
    // and the future become ready.
    loop.drainUntil([&] { return outcome.wait_for(0ms) == std::future_status::ready; });
    EXPECT_EQ(outcome.get(), AddInGate::Outcome::Done);
    EXPECT_EQ(ranOn, main);
}

TEST_F(AddInGateTest, AnEndingOnAnotherThreadDuringACallWaitsForTheOutermostReturn) {
    // The main thread is inside the add-in (a show's transfer) and pumps;
    // another thread asks for the disconnection meanwhile.
    std::atomic<bool> disconnected{false};
    std::future<AddInGate::Outcome> outcome;
    gate->enter([&] {
        outcome = std::async(std::launch::async, [&] {
            // The third argument asks for the call to be held until the outermost entry returns,
            // as the later checks show.
            return gate->callFromAnyThread([&] { disconnected = true; }, 10s, true);
        });
        const auto end = std::chrono::steady_clock::now() + 5s;
        // Wait up to 5 s for the other thread's call to reach the queue.
        while (loop.pending() == 0 && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(1ms);
        // Running the posted task inside enter() only queues the action. It has not run, and the
        // waiting thread has not been answered yet.
        ASSERT_TRUE(loop.runOne()) << "the disconnection was posted";
        EXPECT_FALSE(disconnected) << "carried out under the add-in's own frames";
        EXPECT_EQ(outcome.wait_for(0ms), std::future_status::timeout) << "the ending went on";
    });
    // Once the outer call returns the action has run, and only then does the waiting thread get
    // Done.
    EXPECT_TRUE(disconnected);
    EXPECT_EQ(outcome.get(), AddInGate::Outcome::Done);
}

TEST_F(AddInGateTest, OnTheMainThreadADeferredCallIsNotReportedDoneBeforeItRan) {
    // Impress may end on its main thread while a slide step waits there: the
    // disconnection runs after the step, and the one asking must not be told
    // it is over.
    bool ran = false;
    AddInGate::Outcome underACall{};
    gate->enter([&] {
        // On the main thread inside a call, the answer Deferred comes back at once and the action
        // has not yet run.
        underACall = gate->callFromAnyThread([&] { ran = true; }, 10s, true);
        EXPECT_FALSE(ran);
    });
    EXPECT_EQ(underACall, AddInGate::Outcome::Deferred);
    EXPECT_TRUE(ran) << "carried out once the outermost call returned";

    ran = false;
    // On the main thread with nothing on the stack, the action runs in place and the answer is
    // Done.
    EXPECT_EQ(gate->callFromAnyThread([&] { ran = true; }, 10s, true), AddInGate::Outcome::Done);
    EXPECT_TRUE(ran) << "nothing on the stack: it runs at once and is done";
}

TEST_F(AddInGateTest, AWaitThatRunsOutLeavesTheCallPostedAndSafe) {
    bool ran = false;
    auto outcome = std::async(std::launch::async,
                              [&] { return gate->callFromAnyThread([&] { ran = true; }, 20ms); });
    EXPECT_EQ(outcome.get(), AddInGate::Outcome::TimedOut);
    // The timed-out call stays queued and still runs when the loop gets to it.
    loop.drainUntil([&] { return ran; });
    EXPECT_TRUE(ran) << "still carried out when the main loop gets to it";

    // A gate gone before its posted call runs: the call does nothing.
    ran = false;
    auto late = std::async(std::launch::async,
                           [&] { return gate->callFromAnyThread([&] { ran = true; }, 20ms); });
    EXPECT_EQ(late.get(), AddInGate::Outcome::TimedOut);
    // The gate is destroyed while its call is still queued.
    gate.reset();
    // Every queued task is run. The one whose gate is gone has no effect, so ran stays false.
    while (loop.runOne()) {
    }
    EXPECT_FALSE(ran);
}

TEST_F(AddInGateTest, ALoopThatTakesNoMoreTasksIsSaidSo) {
    loop.close();
    bool ran = false;
    auto outcome = std::async(std::launch::async,
                              [&] { return gate->callFromAnyThread([&] { ran = true; }, 10s); });
    // A closed loop refuses the post, so the answer is NotPosted and the action never runs.
    EXPECT_EQ(outcome.get(), AddInGate::Outcome::NotPosted);
    EXPECT_FALSE(ran);
}

}  // namespace
}  // namespace lanterra::vistrel
