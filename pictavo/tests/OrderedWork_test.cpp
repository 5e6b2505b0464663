/*
 * OrderedWork runs submitted jobs on a given number of worker threads, or, with zero workers, runs
 * each job on the caller when next() takes its result. Either way, next() hands results back in
 * the order the jobs were submitted. The second constructor argument limits how many results can
 * be outstanding, which hasRoom() reports. An exception thrown by a job is rethrown from next()
 * for that job, and the jobs after it still deliver.
 */
#include "pictavo/OrderedWork.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

namespace lanterra::pictavo {
namespace {

// Each job waits until every later job has finished, so the workers finish
// them in reverse; the results still come back in the order handed in.
TEST(OrderedWork, ResultsComeInTheOrderHandedInWhateverOrderTheyFinish) {
    constexpr int kJobs = 4;
    std::mutex mutex;
    std::condition_variable changed;
    int finished = 0;
    std::vector<std::thread::id> ranOn(kJobs);

    // Four workers and a window of four let all the jobs run at once, so the reverse chain cannot
    // deadlock.
    OrderedWork<int> work(kJobs, kJobs);
    for (int i = 0; i < kJobs; ++i)
        work.submit([&, i] {
            std::unique_lock lock(mutex);
            // Job i waits until 3 - i jobs have finished, so job 3 runs first and job 0 runs last.
            changed.wait(lock, [&] { return finished == kJobs - 1 - i; });
            ++finished;
            ranOn[static_cast<size_t>(i)] = std::this_thread::get_id();
            changed.notify_all();
            return i;
        });
    for (int i = 0; i < kJobs; ++i) EXPECT_EQ(work.next(), i);
    EXPECT_TRUE(work.empty());
    // Each job ran on a worker thread, never on the test's own thread.
    for (const auto& id : ranOn) EXPECT_NE(id, std::this_thread::get_id());
}

TEST(OrderedWork, KeepsToItsWindow) {
    // The window holds with no workers as well as with two: three submits fill it, and taking one
    // result frees a place.
    for (const unsigned workers : {0u, 2u}) {
        OrderedWork<int> work(workers, 3);
        for (int i = 0; i < 3; ++i) {
            ASSERT_TRUE(work.hasRoom()) << workers;
            work.submit([i] { return i; });
        }
        EXPECT_FALSE(work.hasRoom()) << workers;
        EXPECT_EQ(work.next(), 0);
        EXPECT_TRUE(work.hasRoom()) << workers;
    }
}

TEST(OrderedWork, WithoutWorkersAJobRunsWhenItsResultIsTaken) {
    OrderedWork<std::thread::id> work(0, 2);
    bool ran = false;
    work.submit([&] {
        ran = true;
        return std::this_thread::get_id();
    });
    EXPECT_FALSE(ran);
    EXPECT_EQ(work.next(), std::this_thread::get_id());
    EXPECT_TRUE(ran);
}

TEST(OrderedWork, AJobsExceptionReachesTheTakerAndTheNextJobsGoOn) {
    for (const unsigned workers : {0u, 2u}) {
        OrderedWork<int> work(workers, 4);
        work.submit([]() -> int { throw std::runtime_error("no memory for this one"); });
        work.submit([] { return 7; });
        EXPECT_THROW(work.next(), std::runtime_error) << workers;
        EXPECT_EQ(work.next(), 7) << workers;
    }
}

}  // namespace
}  // namespace lanterra::pictavo
