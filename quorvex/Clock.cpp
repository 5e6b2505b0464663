/*
 * Holds the process's current clock in gClock, which starts at a steady-clock instance; setClock
 * swaps it, and nullptr restores the steady one. Deadline stores an absolute end from the current
 * clock and compares it with whatever clock is current when asked. The steady clock's waitFor
 * hands the whole wait, negatives as 0, to happened in one call.
 */
#include "quorvex/Clock.h"

#include <algorithm>
#include <chrono>

namespace lanterra::pjctl {

namespace {

class SteadyClock final : public Clock {
  public:
    int64_t nowMs() override {
        auto now = std::chrono::steady_clock::now().time_since_epoch();
        return std::chrono::duration_cast<std::chrono::milliseconds>(now).count();
    }
    bool waitFor(int ms, const std::function<bool(int)>& happened) override {
        return happened(std::max(ms, 0));
    }
};

SteadyClock gSteady;
Clock* gClock = &gSteady;

}  // namespace

Clock& clock() {
    return *gClock;
}

Clock* setClock(Clock* next) {
    Clock* previous = gClock;
    gClock = next ? next : &gSteady;
    return previous;
}

Deadline Deadline::in(int ms) {
    return Deadline(clock().nowMs() + std::max(ms, 0));
}

bool Deadline::passed() const {
    return clock().nowMs() >= endMs_;
}

int Deadline::remainingMs() const {
    int64_t left = endMs_ - clock().nowMs();
    // Example: 3,000,000,000 ms left reports INT_MAX.
    return int(std::clamp<int64_t>(left, 0, std::numeric_limits<int>::max()));
}

}  // namespace lanterra::pjctl
