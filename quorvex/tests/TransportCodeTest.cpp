/*
 * Checks that codes mapTransportCode does not list, such as 0, 1, -3, 999, 2007, 2008 and 9999,
 * all map to PJ_ERR_CONNECT_FAILED.
 */
#include <gtest/gtest.h>

#include "quorvex/TransportCode.h"
#include "quorvex/include/quorvex.h"

namespace lanterra::pjctl {
namespace {

TEST(MapTransportCode, UnlistedCodesAreConnectFailures) {
    for (int code : {0, 1, -3, 999, 2007, 2008, 9999})
        EXPECT_EQ(mapTransportCode(code), PJ_ERR_CONNECT_FAILED) << code;
}

}  // namespace
}  // namespace lanterra::pjctl
