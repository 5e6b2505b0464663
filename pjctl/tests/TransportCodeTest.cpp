/*
 * Checks mapTransportCode against a fixed table of transport codes and the library code each must
 * become, and checks that codes left out of the table fall back to -8.
 */
#include <gtest/gtest.h>

#include "pjctl/TransportCode.h"

namespace lanterra::pjctl {
namespace {

TEST(MapTransportCode, EveryListedCode) {
    const std::pair<int, int> table[] = {
        {2009, -1},  {-1, -1},    {1001, -2},  {1002, -3},  {3003, -3},  {4005, -3},
        {5004, -3},  {2001, -4},  {2002, -5},  {2003, -6},  {2004, -7},  {2005, -8},
        {2006, -9},  {5002, -10}, {5003, -10}, {-2, -12},   {3001, -13}, {3002, -14},
        {4001, -15}, {4002, -16}, {4003, -17}, {4004, -18}, {2010, -99},
    };
    // The streamed code names the failing input in the message.
    for (auto [transport, library] : table)
        EXPECT_EQ(mapTransportCode(transport), library) << transport;
}

// Zero, small positives, an unlisted negative and numbers next to listed ones all take the
// fallback.
TEST(MapTransportCode, UnlistedCodesAreConnectFailures) {
    for (int code : {0, 1, -3, 999, 2007, 2008, 9999})
        EXPECT_EQ(mapTransportCode(code), -8) << code;
}

}  // namespace
}  // namespace lanterra::pjctl
