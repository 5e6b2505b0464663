// pjctl watch on a PJLink projector: its state asked at the interval and, on
// a class 2 projector, at once when it pushes a status notice.
#pragma once

#include "pjctl/PjLinkCommands.h"
#include "pjctl/ToolArgs.h"

namespace lanterra::pjctl::tool {

// The UDP port notices are taken on: $LANTERRA_PJLINK_NOTICE_PORT, else
// PJLink's own.
int pjlinkNoticePort();

// Watches the projector until stopRequested(); returns the exit status (0).
int watchPjLink(const PjLinkAddress& address, const Request& request);

}  // namespace lanterra::pjctl::tool
