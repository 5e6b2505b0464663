// The library's pauses while a network link is being made.
#include <sys/socket.h>

#include <string>

#include "linqwire/include/linqwire.h"
#include "platform/testing/LoopbackSocket.h"
#include "quorvex/Waits.h"
#include "quorvex/tests/ManualClock.h"
#include "quorvex/tests/SimulatorFixture.h"

namespace lanterra::pjctl::testing {
namespace {

using PauseWhileConnectingTest = SimulatorTest;

// The pause ends as soon as the link is up; a connect that failed does not
// cut it short, or a caller that reconnects right after it (the network
// recovery with a recovery wait of 0) would retry without any pause.
TEST_F(PauseWhileConnectingTest, EndsOnceTheLinkIsUpButNotWhenTheConnectFailed) {
    const int open = openTcp();
    ManualClock clock;
    int64_t start = clock.nowMs();
    pauseWhileConnecting(open, 5000);
    EXPECT_EQ(clock.nowMs() - start, 0);

    const int refused = LqCreateDevice(
        1, "127.0.0.1", std::to_string(sandbox::unusedLoopbackPort(SOCK_STREAM)).c_str());
    ASSERT_GE(refused, 0);
    LqConnect(refused, 0);
    start = clock.nowMs();
    pauseWhileConnecting(refused, 60);
    EXPECT_GE(clock.nowMs() - start, 60);
    LqDisconnect(refused);
    LqReleaseDevice(refused);
}

}  // namespace
}  // namespace lanterra::pjctl::testing
