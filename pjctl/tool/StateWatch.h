// pjctl watch: one projector's state asked at an interval, a JSON line on
// standard output whenever it changes or the projector stops or starts
// answering. Runs in a child process of its own until told to stop.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "pjctl/tool/ProjectorLink.h"
#include "pjctl/tool/ToolArgs.h"

namespace lanterra::pjctl::tool {

// Watches device until stopRequested(); returns the exit status (0).
int watchProjector(const DeviceAddress& device, const Request& request);

// The text line of one watch event (without time and target).
std::string watchEventText(const nlohmann::ordered_json& event);

}  // namespace lanterra::pjctl::tool
