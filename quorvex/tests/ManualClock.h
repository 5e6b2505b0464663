// A clock whose time passes only while the library waits: each wait looks once
// for what it waits for and, when that has not happened, moves the time on by
// the whole wait. Timing tests run at once and end at exact times; they suit
// projectors that stay silent, since a reply on its way in real time may not
// be looked for again before the time runs out.
#pragma once

#include "quorvex/Clock.h"

namespace lanterra::pjctl::testing {

class ManualClock final : public Clock {
  public:
    ManualClock() : previous_(setClock(this)) {}
    ~ManualClock() override { setClock(previous_); }
    ManualClock(const ManualClock&) = delete;
    ManualClock& operator=(const ManualClock&) = delete;

    int64_t nowMs() override { return now_; }
    bool waitFor(int ms, const std::function<bool(int)>& happened) override {
        if (happened(0)) return true;
        if (ms > 0) now_ += ms;
        return false;
    }
    void advance(int64_t ms) { now_ += ms; }

  private:
    Clock* previous_;
    // Far from 0, so that nothing mistakes a time for "never".
    int64_t now_ = 1'000'000;
};

}  // namespace lanterra::pjctl::testing
