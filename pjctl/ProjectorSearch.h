// pjctl search: libseekwire.so bound by file name and export name at run
// time, run without its window, and the projectors it found.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "pjctl/Report.h"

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
    bool conflict = false;        // the address answered under another name as well
    bool answered = true;         // false: the active device setting, which did not
    bool outsideSubnets = false;  // answered from outside the --subnet limits
    std::string conflictsWith;    // the stored device setting it contradicts, if any
};

// A stored device setting as a search answer is checked against it.
struct StoredDevice {
    std::string name;
    std::string address;         // dotted
    std::string pjlinkPassword;  // a PJLink setting's own, "" none
    bool pjlink = false;
};

// Every stored device setting reached by an address, of both protocols.
std::vector<StoredDevice> storedDevices();

// The stored setting an answer of name from address contradicts: one with
// that address under another name, or that name at another address. An
// answer so flagged may be a forgery and is never chosen.
std::optional<std::string> conflictingSetting(const std::vector<StoredDevice>& stored,
                                              const std::string& name, const std::string& address);

// Whether address lies in one of subnets (a.b.c.d/bits); none: any.
bool withinSubnets(const std::string& address, const std::vector<std::string>& subnets);

// Orders dotted addresses by their value (127.0.0.9 before 127.0.0.10).
bool addressBefore(const std::string& a, const std::string& b);

// What a search is told: the projector used last, where to ask, and how long
// it may listen and take in all (unset: the library's own).
struct SearchRequest {
    std::string lastAddress;
    std::vector<std::string> subnets;  // a.b.c.d/bits; none: the host's own
    std::optional<int> listenMs;
    std::optional<int> limitMs;
    int waitMs = 0;                // how long pjctl waits for the search to report
    std::optional<int> timeoutMs;  // --timeout, which that wait is part of
    std::string pjlinkPassword;    // for PJLink projectors that ask one
};

// The search's times for pjctl's --wait and --timeout: the search ends in
// time to report what it found before --timeout runs out.
SearchRequest searchTimes(std::optional<int> listenMs, std::optional<int> timeoutMs);

// The projectors listed in a search result block as the library hands it to
// its callback (the bytes of one SearchResult).
std::vector<FoundProjector> readSearchResult(const unsigned char* block, size_t size);

// Runs a search and leaves its list in found, by address; answers outside
// the request's subnets or contradicting a stored setting are not selectable.
// The failure, if any.
// whileSearching runs once the search is under way, in this thread (the
// environment is not changed after the search has started).
std::optional<Failure> findProjectors(const SearchRequest& request,
                                      std::vector<FoundProjector>& found,
                                      const std::function<void()>& whileSearching = {});

// A search whose list is reported (pjctl search). activeName and the
// request's lastAddress: the active device setting, listed even when it did
// not answer.
std::optional<Failure> runSearch(const SearchRequest& request, const std::string& activeName,
                                 Report& report, std::vector<FoundProjector>& found);

}  // namespace lanterra::pjctl::tool
