/*
 * Supplies the production DialogHost, which wires in the global UI, a steady-clock millisecond
 * tick truncated to 32 bits and a thread sleep. It also measures the display width of UTF-8 text.
 */
#include "noticor/DialogHost.h"

#include <chrono>
#include <thread>

namespace lanterra::pjdisp {

uint32_t tickCount() {
    auto now = std::chrono::steady_clock::now().time_since_epoch();
    return uint32_t(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

DialogHost defaultHost() {
    return DialogHost{
        []() -> ui::Ui& { return ui::ui(); },
        tickCount,
        [](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); },
    };
}

int textColumns(const std::string& text) {
    int columns = 0;
    for (size_t i = 0; i < text.size();) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        // The UTF-8 lead byte gives the sequence length; a stray continuation byte or an invalid
        // byte counts as one byte.
        size_t length = c < 0x80         ? 1
                        : (c >> 5) == 6  ? 2
                        : (c >> 4) == 14 ? 3
                        : (c >> 3) == 30 ? 4
                                         : 1;
        // Masks off the lead byte's length bits. The k loop stops at the end of the text, so a
        // truncated sequence still counts one column.
        uint32_t cp = length == 1 ? c : c & (0x3F >> (length - 1));
        for (size_t k = 1; k < length && i + k < text.size(); ++k)
            cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        // Code points in these ranges take two columns, so "日本" gives 4 and "é" gives 1.
        bool wide = (cp >= 0x1100 && cp <= 0x115F) || (cp >= 0x2E80 && cp <= 0xA4CF) ||
                    (cp >= 0xAC00 && cp <= 0xD7A3) || (cp >= 0xF900 && cp <= 0xFAFF) ||
                    (cp >= 0xFE30 && cp <= 0xFE4F) || (cp >= 0xFF00 && cp <= 0xFF60) ||
                    (cp >= 0xFFE0 && cp <= 0xFFE6);
        columns += wide ? 2 : 1;
        i += length;
    }
    return columns;
}

}  // namespace lanterra::pjdisp
