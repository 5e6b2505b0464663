// Feeds arbitrary datagrams to the search answer parser, as any host on the
// subnet may send them: an accepted answer has a name without control
// characters (bytes from 0x80 up are the projector's code page and stay),
// within its limit, and rebuilds to a datagram of the same length.
// Seeds: fuzz/seeds/search_reply (an answer, a query, a cut answer).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "seekwire/Datagram.h"

using namespace lanterra::pjsearch;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto answer = parseAnswer(data, size);
    parseQuery(data, size);
    if (!answer) return 0;
    if (answer->name.size() > kMaxNameBytes) abort();
    for (char c : answer->name) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) abort();
    }
    std::string again = buildAnswer(*answer);
    if (again.size() != size) abort();
    return 0;
}
