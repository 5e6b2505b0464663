// The folder watcher: counts change notifications for one folder on a thread
// of its own, into a counter the caller owns and reads.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

#include "quorvex/watch/ChangeNotice.h"

namespace lanterra::pjctl::watch {

enum WatchMode { kWatchStart = 0, kWatchStop = 1, kWatchQuery = 2 };
enum WatchState { kWatchRunning = 1, kWatchNotRunning = 2 };

// Stop limits in tenths of a second: a start replacing a running watcher
// waits up to 2 s, a stop or an unload up to 3 s.
constexpr int kStartStopLimit = 20;
constexpr int kStopLimit = 30;

class FolderWatch {
  public:
    FolderWatch() = default;
    ~FolderWatch();  // stops the watcher (kStopLimit)
    FolderWatch(const FolderWatch&) = delete;
    FolderWatch& operator=(const FolderWatch&) = delete;

    // mode 0 start (counter null -9; folder not watchable -2; else 0), 1 stop
    // (0), 2 query (1 running, 2 not); any other mode -9. folder: a drive path
    // or an absolute host path. The counter must stay valid until the watcher
    // is stopped; the watcher thread is its only writer.
    int notice(int mode, const char* folder, int subtree, int32_t* counter);

    // Stops the watcher within limit × 100 ms. The watcher thread only ever
    // waits on its notifications and the stop signal, so it always ends in
    // time and is joined, never killed.
    void stop(int limit);
    bool running() const;

  private:
    int start(const char* folder, bool subtree, int32_t* counter);
    void run(ChangeNotice* notice, int32_t* counter);

    mutable std::mutex mutex_;
    std::condition_variable ended_;
    bool running_ = false;  // cleared by the thread as it ends
    std::unique_ptr<ChangeNotice> notice_;
    std::thread thread_;
};

// The process-wide watcher of the library's exports.
FolderWatch& folderWatch();

}  // namespace lanterra::pjctl::watch
