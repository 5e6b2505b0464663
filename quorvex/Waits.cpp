#include "quorvex/Waits.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "linqwire/include/linqwire.h"
#include "platform/ui/Ui.h"
#include "quorvex/Clock.h"

namespace lanterra::pjctl {

void pumpMessages() {
    try {
        ui::ui().pumpMessages();
    } catch (...) {
        // A failing message handler must not end the wait for the projector.
    }
}

void sleepMs(int ms) {
    if (ms <= 0) return;
    clock().waitFor(ms, [](int left) {
        if (left > 0) std::this_thread::sleep_for(std::chrono::milliseconds(left));
        return false;
    });
}

void pauseWithMessages(int ms) {
    const Deadline end = Deadline::in(ms);
    for (;;) {
        pumpMessages();
        const int left = end.remainingMs();
        if (left <= 0) return;
        sleepMs(std::min(left, kPumpSliceMs));
    }
}

void pauseWhileConnecting(int number, int ms) {
    const Deadline end = Deadline::in(ms);
    for (;;) {
        pumpMessages();
        const int left = end.remainingMs();
        if (left <= 0) return;
        const int slice = std::min(left, kPumpSliceMs);
        bool finished =
            clock().waitFor(slice, [number](int t) { return LqWaitOpen(number, t) != 0; });
        if (!finished) continue;  // still connecting
        if (LqOpenStatus(number) == 0) return;
        // A connect that failed (or none at all) ends nothing early: a caller
        // that reconnects at once would otherwise do so without pause.
        sleepMs(slice);
    }
}

}  // namespace lanterra::pjctl
