// pjctl watch on a projector of our own: its state asked at the interval.
#pragma once

#include "pjctl/ProjectorLink.h"
#include "pjctl/ToolArgs.h"

namespace lanterra::pjctl::tool {

// Watches the projector until stopRequested(); returns the exit status (0).
int watchQuorvex(const DeviceAddress& device, const Request& request);

}  // namespace lanterra::pjctl::tool
