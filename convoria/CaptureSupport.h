// Whether the slide show's window can be captured here. The capture reads the
// pixels of the X display, so it works where the office draws its windows on
// an X server ($DISPLAY) and not where they are Wayland surfaces: a
// compositor gives no client the pixels of another one's surface (that needs
// its screen-cast portal). The settings form says why Animation Support is
// unavailable, and a show with it on sends exported slides instead.
#pragma once

#include <functional>
#include <string_view>

namespace lanterra::imgconv {

enum class CaptureBlock {
    None,       // the show's window is on an X display
    Wayland,    // the office draws on Wayland
    NoDisplay,  // no display at all (a headless office)
};

// What blocks the capture, read from an environment like the office's own:
// the session ($WAYLAND_DISPLAY, $XDG_SESSION_TYPE), the office's window
// plugin ($SAL_USE_VCLPLUGIN) and the backend its toolkit is told to use
// ($GDK_BACKEND, $QT_QPA_PLATFORM), and $DISPLAY. lookup answers a
// variable's value, or nullptr where it is unset.
using EnvironmentLookup = std::function<const char*(const char* name)>;
CaptureBlock captureBlockIn(const EnvironmentLookup& lookup);

// The same for this process, or what a test has set in its place.
CaptureBlock captureBlock();
// A test's answer for captureBlock(); nullptr reads the environment again.
void setCaptureProbeForTest(std::function<CaptureBlock()> probe);

}  // namespace lanterra::imgconv
