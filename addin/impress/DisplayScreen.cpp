/*
 * Reads the X display named by $DISPLAY to report screen sizes, kept in its own file. Every public
 * call opens its own connection and closes it on return. displayScreen reports the default
 * screen's size and depth. focusedWindowMonitor takes the centre of the window holding input
 * focus, maps it into root coordinates and picks the smallest RandR monitor containing that point.
 * When RandR is absent or no monitor holds the point, it falls back to the whole screen.
 */
#include "addin/impress/DisplayScreen.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include <memory>

namespace lanterra::vistrel::impress {

namespace {

using DisplayPtr = std::unique_ptr<::Display, decltype(&XCloseDisplay)>;

// The deleter is XCloseDisplay, so every early return in the callers releases the connection; the
// pointer is null when no display can be opened.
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

// The bounds are half-open: a monitor at x 0 with width 1920 holds x 1919 but not x 1920, which
// belongs to a neighbour starting there.
bool holds(const XRRMonitorInfo& m, int x, int y) {
    return x >= m.x && y >= m.y && x < m.x + m.width && y < m.y + m.height;
}

}  // namespace

std::optional<ScreenInfo> displayScreen() {
    auto display = openDisplay();
    if (!display) return std::nullopt;
    return wholeScreen(display.get());
}

namespace {

std::optional<ScreenInfo> monitorOn(::Display* display, int x, int y) {
    ScreenInfo info = wholeScreen(display);
    int eventBase = 0, errorBase = 0;
    // Without the RandR extension, the whole default screen stands in for the monitor.
    if (!XRRQueryExtension(display, &eventBase, &errorBase)) return info;
    int count = 0;
    XRRMonitorInfo* monitors = XRRGetMonitors(display, DefaultRootWindow(display), True, &count);
    if (monitors == nullptr) return info;
    // Monitors may overlap (a mirrored output): the smallest one holding the
    // point is the one the window fills.
    const XRRMonitorInfo* best = nullptr;
    for (int i = 0; i < count; ++i) {
        const XRRMonitorInfo& m = monitors[i];
        // Entries of zero or negative size are skipped, so they can never win the smallest-area
        // test below.
        if (m.width <= 0 || m.height <= 0 || !holds(m, x, y)) continue;
        // The strict less-than keeps the first monitor on a tie. Example: 1920 x 1080 (2,073,600)
        // and 1280 x 1024 (1,310,720) both hold the point, so the 1280 x 1024 one is chosen.
        if (best == nullptr || m.width * m.height < best->width * best->height) best = &m;
    }
    if (best != nullptr) {
        info.width = best->width;
        info.height = best->height;
    }
    XRRFreeMonitors(monitors);
    return info;
}

}  // namespace

std::optional<ScreenInfo> focusedWindowMonitor() {
    auto display = openDisplay();
    if (!display) return std::nullopt;
    ::Window focus = None;
    int revert = 0;
    XGetInputFocus(display.get(), &focus, &revert);
    // With no focus or PointerRoot, no particular window has focus, so no monitor can be named.
    if (focus == None || focus == PointerRoot) return std::nullopt;
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(display.get(), focus, &attributes)) return std::nullopt;
    int x = 0, y = 0;
    ::Window child = None;
    // The centre is measured in the window's own coordinates, e.g. 400, 300 for an 800 x 600
    // window, then translated to the root window's.
    if (!XTranslateCoordinates(display.get(), focus, DefaultRootWindow(display.get()),
                               attributes.width / 2, attributes.height / 2, &x, &y, &child))
        return std::nullopt;
    return monitorOn(display.get(), x, y);
}

}  // namespace lanterra::vistrel::impress
