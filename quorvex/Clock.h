// The library's one clock. Every wait keeps its own deadline on it, so a call
// that a message handler starts during another call's wait cannot move the
// outer call's time limit (the transport's numbered timers are shared by the
// whole process). Tests put in a clock of their own so that timing runs
// without real sleeps.
#pragma once

#include <cstdint>
#include <functional>
#include <limits>

namespace lanterra::pjctl {

class Clock {
  public:
    virtual ~Clock() = default;
    // Milliseconds of a monotonic clock.
    virtual int64_t nowMs() = 0;
    // Waits up to ms for something to happen: happened(t) blocks at most t
    // milliseconds and says whether it happened. The result is happened's.
    virtual bool waitFor(int ms, const std::function<bool(int)>& happened) = 0;
};

Clock& clock();
// Tests: replaces the clock (nullptr: the steady clock again); returns the
// previous one. The caller keeps ownership.
Clock* setClock(Clock* clock);

// A point in time on the clock. The default one has passed already, as a
// transport timer that was never started counts as expired.
class Deadline {
  public:
    Deadline() = default;
    static Deadline in(int ms);
    bool passed() const;
    // Milliseconds left, 0 once passed.
    int remainingMs() const;

  private:
    explicit Deadline(int64_t endMs) : endMs_(endMs) {}
    int64_t endMs_ = std::numeric_limits<int64_t>::min();
};

}  // namespace lanterra::pjctl
