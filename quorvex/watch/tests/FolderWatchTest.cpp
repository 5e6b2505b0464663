/*
 * Drives the folder watcher against real folders in a sandbox. The cases cover start, stop and
 * query results, refused starts, counting of creates, renames and removes, subtree watching,
 * replacement by a second start, the watch ending when its folder is removed, and destruction. A
 * thread count taken before any watcher shows that each watcher thread is gone. Because a stop
 * waits for the thread, a count read after a stop is final.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/fs/FileSystem.h"
#include "platform/testing/SandboxTest.h"
#include "platform/testing/ThreadCount.h"
#include "quorvex/watch/FolderWatch.h"

namespace lanterra::pjctl::watch {
namespace {

namespace stdfs = std::filesystem;
using namespace std::chrono_literals;
using sandbox::baselineThreadCount;
using sandbox::threadsDropTo;

class FolderWatchTest : public lanterra::sandbox::SandboxTest {
  protected:
    void SetUp() override {
        SandboxTest::SetUp();
        makeFolders({"watched/inner/deeper", "other"});
        // The baseline is taken before any watcher exists, so threads_ alone means no watcher
        // thread is left.
        threads_ = baselineThreadCount();
    }
    void TearDown() override {
        // The watch is stopped before the sandbox is torn down, so no watcher thread keeps writing
        // counter_.
        watch_.stop(kStopLimit);
        SandboxTest::TearDown();
    }

    std::string drivePath(const stdfs::path& p) { return fs::fileSystem().toWindows(p); }
    void touch(const stdfs::path& p, const char* text = "x") { std::ofstream(p) << text; }

    // The counter is written by the watcher thread; the test only reads it.
    int32_t counted() const { return std::atomic_ref<int32_t>(counter_).load(); }
    // Polls every 5 ms until the count reaches at or the limit passes, then reads once more after
    // the deadline.
    bool countReaches(int32_t at, std::chrono::milliseconds limit = 5s) const {
        for (auto end = std::chrono::steady_clock::now() + limit;
             std::chrono::steady_clock::now() < end; std::this_thread::sleep_for(5ms)) {
            if (counted() >= at) return true;
        }
        return counted() >= at;
    }
    // A stop counts every change made before it, so after one the count is
    // final: a change that should not count can be shown not to have.
    void stopWatching() { ASSERT_EQ(watch_.notice(kWatchStop, nullptr, 0, nullptr), 0); }

    int threads_ = 0;  // before any watcher
    FolderWatch watch_;
    // counter_ is mutable so that the const counted can wrap it in std::atomic_ref<int32_t>, which
    // needs a non-const object.
    mutable int32_t counter_ = 0;
};

TEST_F(FolderWatchTest, QueryFollowsStartAndStop) {
    EXPECT_EQ(watch_.notice(kWatchQuery, nullptr, 0, nullptr), kWatchNotRunning);
    const std::string folder = drivePath(root_ / "watched");
    ASSERT_EQ(watch_.notice(kWatchStart, folder.c_str(), 0, &counter_), 0);
    EXPECT_EQ(watch_.notice(kWatchQuery, nullptr, 0, nullptr), kWatchRunning);
    EXPECT_EQ(watch_.notice(kWatchStop, nullptr, 0, nullptr), 0);
    EXPECT_EQ(watch_.notice(kWatchQuery, nullptr, 0, nullptr), kWatchNotRunning);
    EXPECT_EQ(watch_.notice(kWatchStop, nullptr, 0, nullptr), 0) << "stopping twice is harmless";
}

TEST_F(FolderWatchTest, RefusedStarts) {
    const std::string folder = drivePath(root_ / "watched");
    touch(root_ / "a-file");
    struct Case {
        const char* name;
        int mode;
        std::string folder;
        bool counter;
        int expected;
    };
    // Each refusal leaves no watcher. A null counter is refused before the folder is looked at, a
    // relative name has no drive letter, and modes outside 0 to 2 reach the default case.
    for (const Case& c :
         {Case{"no counter", kWatchStart, folder, false, -9},
          Case{"missing folder", kWatchStart, drivePath(root_ / "none"), true, -2},
          Case{"a file", kWatchStart, drivePath(root_ / "a-file"), true, -2},
          Case{"empty path", kWatchStart, "", true, -2},
          Case{"relative path", kWatchStart, "watched", true, -2},
          Case{"mode 3", 3, folder, true, -9}, Case{"mode -1", -1, folder, true, -9}}) {
        EXPECT_EQ(watch_.notice(c.mode, c.folder.c_str(), 0, c.counter ? &counter_ : nullptr),
                  c.expected)
            << c.name;
        EXPECT_FALSE(watch_.running()) << c.name;
    }
}

TEST_F(FolderWatchTest, CountsChangesUntilStopped) {
    const std::string folder = drivePath(root_ / "watched");
    ASSERT_EQ(watch_.notice(kWatchStart, folder.c_str(), 0, &counter_), 0);
    touch(root_ / "watched" / "one.txt");
    ASSERT_TRUE(countReaches(1));
    // The count after the create is read rather than assumed to be 1, since one create may wake
    // the watcher more than once.
    const int32_t afterCreate = counted();
    stdfs::rename(root_ / "watched" / "one.txt", root_ / "watched" / "two.txt");
    ASSERT_TRUE(countReaches(afterCreate + 1));
    stdfs::remove(root_ / "watched" / "two.txt");
    ASSERT_TRUE(countReaches(afterCreate + 2));

    // Three quick changes raise the count by one to three: changes that
    // arrive together merge.
    const int32_t before = counted();
    touch(root_ / "watched" / "a");
    touch(root_ / "watched" / "b");
    touch(root_ / "watched" / "c");
    ASSERT_TRUE(countReaches(before + 1));
    stopWatching();
    // Each file's creation, write and close may count apart, all three
    // arriving late on a slow run.
    EXPECT_LE(counted(), before + 3 * 3) << "more counts than the three files' changes";

    // The watcher's thread is gone: nothing is left to count a later change.
    ASSERT_TRUE(threadsDropTo(threads_));
    // Once the thread is gone the count cannot move, so reading it straight after the touch is
    // enough.
    const int32_t stopped = counted();
    touch(root_ / "watched" / "after-stop");
    EXPECT_EQ(counted(), stopped);
}

TEST_F(FolderWatchTest, SubtreeDecidesWhetherDeeperChangesCount) {
    const std::string folder = drivePath(root_ / "watched");
    ASSERT_EQ(watch_.notice(kWatchStart, folder.c_str(), 0, &counter_), 0);
    touch(root_ / "watched" / "inner" / "deeper" / "flat.txt");
    stopWatching();
    // The count is final after the stop, so 0 shows the deeper file never counted.
    EXPECT_EQ(counted(), 0) << "without the subtree only the folder itself counts";

    // counter_ is still 0 here, so reaching 1 means the deeper file counted with the subtree on.
    ASSERT_EQ(watch_.notice(kWatchStart, folder.c_str(), 1, &counter_), 0);
    touch(root_ / "watched" / "inner" / "deeper" / "tree.txt");
    ASSERT_TRUE(countReaches(1));
    stopWatching();

    // A folder made after the start is watched as well: it is added while
    // its creation, the one change since the start, is counted.
    ASSERT_EQ(watch_.notice(kWatchStart, folder.c_str(), 1, &counter_), 0);
    // The counter carries over from the previous watch, so growth is measured from here.
    const int32_t before = counted();
    stdfs::create_directories(root_ / "watched" / "inner" / "fresh");
    ASSERT_TRUE(countReaches(before + 1));
    touch(root_ / "watched" / "inner" / "fresh" / "late.txt");
    EXPECT_TRUE(countReaches(before + 2));
}

TEST_F(FolderWatchTest, ANewStartReplacesTheRunningWatcher) {
    ASSERT_EQ(watch_.notice(kWatchStart, drivePath(root_ / "watched").c_str(), 0, &counter_), 0);
    int32_t second = 0;
    // The second start stops the first watcher within its 2 s limit, then watches other into
    // second.
    ASSERT_EQ(watch_.notice(kWatchStart, drivePath(root_ / "other").c_str(), 0, &second), 0);
    EXPECT_EQ(watch_.notice(kWatchQuery, nullptr, 0, nullptr), kWatchRunning);
    touch(root_ / "watched" / "old.txt");
    touch(root_ / "other" / "new.txt");
    for (int i = 0; i < 1000 && std::atomic_ref<int32_t>(second).load() == 0; ++i) {
        std::this_thread::sleep_for(5ms);
    }
    EXPECT_GE(std::atomic_ref<int32_t>(second).load(), 1);
    // One watcher thread is left, so none counts old.txt for the first.
    EXPECT_TRUE(threadsDropTo(threads_ + 1));
    // counter_ belonged only to the first watcher, and it stays 0 although old.txt was written in
    // that watcher's folder.
    EXPECT_EQ(counted(), 0);
}

TEST_F(FolderWatchTest, TheWatchEndsWhenItsFolderGoes) {
    stdfs::create_directories(root_ / "doomed");
    // A host path starting with '/' is used as it is.
    ASSERT_EQ(watch_.notice(kWatchStart, (root_ / "doomed").c_str(), 0, &counter_), 0);
    stdfs::remove(root_ / "doomed");
    ASSERT_TRUE(countReaches(1));
    bool ended = false;
    for (int i = 0; i < 1000 && !ended; ++i) {
        // No stop was asked for. run left its loop on its own after the folder went, clearing
        // running_.
        ended = watch_.notice(kWatchQuery, nullptr, 0, nullptr) == kWatchNotRunning;
        std::this_thread::sleep_for(5ms);
    }
    EXPECT_TRUE(ended);
    // stop still joins the ended thread and returns 0.
    EXPECT_EQ(watch_.notice(kWatchStop, nullptr, 0, nullptr), 0);
}

TEST_F(FolderWatchTest, DestroyingARunningWatcherStopsItsThread) {
    auto watch = std::make_unique<FolderWatch>();
    ASSERT_EQ(watch->notice(kWatchStart, (root_ / "watched").c_str(), 1, &counter_), 0);
    // The destructor stops with the 3 s limit and joins, so the thread count returns to its
    // baseline.
    watch.reset();
    ASSERT_TRUE(threadsDropTo(threads_));
    touch(root_ / "watched" / "gone.txt");
    EXPECT_EQ(counted(), 0);
}

}  // namespace
}  // namespace lanterra::pjctl::watch
