// Reaching the projector: the target of the command line, or a device
// setting of the current user through libnetsetra.so, opened through
// libquorvex.so.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "pjctl/tool/PjLinkCommands.h"
#include "pjctl/tool/Report.h"
#include "pjctl/tool/ToolArgs.h"

namespace lanterra::pjctl::tool {

// How libquorvex.so opens a device: its kind, address and parameter; or,
// for a PJLink projector, where liblanterra_pjlink.so reaches it.
struct DeviceAddress {
    int kind = 0;
    std::string address;
    std::string parameter;
    std::optional<PjLinkAddress> pjlink;
};

struct NamedDevice {
    std::string name;
    DeviceAddress device;
};

// Every stored device setting, in order (--all).
std::optional<std::vector<NamedDevice>> allSettings(Failure& failure);

// Adds a network device setting named name for address:port (search
// --save); a setting of that name (in any case) is not overwritten.
std::optional<Failure> saveNetworkSetting(const std::string& name, const std::string& address,
                                          int port);

// The device to open for the target; a device setting is looked up by name or
// number, no target means the active setting.
std::optional<DeviceAddress> resolveTarget(const Target& target, Failure& failure);

// A PJLink device without a stored password takes the one of
// --password-file (read once); false with failure set when it cannot be read.
bool addPassword(DeviceAddress& device, const Request& request, Failure& failure);

// Runs the request's command on the device, of either protocol.
std::optional<Failure> runOnDevice(const DeviceAddress& device, const Request& request,
                                   Report& report);

// Opens the device and waits up to waitMs for the link; the connection number.
std::optional<int> openDevice(const DeviceAddress& device, int waitMs, Failure& failure);

}  // namespace lanterra::pjctl::tool
