/*
 * Encodes and decodes the search datagrams: buildQuery and parseQuery handle the fixed 16-byte
 * query, and buildAnswer and parseAnswer handle the answer with its trailing name. Every
 * multi-byte field goes through the big-endian put and get helpers, and both parsers check the
 * shared header before they read any field.
 */
#include "seekwire/Datagram.h"

#include <algorithm>
#include <cstring>

namespace lanterra::pjsearch {

namespace {

// The highest power code on the wire. buildAnswer clamps to 0..2, and parseAnswer refuses any byte
// above it.
constexpr int kLastPowerState = 2;

// The most significant byte goes first: 7142 (0x1BE6) is stored as 0x1B, then 0xE6.
void put16(uint8_t* at, uint16_t value) {
    at[0] = uint8_t(value >> 8);
    at[1] = uint8_t(value);
}
void put32(uint8_t* at, uint32_t value) {
    put16(at, uint16_t(value >> 16));
    put16(at + 2, uint16_t(value));
}
uint16_t get16(const uint8_t* at) {
    return uint16_t(at[0] << 8 | at[1]);
}
uint32_t get32(const uint8_t* at) {
    return uint32_t(get16(at)) << 16 | get16(at + 2);
}

// The length check comes first, so the magic and bytes 4 and 5 are never read from a datagram
// shorter than 16 bytes.
bool hasHeader(const uint8_t* bytes, size_t length, uint8_t kind) {
    return length >= kQuerySize &&
           std::equal(kDatagramMagic.begin(), kDatagramMagic.end(), bytes) &&
           bytes[4] == kDatagramVersion && bytes[5] == kind;
}

// Control characters never pass; bytes from 0x80 up are the projector's code
// page and are kept for the caller to decode, as its name query's are.
char printable(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F ? '?' : c;
}

}  // namespace

std::array<uint8_t, kQuerySize> buildQuery(const Query& query) {
    std::array<uint8_t, kQuerySize> out{};
    std::copy(kDatagramMagic.begin(), kDatagramMagic.end(), out.begin());
    out[4] = kDatagramVersion;
    out[5] = kKindQuery;
    put16(&out[6], query.sequence);
    put32(&out[8], query.searchId);
    return out;
}

std::optional<Query> parseQuery(const uint8_t* bytes, size_t length) {
    if (bytes == nullptr || length != kQuerySize || !hasHeader(bytes, length, kKindQuery))
        return std::nullopt;
    return Query{get16(bytes + 6), get32(bytes + 8)};
}

std::string buildAnswer(const Answer& answer) {
    // n is both the length written into byte 15 and the number of name bytes appended. A 40-byte
    // name gives n = 31 and a 47-byte datagram.
    size_t n = std::min(answer.name.size(), kMaxNameBytes);
    std::string out(kAnswerHeaderSize + n, '\0');
    auto* b = reinterpret_cast<uint8_t*>(out.data());
    std::copy(kDatagramMagic.begin(), kDatagramMagic.end(), b);
    b[4] = kDatagramVersion;
    b[5] = kKindAnswer;
    put16(b + 6, answer.sequence);
    put32(b + 8, answer.searchId);
    put16(b + 12, answer.controlPort);
    b[14] = uint8_t(std::clamp(answer.power, 0, kLastPowerState));
    b[15] = uint8_t(n);
    for (size_t i = 0; i < n; ++i) out[kAnswerHeaderSize + i] = printable(answer.name[i]);
    return out;
}

std::optional<Answer> parseAnswer(const uint8_t* bytes, size_t length) {
    if (bytes == nullptr || length < kAnswerHeaderSize || length > kMaxAnswerSize ||
        !hasHeader(bytes, length, kKindAnswer))
        return std::nullopt;
    size_t n = bytes[15];
    // Byte 15 must account for every byte after the header. A 20-byte datagram needs n = 4, so
    // trailing bytes and a short name are both refused.
    if (n > kMaxNameBytes || kAnswerHeaderSize + n != length) return std::nullopt;
    if (bytes[14] > kLastPowerState) return std::nullopt;
    Answer answer;
    answer.sequence = get16(bytes + 6);
    answer.searchId = get32(bytes + 8);
    uint16_t port = get16(bytes + 12);
    // A zero port on the wire stands for the default control port.
    answer.controlPort = port == 0 ? kDefaultControlPort : port;
    answer.power = bytes[14];
    answer.name.resize(n);
    for (size_t i = 0; i < n; ++i) answer.name[i] = printable(char(bytes[kAnswerHeaderSize + i]));
    return answer;
}

}  // namespace lanterra::pjsearch
