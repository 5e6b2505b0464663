// The screen of the X display Impress shows on ($DISPLAY), kept apart because
// Xlib's macros clash with the port's names.
#pragma once

#include <optional>

#include "addin/HostPort.h"

namespace lanterra::vistrel::impress {

// Size and colour depth of the display's default screen; nothing without a display.
std::optional<ScreenInfo> displayScreen();

}  // namespace lanterra::vistrel::impress
