#include "addin/impress/DisplayScreen.h"

#include <X11/Xlib.h>

namespace lanterra::vistrel::impress {

std::optional<ScreenInfo> displayScreen() {
    ::Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) return std::nullopt;
    const int number = DefaultScreen(display);
    ScreenInfo info;
    info.width = DisplayWidth(display, number);
    info.height = DisplayHeight(display, number);
    info.bitsPerPixel = DefaultDepth(display, number);
    info.planes = 1;
    XCloseDisplay(display);
    return info;
}

}  // namespace lanterra::vistrel::impress
