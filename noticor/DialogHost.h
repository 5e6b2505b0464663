// What the dialogs need from their surroundings: the UI port, the tick clock
// and a sleep. Tests replace the clock and the sleep.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/ui/Ui.h"

namespace lanterra::pjdisp {

struct DialogHost {
    std::function<ui::Ui&()> ui;
    std::function<uint32_t()> tick;  // GetTickCount
    std::function<void(int)> sleepMs;
};

// The monotonic millisecond clock modulo 2^32.
uint32_t tickCount();
DialogHost defaultHost();

// Display columns of a UTF-8 text: East Asian wide characters count two.
int textColumns(const std::string& text);

}  // namespace lanterra::pjdisp
