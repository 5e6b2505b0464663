// pjctl search: libseekwire.so bound by file name and export name at run
// time, run without its window, and the projectors it found.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "pjctl/tool/Report.h"

namespace lanterra::pjctl::tool {

// The file loaded; LANTERRA_SEEKWIRE names another one (a library kept
// outside the program's lib/ folder).
constexpr const char* kSeekwireFile = "libseekwire.so";

struct FoundProjector {
    std::string name;
    std::string address;
    int port = 0;
    int power = -1;  // -1 unknown, 0 standby, 1 on, 2 cooling
    bool selectable = false;
};

// The projectors listed in a search result block as the library hands it to
// its callback (the bytes of one SearchResult).
std::vector<FoundProjector> readSearchResult(const unsigned char* block, size_t size);

// Runs a search of at most waitMs; the failure, if any. lastAddress is handed
// over as the projector used last ("" for none).
std::optional<Failure> runSearch(const std::string& lastAddress, int waitMs, Report& report);

}  // namespace lanterra::pjctl::tool
