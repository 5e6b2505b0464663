// Waits measured on the tick counter, in three slots. A wait lets the UI's
// messages run and sleeps in short slices in between, so a pause during a
// show neither burns a core nor freezes the presentation program.
#pragma once

#include <array>
#include <cstdint>
#include <functional>

namespace lanterra::vistrel {

enum TickState : int16_t {
    kTickIdle = 0,
    kTickRunning = 1,
    kTickExpired = -1,
};

inline constexpr int kTickSlots = 3;

struct TickSlot {
    int16_t state = kTickIdle;
    uint32_t deadline = 0;
};
// The add-in's three slots; each connected add-in has its own.
using TickSlots = std::array<TickSlot, kTickSlots>;

// Milliseconds of the monotonic clock modulo 2^32 (GetTickCount).
uint32_t TickCount();

// Tests: another clock (nullptr: the monotonic one).
void SetTickSourceForTest(std::function<uint32_t()> source);

// Slots outside 0..2 are ignored (their state reads kTickIdle).
void TickTimerStart(TickSlots& slots, int slot, uint32_t milliseconds);
// kTickRunning while the deadline lies ahead, else kTickExpired. The
// deadline is compared as a distance, so a tick counter that wraps around
// (every 49.7 days) neither ends a wait early nor makes it endless.
int16_t TickTimerUpdate(TickSlots& slots, int slot);
// Returns once the slot is no longer running.
void TickTimerWait(TickSlots& slots, int slot);
int16_t TickTimerState(const TickSlots& slots, int slot);

}  // namespace lanterra::vistrel
