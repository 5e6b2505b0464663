// Waiting in tests for what happens a moment later (a thread that ends, a
// signal that takes effect): the condition is checked until it holds or the
// limit passes, instead of sleeping and hoping.
#pragma once

#include <chrono>
#include <thread>

namespace lanterra::sandbox {

// True once `condition()` holds, false if it still does not after `limit`.
template <typename Condition>
bool pollUntil(std::chrono::milliseconds limit, Condition condition,
               std::chrono::milliseconds interval = std::chrono::milliseconds(5)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(interval);
    }
    return true;
}

}  // namespace lanterra::sandbox
