// Reaching the projector: the target of the command line, or a device
// setting of the current user through libnetsetra.so, opened through
// libquorvex.so.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "pjctl/PjLinkCommands.h"
#include "pjctl/Report.h"
#include "pjctl/ToolArgs.h"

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

// The password of --password-file, read at its first use and given to every
// PJLink device of the run that has none stored.
class PasswordFile {
  public:
    explicit PasswordFile(std::string path) : path_(std::move(path)) {}
    // False with failure set when the file is needed and cannot be read.
    bool addTo(DeviceAddress& device, Failure& failure);

  private:
    std::string path_;
    std::optional<std::string> password_;
};

// Runs the request's command on the device, of either protocol.
std::optional<Failure> runOnDevice(const DeviceAddress& device, const Request& request,
                                   Report& report);

// Opens the device and waits up to waitMs for the link; the connection number.
std::optional<int> openDevice(const DeviceAddress& device, int waitMs, Failure& failure);

}  // namespace lanterra::pjctl::tool
