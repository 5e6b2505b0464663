// The search datagrams. A query goes to UDP port 7142 of a subnet's
// broadcast address; every projector that hears it answers the sender with
// its name, power state and control port.
//
//   query (16 bytes)          answer (16 + n bytes)
//   0..3  "SEEK"              0..3   "SEEK"
//   4     version 1           4      version 1
//   5     0x01 query          5      0x81 answer
//   6..7  sequence (BE)       6..7   the query's sequence
//   8..11 search id (BE)      8..11  the query's search id
//   12..15 zero               12..13 control port (BE, 0 = 7142)
//                             14     power (0 standby, 1 on, 2 cooling)
//                             15     n, the name's length (0..31)
//                             16..   the name, n bytes, no zero
//
// The search id is fresh for every search, so an answer to an earlier search
// (or to someone else's) is not taken for one to this search.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace lanterra::pjsearch {

constexpr std::array<uint8_t, 4> kDatagramMagic = {'S', 'E', 'E', 'K'};
constexpr uint8_t kDatagramVersion = 1;
constexpr uint8_t kKindQuery = 0x01;
constexpr uint8_t kKindAnswer = 0x81;
constexpr size_t kQuerySize = 16;
constexpr size_t kAnswerHeaderSize = 16;
constexpr size_t kMaxNameBytes = 31;
constexpr size_t kMaxAnswerSize = kAnswerHeaderSize + kMaxNameBytes;
constexpr uint16_t kDefaultControlPort = 7142;

struct Query {
    uint16_t sequence = 0;
    uint32_t searchId = 0;
};

struct Answer {
    uint16_t sequence = 0;
    uint32_t searchId = 0;
    uint16_t controlPort = kDefaultControlPort;
    int power = 0;     // SW_POWER_*
    std::string name;  // no control characters; bytes from 0x80 up as sent
};

std::array<uint8_t, kQuerySize> buildQuery(const Query& query);
std::optional<Query> parseQuery(const uint8_t* bytes, size_t length);

// The answer's bytes; a longer name is cut, control characters become '?'.
std::string buildAnswer(const Answer& answer);
// Anything that is not exactly an answer of this version is refused: short
// or long datagrams, a name length past the end, an unknown power state. A
// name's unprintable bytes are replaced, never passed on.
std::optional<Answer> parseAnswer(const uint8_t* bytes, size_t length);

}  // namespace lanterra::pjsearch
