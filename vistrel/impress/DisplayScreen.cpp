#include "vistrel/impress/DisplayScreen.h"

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

namespace {

std::optional<ScreenInfo> monitorOn(::Display* display, int x, int y) {
    ScreenInfo info = wholeScreen(display);
    int eventBase = 0, errorBase = 0;
    if (!XRRQueryExtension(display, &eventBase, &errorBase)) return info;
    int count = 0;
    XRRMonitorInfo* monitors = XRRGetMonitors(display, DefaultRootWindow(display), True, &count);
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

// The window directly below the root that holds window: what the desktop
// places. The window with the focus may be a small helper inside it (GTK gives
// the focus to a 1 x 1 proxy child), whose middle says nothing of the place.
::Window topLevelOf(::Display* display, ::Window window) {
    for (;;) {
        ::Window root = None, parent = None, *children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(display, window, &root, &parent, &children, &count)) return window;
        if (children != nullptr) XFree(children);
        if (parent == None || parent == root) return window;
        window = parent;
    }
}

// The top-level window that gets the keys: the one with the focus, or with no
// window focused (PointerRoot, a desktop without a window manager) the one
// under the pointer.
std::optional<::Window> keyboardWindow(::Display* display) {
    ::Window focus = None;
    int revert = 0;
    XGetInputFocus(display, &focus, &revert);
    if (focus == None) return std::nullopt;
    if (focus == PointerRoot) {
        ::Window root = None, child = None;
        int rootX = 0, rootY = 0, x = 0, y = 0;
        unsigned mask = 0;
        if (!XQueryPointer(display, DefaultRootWindow(display), &root, &child, &rootX, &rootY, &x,
                           &y, &mask) ||
            child == None)
            return std::nullopt;
        return child;
    }
    return topLevelOf(display, focus);
}

}  // namespace

std::optional<ScreenInfo> focusedWindowMonitor() {
    auto display = openDisplay();
    if (!display) return std::nullopt;
    const auto placed = keyboardWindow(display.get());
    if (!placed) return std::nullopt;
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(display.get(), *placed, &attributes)) return std::nullopt;
    int x = 0, y = 0;
    ::Window child = None;
    if (!XTranslateCoordinates(display.get(), *placed, DefaultRootWindow(display.get()),
                               attributes.width / 2, attributes.height / 2, &x, &y, &child))
        return std::nullopt;
    return monitorOn(display.get(), x, y);
}

}  // namespace lanterra::vistrel::impress
