// Feeds arbitrary datagrams to the search answer parser, as any host on the
// subnet may send them: an accepted answer has a name of printable bytes
// only, within its limit, and rebuilds to a datagram of the same length.
// Seeds: fuzz/seeds/search_reply (an answer, a query, a cut answer).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "pjsearch/Datagram.h"

using namespace lanterra::pjsearch;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto answer = parseAnswer(data, size);
    parseQuery(data, size);
    if (!answer) return 0;
    if (answer->name.size() > kMaxNameBytes) abort();
    for (char c : answer->name)
        if (c < 0x20 || c > 0x7E) abort();
    std::string again = buildAnswer(*answer);
    if (again.size() != size) abort();
    return 0;
}
