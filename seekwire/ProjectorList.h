// The projectors a selection window lists, and the SearchResult block the
// callback hands over.
#pragma once

#include <string>
#include <vector>

#include "seekwire/include/seekwire.h"

namespace lanterra::pjsearch {

struct ProjectorEntry {
    std::string name;
    std::string address;  // dotted, or a host name as typed
    int port = SW_CONTROL_PORT;
    int power = SW_POWER_UNKNOWN;
    bool selectable = false;
    int found = SW_FOUND_BROADCAST;
    bool conflict = false;  // the address answered under two names
};

// True when both name the same projector: same port, address equal ignoring
// case (a host name typed twice in different case is one projector).
bool sameProjector(const ProjectorEntry& a, const ProjectorEntry& b);

// Adds entry, or merges it into the one listed for the same projector: an
// answer to the projector protocol wins over a datagram alone, and a conflict
// once seen stays. In a full list a projector that answered the protocol
// takes the place of the last one that did not, so answers anyone can forge
// never push a real projector out. Returns the entry's index, -1 when it was
// not listed.
int addOrMerge(std::vector<ProjectorEntry>& list, const ProjectorEntry& entry);

// Lays list into out. With chosen >= 0 that entry goes first, so a reader
// taking the first selectable entry (or entry 0) gets the choice. Texts are
// cut to their fields, always zero-terminated; at most SW_MAX_PROJECTORS.
void fillResult(const std::vector<ProjectorEntry>& list, int chosen, const std::string& message,
                bool searching, SearchResult& out);

const char* powerText(int power);  // "on", "standby", "cooling", "unknown"

}  // namespace lanterra::pjsearch
