/*
 * Deadlines are kept as 32-bit tick values per slot, and the clock is either an injected test
 * source or the steady clock truncated to milliseconds. Start stores a deadline and Update
 * recomputes the state from the clock. Wait loops on Update, pumping UI messages and sleeping in
 * short slices. State only reads the stored value.
 */
#include "vistrel/TickTimer.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <thread>

#include "platform/ui/Ui.h"

namespace lanterra::vistrel {

namespace {

// Long enough to leave the core to others, short enough that a due timer or
// a repaint of the show is not held up noticeably.
constexpr uint32_t kSliceMs = 10;

// Set by SetTickSourceForTest; while empty, TickCount reads std::chrono::steady_clock.
std::function<uint32_t()> g_source;

template <typename Slots>
auto* slotAt(Slots& slots, int slot) {
    return slot >= 0 && slot < kTickSlots ? &slots[static_cast<size_t>(slot)] : nullptr;
}

// Milliseconds still to wait; 0 once the deadline is reached.
uint32_t remaining(const TickSlot& s) {
    // The unsigned subtraction wraps before the signed cast: deadline 5 with the clock at
    // 0xFFFFFFFB gives 10 ms left, and a deadline passed by 3 ms gives -3, so 0.
    const auto distance = static_cast<int32_t>(s.deadline - TickCount());
    return distance > 0 ? static_cast<uint32_t>(distance) : 0;
}

}  // namespace

uint32_t TickCount() {
    if (g_source) return g_source();
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<uint32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

void SetTickSourceForTest(std::function<uint32_t()> source) {
    g_source = std::move(source);
}

void TickTimerStart(TickSlots& slots, int slot, uint32_t milliseconds) {
    if (TickSlot* s = slotAt(slots, slot)) {
        s->state = kTickRunning;
        s->deadline = TickCount() + milliseconds;
    }
}

int16_t TickTimerUpdate(TickSlots& slots, int slot) {
    TickSlot* s = slotAt(slots, slot);
    if (s == nullptr) return kTickIdle;
    s->state = remaining(*s) > 0 ? kTickRunning : kTickExpired;
    return s->state;
}

void TickTimerWait(TickSlots& slots, int slot) {
    TickSlot* s = slotAt(slots, slot);
    if (s == nullptr || s->state != kTickRunning) return;
    while (TickTimerUpdate(slots, slot) == kTickRunning) {
        lanterra::ui::ui().pumpMessages();
        const uint32_t left = remaining(*s);
        // Update and remaining each read the clock, so the deadline can pass between them; the
        // loop then goes round and Update marks the slot expired instead of sleeping for zero.
        if (left == 0) continue;
        // No sleep exceeds kSliceMs, so messages are pumped again at least every slice: a 25 ms
        // wait sleeps about 10, 10 and then 5.
        std::this_thread::sleep_for(std::chrono::milliseconds(std::min(left, kSliceMs)));
    }
}

// Does not consult the clock, so a slot reads kTickRunning past its deadline until TickTimerUpdate
// or TickTimerWait runs on it.
int16_t TickTimerState(const TickSlots& slots, int slot) {
    const TickSlot* s = slotAt(slots, slot);
    return s ? s->state : int16_t{kTickIdle};
}

}  // namespace lanterra::vistrel
