// Reaching the projector: the target of the command line, or a device
// setting of the current user through libnetsetra.so, opened through
// libquorvex.so.
#pragma once

#include <optional>
#include <string>

#include "pjctl/tool/Report.h"
#include "pjctl/tool/ToolArgs.h"

namespace lanterra::pjctl::tool {

// How libquorvex.so opens a device: its kind, address and parameter.
struct DeviceAddress {
    int kind = 0;
    std::string address;
    std::string parameter;
};

// The device to open for the target; a device setting is looked up by name or
// number, no target means the active setting.
std::optional<DeviceAddress> resolveTarget(const Target& target, Failure& failure);

// Opens the device and waits up to waitMs for the link; the connection number.
std::optional<int> openDevice(const DeviceAddress& device, int waitMs, Failure& failure);

}  // namespace lanterra::pjctl::tool
