// The search datagrams: what goes out, what comes back, and what is refused.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "seekwire/Datagram.h"

namespace lanterra::pjsearch {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes bytesOf(const std::string& s) {
    return Bytes(s.begin(), s.end());
}

// A valid 20-byte answer (16 header bytes and the 4 name bytes of "HALL") serves as the base that
// later tests damage byte by byte.
Bytes goodAnswer() {
    Answer a;
    a.sequence = 2;
    a.searchId = 0xA1B2C3D4;
    a.controlPort = 7143;
    a.power = 1;
    a.name = "HALL";
    return bytesOf(buildAnswer(a));
}

TEST(Datagram, QueryAndAnswerRoundTrip) {
    auto query = buildQuery({7, 0x01020304});
    auto parsed = parseQuery(query.data(), query.size());
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->sequence, 7);
    EXPECT_EQ(parsed->searchId, 0x01020304u);
    // The kind byte (offset 5) tells a query from an answer, so a query's bytes are refused by
    // parseAnswer.
    EXPECT_FALSE(parseAnswer(query.data(), query.size())) << "a query is no answer";

    Bytes answer = goodAnswer();
    auto a = parseAnswer(answer.data(), answer.size());
    ASSERT_TRUE(a);
    EXPECT_EQ(a->sequence, 2);
    EXPECT_EQ(a->searchId, 0xA1B2C3D4u);
    EXPECT_EQ(a->controlPort, 7143);
    EXPECT_EQ(a->power, 1);
    EXPECT_EQ(a->name, "HALL");
}

TEST(Datagram, AnswerNamesAreCutAndLoseControlCharacters) {
    Answer a;
    // The name is 44 bytes long and starts with two control bytes. buildAnswer cuts it to
    // kMaxNameBytes, and the parser turns each control byte into '?'.
    a.name = std::string("AB\x01\n", 4) + std::string(40, 'x');
    Bytes bytes = bytesOf(buildAnswer(a));
    EXPECT_EQ(bytes.size(), kMaxAnswerSize);
    auto parsed = parseAnswer(bytes.data(), bytes.size());
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->name.size(), kMaxNameBytes);
    EXPECT_EQ(parsed->name.substr(0, 4), "AB??");

    // A hostile sender's control bytes are replaced as well, never passed on;
    // bytes of the projector's code page stay for the caller to decode.
    bytes = goodAnswer();
    // Bytes 16 to 19 are the name "HALL". A zero and 0x7F are replaced by '?', 0xFF is kept, and
    // the final 'L' is untouched.
    bytes[16] = 0;
    bytes[17] = 0xFF;
    bytes[18] = 0x7F;
    parsed = parseAnswer(bytes.data(), bytes.size());
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->name, "?\xFF?L");
}

TEST(Datagram, PortZeroMeansTheDefaultControlPort) {
    Bytes bytes = goodAnswer();
    // Bytes 12 and 13 carry the control port; zero there means kDefaultControlPort.
    bytes[12] = bytes[13] = 0;
    auto parsed = parseAnswer(bytes.data(), bytes.size());
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->controlPort, kDefaultControlPort);
}

TEST(Datagram, DamagedAnswersAreRefused) {
    struct Case {
        const char* what;
        size_t at;  // byte changed, or SIZE_MAX for a length change only
        int value;
        int lengthChange;
    };
    // The name length at offset 15 must match the bytes that follow exactly, so 3 is refused as
    // surely as 5. The version, the power value and the total length are checked as well.
    const Case cases[] = {
        {"magic", 0, 'X', 0},
        {"version", 4, 2, 0},
        {"kind is a query", 5, kKindQuery, 0},
        {"power state unknown", 14, 3, 0},
        {"name length past the end", 15, 5, 0},
        {"name length shorter than the datagram", 15, 3, 0},
        {"name length beyond the limit", 15, 200, 0},
        {"one byte short", SIZE_MAX, 0, -1},
        {"one byte extra", SIZE_MAX, 0, +1},
        {"header only, cut", SIZE_MAX, 0, -10},
    };
    for (const Case& c : cases) {
        Bytes bytes = goodAnswer();
        if (c.at != SIZE_MAX) bytes[c.at] = uint8_t(c.value);
        // A length change of +1 appends one zero byte, and -10 leaves a datagram shorter than the
        // header.
        bytes.resize(size_t(int(bytes.size()) + c.lengthChange));
        EXPECT_FALSE(parseAnswer(bytes.data(), bytes.size())) << c.what;
    }
    EXPECT_FALSE(parseAnswer(nullptr, 20));
    EXPECT_FALSE(parseQuery(nullptr, kQuerySize));
    // 4096 bytes is more than any answer may be, so the datagram is refused whatever its content.
    Bytes big(4096, 'S');
    EXPECT_FALSE(parseAnswer(big.data(), big.size()));
}

}  // namespace
}  // namespace lanterra::pjsearch
