#include "pjctl/Waits.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "platform/ui/Ui.h"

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

}  // namespace lanterra::pjctl
