#include <gtest/gtest.h>

#include "vistrel/modSetup.h"

namespace lanterra::vistrel {
namespace {

TEST(IsEntryKey, DigitsBackspaceAndEnterOnly) {
    for (int key = 0; key < 256; ++key) {
        const bool expected = (key >= '0' && key <= '9') || key == 8 || key == 13;
        EXPECT_EQ(IsEntryKey(key), expected) << key;
    }
    EXPECT_FALSE(IsEntryKey(-1));
    EXPECT_FALSE(IsEntryKey(0x130));  // beyond a byte, even with a digit's low byte
}

TEST(SplitDottedAddress, FourPartsInPlainDecimal) {
    using Parts = std::array<std::string, 4>;
    const struct {
        const char* text;
        Parts parts;
    } cases[] = {
        {"192.168.0.10", {"192", "168", "0", "10"}},
        {"010.001.000.007", {"10", "1", "0", "7"}},
        {"...", {"", "", "", ""}},
        {"", {"", "", "", ""}},
        {"10.0", {"10", "0", "", ""}},
        {"a.1b.2.x", {"", "", "2", ""}},
        {"1.2.3.4.5", {"1", "2", "3", ""}},  // the rest after the third dot is one part
        {"1.2.3.", {"1", "2", "3", ""}},
        {" 7 .+8.-1.300", {"7", "8", "-1", "300"}},
        {"99999999999.1.2.3", {"", "1", "2", "3"}},  // beyond 32 bits is no integer
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        Parts parts{"stale", "stale", "stale", "stale"};
        SplitDottedAddress(c.text, parts);
        EXPECT_EQ(parts, c.parts);
    }
}

}  // namespace
}  // namespace lanterra::vistrel
