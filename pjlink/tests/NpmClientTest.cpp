// The npm registry's "pjlink" client, which no one here wrote, against the
// pjsim program: it powers the projector on, switches the input and reads the
// lamp hours, and reads back what this library set. Skipped when node or the
// package (tools/install-deps.sh puts it in build/npm) is missing.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "pjlink/include/lanterra_pjlink.h"
#include "pjlink/tests/PjsimProgram.h"
#include "platform/testing/SandboxTest.h"

namespace lanterra::pjlink::testing {
namespace {

// The package as tools/install-deps.sh installs it for the README's build
// folder, or in this build folder.
std::filesystem::path npmModule() {
    for (const char* root : {LANTERRA_BINARY_DIR, LANTERRA_SOURCE_DIR "/build"}) {
        auto module = std::filesystem::path(root) / "npm" / "node_modules" / "pjlink";
        if (std::filesystem::exists(module / "package.json")) return module;
    }
    return {};
}
constexpr const char* kPassword = "lanterra";

// Runs the npm client in mode and returns what it printed as JSON (null when
// it failed).
nlohmann::json npmClient(const char* mode, int port) {
    std::string command = "timeout 30 node " + std::string(LANTERRA_SOURCE_DIR) +
                          "/pjlink/tests/npm_client.js " + npmModule().string() + " " + mode +
                          " 127.0.0.1 " + std::to_string(port) + " " + kPassword;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return nullptr;
    std::string text;
    std::array<char, 512> chunk;
    while (std::fgets(chunk.data(), int(chunk.size()), pipe) != nullptr) text += chunk.data();
    if (::pclose(pipe) != 0) return nullptr;
    return nlohmann::json::parse(text, nullptr, false);
}

class PjLinkNpmClient : public sandbox::SandboxTest {
  protected:
    void SetUp() override {
        SandboxTest::SetUp();
        if (std::system("command -v node >/dev/null 2>&1") != 0) GTEST_SKIP() << "node is missing";
        if (npmModule().empty()) GTEST_SKIP() << "the npm package pjlink is missing";
    }
};

TEST_F(PjLinkNpmClient, AndThisLibraryAgreeAboutOneProjector) {
    PjsimProgram pjsim({"--pjlink-password", kPassword, "--off", "--name", "HALL"});
    ASSERT_GT(pjsim.port(), 0);

    auto set = npmClient("set", pjsim.port());
    ASSERT_TRUE(set.is_object()) << set.dump();
    EXPECT_EQ(set["power"], PJLINK_POWER_ON);
    EXPECT_EQ(set["input"]["code"], "31");
    ASSERT_EQ(set["lamps"].size(), 1u);
    EXPECT_EQ(set["lamps"][0]["hours"], 1000);
    EXPECT_EQ(set["name"], "HALL");

    // This library sees what the npm client set, and sets more.
    int session = PjLinkOpen("127.0.0.1", pjsim.port(), kPassword, 3000);
    ASSERT_GE(session, 0);
    int power = -1;
    char input[3];
    EXPECT_EQ(PjLinkGetPower(session, &power), PJLINK_OK);
    EXPECT_EQ(power, PJLINK_POWER_ON);
    EXPECT_EQ(PjLinkGetInput(session, input, sizeof input), PJLINK_OK);
    EXPECT_STREQ(input, "31");
    EXPECT_EQ(PjLinkSetInput(session, "12"), PJLINK_OK);
    EXPECT_EQ(PjLinkSetMute(session, PJLINK_MUTE_VIDEO, 1), PJLINK_OK);
    PjLinkClose(session);

    auto read = npmClient("read", pjsim.port());
    ASSERT_TRUE(read.is_object()) << read.dump();
    EXPECT_EQ(read["input"]["code"], "12");
    EXPECT_EQ(read["mute"]["video"], true);
    EXPECT_EQ(read["mute"]["audio"], false);
}

// What pjctl sets, the npm client reads back: a user's tool and a client no
// one here wrote agree about one projector.
TEST_F(PjLinkNpmClient, ReadsBackWhatPjctlSet) {
    PjsimProgram pjsim({"--pjlink-password", kPassword, "--off"});
    ASSERT_GT(pjsim.port(), 0);
    const auto passwordFile = root_ / "password";
    std::FILE* file = std::fopen(passwordFile.c_str(), "w");
    ASSERT_NE(file, nullptr);
    std::fprintf(file, "%s\n", kPassword);
    std::fclose(file);
    const std::string pjctl = std::string(LANTERRA_BINARY_DIR) +
                              "/bin/pjctl --pjlink 127.0.0.1:" + std::to_string(pjsim.port()) +
                              " --password-file " + passwordFile.string() + " ";
    for (const char* command : {"power on --wait", "input 21", "mute audio on"})
        ASSERT_EQ(std::system((pjctl + command + " >/dev/null").c_str()), 0) << command;

    auto read = npmClient("read", pjsim.port());
    ASSERT_TRUE(read.is_object()) << read.dump();
    EXPECT_EQ(read["power"], PJLINK_POWER_ON);
    EXPECT_EQ(read["input"]["code"], "21");
    EXPECT_EQ(read["mute"]["video"], false);
    EXPECT_EQ(read["mute"]["audio"], true);
}

}  // namespace
}  // namespace lanterra::pjlink::testing
