// One search: the query datagram to every broadcast target (sent three times
// against loss), a status probe of every projector that answers and of each
// direct target (the last projector, typed addresses), all on one poll loop
// of the calling thread. It ends when the answers are in and probed, at the
// plan's limit, or at stop().
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "seekwire/ProjectorList.h"

namespace lanterra::pjsearch {

struct DirectTarget {
    std::string text;  // "address", "host name", either with ":port"
    int found = SW_FOUND_LAST;
};

struct SearchPlan {
    std::vector<uint32_t> broadcasts;  // host byte order
    uint16_t searchPort = SW_SEARCH_PORT;
    std::vector<DirectTarget> direct;
    uint16_t controlPort = SW_CONTROL_PORT;      // for direct targets without a port
    std::chrono::milliseconds listen{1500};      // answers are taken this long
    std::chrono::milliseconds probeLimit{1000};  // per probe
    std::chrono::milliseconds limit{2800};       // the whole search
};

struct SearchOutcome {
    bool sent = false;                 // a query went out on at least one target
    bool stopped = false;              // stop() cut it short
    std::vector<std::string> missing;  // direct targets that did not answer
};

class Search {
  public:
    Search();
    ~Search();
    Search(const Search&) = delete;
    Search& operator=(const Search&) = delete;

    // found is called on the calling thread for each projector as its probe
    // ends (selectable or not). Only the datagram answers of this run count.
    SearchOutcome run(const SearchPlan& plan,
                      const std::function<void(const ProjectorEntry&)>& found);
    // From any thread: the running (or next) run returns at once.
    void stop();
    void reset();  // lets a stopped Search run again

  private:
    int wakeFd_ = -1;
};

// Splits "host:port"; a text without a valid port keeps the fallback.
void splitHostPort(const std::string& text, uint16_t fallback, std::string& host, uint16_t& port);

}  // namespace lanterra::pjsearch
