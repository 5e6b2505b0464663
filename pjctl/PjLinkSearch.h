// pjctl search's PJLink half: the class 2 search ("%2SRCH") and, for each
// projector that answered, its name, class and power over a session of its
// own. Only pjctl lists them; the search the add-in uses does not.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace lanterra::pjctl::tool {

struct PjLinkProjector {
    std::string address;
    std::string mac;
    std::optional<std::string> name;  // unknown when it asks a password not given
    int projectorClass = 0;           // 0 unknown
    int power = -1;                   // a PJLINK_POWER_ value, -1 unknown
    std::string problem;              // why it could not be asked, "" when it was
    bool outsideSubnets = false;      // answered from outside the --subnet limits
    std::string conflictsWith;        // the stored device setting it contradicts
};

// The password for the projector at an address, "" none.
using PasswordFor = std::function<std::string(const std::string& address)>;

struct PjLinkSearchTimes {
    int listenMs = 0;  // how long answers are taken
    int askMs = 0;     // the limit of each projector's questions
};

// --subnet limits the PJLink search as it does ours: sets
// $LANTERRA_PJLINK_SUBNETS, before any search runs (nothing when none given).
void limitPjLinkSearch(const std::vector<std::string>& subnets);

// Searches the subnets of $LANTERRA_PJLINK_SUBNETS, else
// $LANTERRA_SEEKWIRE_SUBNETS, else the host's own; passwordFor: the password
// sent to a projector that asks one (none without it). The query goes to
// $LANTERRA_PJLINK_SEARCH_PORT when set, else PJLink's port.
std::vector<PjLinkProjector> searchPjLink(const PasswordFor& passwordFor,
                                          const PjLinkSearchTimes& times);

}  // namespace lanterra::pjctl::tool
