// Waking a thread that waits in poll() on an eventfd (its stop or wake-up
// descriptor) from another thread.
#pragma once

#include <unistd.h>

#include <cstdint>

namespace lanterra::fs {

// Adds one to the eventfd's counter, which makes it readable; nothing for a
// descriptor that is not open. A counter that is already readable stays so,
// which is all a waiting thread needs, so a failed write is no failure.
inline void signalWakeEvent(int eventFd) {
    if (eventFd < 0) return;
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(eventFd, &one, sizeof one);
}

}  // namespace lanterra::fs
