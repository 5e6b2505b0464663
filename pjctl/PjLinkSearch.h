// pjctl search's PJLink half: the class 2 search ("%2SRCH") and, for each
// projector that answered, its name, class and power over a session of its
// own. Only pjctl lists them; the search the add-in uses does not.
#pragma once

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
};

struct PjLinkSearchTimes {
    int listenMs = 0;  // how long answers are taken
    int askMs = 0;     // the limit of each projector's questions
};

// --subnet limits the PJLink search as it does ours: sets
// $LANTERRA_PJLINK_SUBNETS, before any search runs (nothing when none given).
void limitPjLinkSearch(const std::vector<std::string>& subnets);

// Searches the subnets of $LANTERRA_PJLINK_SUBNETS, else
// $LANTERRA_SEEKWIRE_SUBNETS, else the host's own; password: for projectors
// that ask one ("" none). The query goes to $LANTERRA_PJLINK_SEARCH_PORT when
// set, else PJLink's port.
std::vector<PjLinkProjector> searchPjLink(const std::string& password,
                                          const PjLinkSearchTimes& times);

}  // namespace lanterra::pjctl::tool
