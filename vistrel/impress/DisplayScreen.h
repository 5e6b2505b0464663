// The screen of the X display Impress shows on ($DISPLAY), kept apart because
// Xlib's macros clash with the port's names.
#pragma once

#include <optional>

#include "vistrel/HostPort.h"

namespace lanterra::vistrel::impress {

// Size and colour depth of the display's default screen; nothing without a display.
std::optional<ScreenInfo> displayScreen();

// The monitor (RandR) that holds the middle of the top-level window that gets
// the keys (the focused one, or the one under the pointer when the focus
// follows the pointer), with the screen's colour depth: where a laptop panel
// and a projector output share one X screen, each is a monitor of its own.
// The whole screen when the display lists no monitors; nothing without a
// display or when no window has the focus.
std::optional<ScreenInfo> focusedWindowMonitor();

}  // namespace lanterra::vistrel::impress
