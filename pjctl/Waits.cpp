#include "pjctl/Waits.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "platform/ui/Ui.h"
#include "transport/include/linqwire.h"

namespace lanterra::pjctl {

void pumpMessages() {
    try {
        ui::ui().pumpMessages();
    } catch (...) {
        // A failing message handler must not end the wait for the projector.
    }
}

void sleepMs(int ms) {
    if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void pauseWithMessages(int ms) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(ms, 0));
    for (;;) {
        pumpMessages();
        auto left =
            std::chrono::ceil<std::chrono::milliseconds>(end - std::chrono::steady_clock::now())
                .count();
        if (left <= 0) return;
        sleepMs(int(std::min<long long>(left, kPumpSliceMs)));
    }
}

void pauseWhileConnecting(int number, int ms) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(ms, 0));
    for (;;) {
        pumpMessages();
        auto left =
            std::chrono::ceil<std::chrono::milliseconds>(end - std::chrono::steady_clock::now())
                .count();
        if (left <= 0) return;
        const int slice = int(std::min<long long>(left, kPumpSliceMs));
        if (LqWaitOpen(number, slice) == 0) continue;  // still connecting
        if (LqOpenStatus(number) == 0) return;
        // A connect that failed (or none at all) ends nothing early: a caller
        // that reconnects at once would otherwise do so without pause.
        sleepMs(slice);
    }
}

}  // namespace lanterra::pjctl
