#include "addin/impress/DisplayScreen.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include <memory>

namespace lanterra::vistrel::impress {

namespace {

using DisplayPtr = std::unique_ptr<::Display, decltype(&XCloseDisplay)>;

DisplayPtr openDisplay() {
    return DisplayPtr(XOpenDisplay(nullptr), &XCloseDisplay);
}

ScreenInfo wholeScreen(::Display* display) {
    const int number = DefaultScreen(display);
    ScreenInfo info;
    info.width = DisplayWidth(display, number);
    info.height = DisplayHeight(display, number);
    info.bitsPerPixel = DefaultDepth(display, number);
    info.planes = 1;
    return info;
}

bool holds(const XRRMonitorInfo& m, int x, int y) {
    return x >= m.x && y >= m.y && x < m.x + m.width && y < m.y + m.height;
}

}  // namespace

std::optional<ScreenInfo> displayScreen() {
    auto display = openDisplay();
    if (!display) return std::nullopt;
    return wholeScreen(display.get());
}

std::optional<ScreenInfo> monitorAt(int x, int y) {
    auto display = openDisplay();
    if (!display) return std::nullopt;
    ScreenInfo info = wholeScreen(display.get());
    int eventBase = 0, errorBase = 0;
    if (!XRRQueryExtension(display.get(), &eventBase, &errorBase)) return info;
    int count = 0;
    XRRMonitorInfo* monitors =
        XRRGetMonitors(display.get(), DefaultRootWindow(display.get()), True, &count);
    if (monitors == nullptr) return info;
    // Monitors may overlap (a mirrored output): the smallest one holding the
    // point is the one the window fills.
    const XRRMonitorInfo* best = nullptr;
    for (int i = 0; i < count; ++i) {
        const XRRMonitorInfo& m = monitors[i];
        if (m.width <= 0 || m.height <= 0 || !holds(m, x, y)) continue;
        if (best == nullptr || m.width * m.height < best->width * best->height) best = &m;
    }
    if (best != nullptr) {
        info.width = best->width;
        info.height = best->height;
    }
    XRRFreeMonitors(monitors);
    return info;
}

}  // namespace lanterra::vistrel::impress
