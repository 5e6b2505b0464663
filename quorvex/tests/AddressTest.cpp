/*
 * Checks normaliseAddress against a table: a dotted address of exactly four decimal parts has the
 * leading zeros dropped from each part, and any other string comes back unchanged.
 */
#include <gtest/gtest.h>

#include "quorvex/Address.h"

namespace lanterra::pjctl {
namespace {

TEST(NormaliseAddress, Table) {
    const std::pair<std::string, std::string> table[] = {
        {"192.168.001.010", "192.168.1.10"},
        {"010.001.002.003", "10.1.2.3"},
        {"000.000.000.000", "0.0.0.0"},
        {"127.0.0.1", "127.0.0.1"},
        {"0000000001.2.3.4", "1.2.3.4"},
        // Anything else is passed on as given.
        {"10.1.2", "10.1.2"},
        {"1.2.3.4.5", "1.2.3.4.5"},
        {"1.2.3.256", "1.2.3.256"},
        {"1..2.3", "1..2.3"},
        {"1.2.3.", "1.2.3."},
        {".1.2.3", ".1.2.3"},
        {"projector.local", "projector.local"},
        {"1.2.3.4 ", "1.2.3.4 "},
        {"", ""},
        {"99999999999999999999.1.1.1", "99999999999999999999.1.1.1"},
    };
    for (const auto& [given, expected] : table)
        EXPECT_EQ(normaliseAddress(given), expected) << given;
}

// A 257-character input of this shape comes back unchanged, while a 247-character one is
// normalised. The length limit for normalising therefore lies between those two sizes.
TEST(NormaliseAddress, LongStringsAreLeftAlone) {
    std::string padded = std::string(250, '0') + "1.2.3.4";
    EXPECT_EQ(normaliseAddress(padded), padded);
    std::string shorter = std::string(240, '0') + "1.2.3.4";
    EXPECT_EQ(normaliseAddress(shorter), "1.2.3.4");
}

}  // namespace
}  // namespace lanterra::pjctl
