// The commands on a PJLink projector, through liblanterra_pjlink.so: the same
// commands, output shapes and exit codes as on our own projectors, where
// PJLink has them. Nothing here prints.
#pragma once

#include <optional>
#include <string>

#include "pjctl/Report.h"
#include "pjctl/ToolArgs.h"

namespace lanterra::pjctl::tool {

// Where a PJLink projector is reached, and its password ("" none).
struct PjLinkAddress {
    std::string host;
    int port = kDefaultPjLinkPort;
    std::string password;
};

// A failure of the PJLink library: the exit status for its code (network
// failures as on our own projectors, the projector's ERR1...ERR4 and ERRA
// and the rest of PJLink's own on 210 and up) and its text.
Failure pjlinkFailure(int code);

// The password of --password-file (see devset::readPasswordFile); a file
// that cannot be used is a usage failure.
std::optional<std::string> readPasswordFile(const std::string& path, Failure& failure);

// Opens a session within timeoutMs (also the limit of each later command).
std::optional<int> openPjLink(const PjLinkAddress& address, int timeoutMs, Failure& failure);

// Runs the request's command on session; the failure, if any.
std::optional<Failure> runOnPjLink(int session, const Request& request, Report& report);

// The power state's word as status prints it ("on", "standby", "cooling",
// "warming-up"): one word, so that a table's columns stay apart.
const char* pjlinkPowerName(int state);

}  // namespace lanterra::pjctl::tool
