// The example program a user builds against lanterra_pjlink.h alone, run
// against the pjsim program: with the password from its file, and without.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>

#include "pjlink/tests/PjsimProgram.h"
#include "platform/testing/SandboxTest.h"

namespace lanterra::pjlink::testing {
namespace {

// Runs the built example binary through a shell, so each call is a fresh process against the given
// port.
class PjLinkExample : public sandbox::SandboxTest {
  protected:
    // The example's output and exit status.
    std::pair<std::string, int> run(int port, const std::string& passwordFile) {
        // Standard error is folded into standard output with 2>&1, so the error text the test
        // looks for is captured too.
        std::string command = "PJLINK_PASSWORD_FILE='" + passwordFile + "' " + LANTERRA_BINARY_DIR +
                              "/bin/pjlink_power_on 127.0.0.1:" + std::to_string(port) + " 2>&1";
        FILE* pipe = ::popen(command.c_str(), "r");
        std::string text;
        std::array<char, 256> chunk;
        while (pipe != nullptr && std::fgets(chunk.data(), int(chunk.size()), pipe) != nullptr)
            text += chunk.data();
        // A failed popen gives status -1, which WIFEXITED rejects, so the exit code comes back as
        // -1; a child killed by a signal also gives -1.
        int status = pipe == nullptr ? -1 : ::pclose(pipe);
        return {text, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
    }
};

// The simulator starts powered off, so the expected "power 1" in the output shows the example
// turned it on.
TEST_F(PjLinkExample, PowersOnWithThePasswordFromItsFile) {
    PjsimProgram pjsim(
        {"--pjlink-class", "2", "--pjlink-password", "s3cret", "--off", "--name", "HALL"});
    ASSERT_GT(pjsim.port(), 0);
    auto file = root_ / "password";
    put(file, "s3cret\n");
    EXPECT_EQ(
        run(pjsim.port(), file.string()),
        std::make_pair(std::string("class 2 power 1 input 11 lamp hours 1000 name HALL\n"), 0));
    // A path that does not exist leaves the example without a password, and the projector's demand
    // for one ends in open's -30 message and exit status 1.
    auto [text, status] = run(pjsim.port(), (root_ / "missing").string());
    EXPECT_EQ(status, 1);
    EXPECT_NE(text.find("open: -30 The projector asks for a PJLink password"), std::string::npos)
        << text;
}

}  // namespace
}  // namespace lanterra::pjlink::testing
