// The commands on an open connection, each a few calls of libquorvex.so whose
// results go into the report. Nothing here prints.
#pragma once

#include <optional>

#include "pjctl/Report.h"
#include "pjctl/ToolArgs.h"

namespace lanterra::pjctl::tool {

// Runs the request's command on connection number; the failure, if any.
std::optional<Failure> runOnProjector(int number, const Request& request, Report& report);

}  // namespace lanterra::pjctl::tool
