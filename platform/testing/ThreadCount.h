// The threads of this process, for tests that show a thread has ended: they
// wait for the count to come back down instead of sleeping and hoping.
#pragma once

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/testing/Poll.h"

namespace lanterra::sandbox {

inline int threadCount() {
    int n = 0;
    for (auto it = std::filesystem::directory_iterator("/proc/self/task");
         it != std::filesystem::directory_iterator(); ++it)
        ++n;
    return n;
}

// True once the process runs `count` threads or fewer. A joined thread may
// stay listed for a moment, so this waits, for at most `limit`.
inline bool threadsDropTo(int count, std::chrono::milliseconds limit = std::chrono::seconds(5)) {
    return pollUntil(limit, [count] { return threadCount() <= count; });
}

// The count to compare with later. ThreadSanitizer's runtime starts a helper
// thread together with the first thread a program makes, which would leave
// one thread more after any watcher has ended; so one thread is made and
// waited out first, and the helper, if any, is part of the count.
inline int baselineThreadCount(std::chrono::milliseconds limit = std::chrono::seconds(5)) {
    pid_t probe = 0;
    std::thread([&probe] { probe = gettid(); }).join();
    const auto listed = std::filesystem::path("/proc/self/task") / std::to_string(probe);
    pollUntil(
        limit, [&listed] { return !std::filesystem::exists(listed); },
        std::chrono::milliseconds(1));
    return threadCount();
}

}  // namespace lanterra::sandbox
