/*
 * Runs one background thread that blocks on a ChangeNotice for a folder and adds one to the
 * caller's counter for each change wake. notice dispatches start, stop and query, and a start
 * first stops any earlier watcher. stop signals the notice, waits on ended_ for run to clear
 * running_, then joins. mutex_ guards running_, notice_ and thread_.
 */
#include "quorvex/watch/FolderWatch.h"

#include <atomic>
#include <chrono>
#include <optional>
#include <string>

#include "platform/fs/FileSystem.h"
#include "platform/fs/PathMap.h"

namespace lanterra::pjctl::watch {

namespace {

constexpr int kOk = 0;
constexpr int kCannotWatch = -2;
constexpr int kBadArgument = -9;

std::optional<std::filesystem::path> hostFolder(const char* folder) {
    // Null, empty and relative names are refused. Only a '/' host path or a name with a drive
    // letter maps to a host folder.
    if (!folder || !*folder) return std::nullopt;
    const std::string_view path(folder);
    if (path.front() == '/') return std::filesystem::path(path);
    if (!fs::driveLetterOf(path)) return std::nullopt;
    return fs::fileSystem().toHost(path);
}

}  // namespace

FolderWatch::~FolderWatch() {
    stop(kStopLimit);
}

int FolderWatch::notice(int mode, const char* folder, int subtree, int32_t* counter) {
    switch (mode) {
        case kWatchStart:
            if (!counter) return kBadArgument;
            stop(kStartStopLimit);
            return start(folder, subtree != 0, counter);
        case kWatchStop:
            stop(kStopLimit);
            return kOk;
        case kWatchQuery:
            return running() ? kWatchRunning : kWatchNotRunning;
        default:
            return kBadArgument;
    }
}

int FolderWatch::start(const char* folder, bool subtree, int32_t* counter) {
    const auto host = hostFolder(folder);
    if (!host) return kCannotWatch;
    std::unique_ptr<ChangeNotice> notice = ChangeNotice::create(*host, subtree);
    if (!notice) return kCannotWatch;
    std::lock_guard<std::mutex> lock(mutex_);
    notice_ = std::move(notice);
    // Set before the thread starts, so that a query right after a successful
    // start sees it running.
    running_ = true;
    // std::thread throws when no thread can start, and the notice is dropped so no half-started
    // watcher remains.
    try {
        thread_ = std::thread(&FolderWatch::run, this, notice_.get(), counter);
    } catch (...) {
        running_ = false;
        notice_.reset();
        return kCannotWatch;
    }
    return kOk;
}

void FolderWatch::run(ChangeNotice* notice, int32_t* counter) {
    // Any wake other than a change, such as the stop signal or the folder going away, ends the
    // loop. The counter is bumped through atomic_ref because the caller reads it at the same time.
    while (notice->wait() == ChangeNotice::Wake::Change) {
        std::atomic_ref<int32_t>(*counter).fetch_add(1, std::memory_order_relaxed);
    }
    std::lock_guard<std::mutex> lock(mutex_);
    running_ = false;
    ended_.notify_all();
}

void FolderWatch::stop(int limit) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (!thread_.joinable()) return;
    // A thread that ended on its own is not signalled again, but it is still joined below.
    if (running_) notice_->stop();
    ended_.wait_for(lock, std::chrono::milliseconds(100) * limit, [this] { return !running_; });
    if (!thread_.joinable()) return;  // another caller stopped it meanwhile
    // Past the wait the thread has left its loop (it blocks on nothing but the
    // stop signal it was given), so the join returns at once.
    std::thread finished = std::move(thread_);
    // The lock is released for the join because run takes mutex_ on its way out. notice_ is reset
    // only after the join, since run holds its raw pointer.
    lock.unlock();
    finished.join();
    lock.lock();
    notice_.reset();
}

bool FolderWatch::running() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return running_;
}

FolderWatch& folderWatch() {
    static FolderWatch watch;
    return watch;
}

}  // namespace lanterra::pjctl::watch
