// Logo upload against the simulator: the projector must end up holding the
// very bytes of the file, announced in the right format.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "platform/fs/FileSystem.h"
#include "quorvex/Library.h"
#include "quorvex/Logo.h"
#include "quorvex/tests/SimulatorFixture.h"

namespace lanterra::pjctl {
namespace {

using namespace lanterra::pjctl::testing;

// Command codes from two bytes, used to patch replies, inject faults and count the frames of one
// command.
constexpr int kBasicStatus = pjsim::commandCode(0x00, 0xC0);
constexpr int kLogoBlock = pjsim::commandCode(0x01, 0x82);
constexpr int kLogoSum = pjsim::commandCode(0x01, 0x84);
constexpr int kLogoPoll = pjsim::commandCode(0x01, 0x85);

class LogoTest : public SimulatorTest {
  protected:
    // A file of `size` varied bytes; returns its drive path.
    std::string logoFile(const std::string& name, size_t size) {
        // A pattern that varies from byte to byte, for example 0, 31, … and 218 at i = 7, so a
        // lost, repeated or misplaced block shows up in the comparison.
        std::string bytes(size, '\0');
        for (size_t i = 0; i < size; ++i) bytes[i] = char((i * 31 + i / 7) & 0xFF);
        std::ofstream(root_ / name, std::ios::binary)
            .write(bytes.data(), std::streamsize(bytes.size()));
        // Kept for received() to compare against; only the last file written is remembered.
        written_ = bytes;
        // PJInitLogo takes drive paths, so the sandbox path is converted.
        return fs::fileSystem().toWindows(root_ / name);
    }
    // The capability bytes the projector reports in its basic status.
    void reportCapability(uint8_t v, uint8_t w) {
        sim_.with([&](pjsim::Projector& p) {
            // Patches are keyed by command code, then by byte offset in the reply: v goes to byte
            // 0 and w to byte 70 of the basic status.
            p.state().patches[kBasicStatus][0] = v;
            p.state().patches[kBasicStatus][70] = w;
            return 0;
        });
    }
    std::string received() {
        auto logo = sim_.logo();
        return logo ? std::string(logo->bytes.begin(), logo->bytes.end()) : std::string("<none>");
    }
    FaultRule errorReply(int command, uint8_t e1, uint8_t e2, int count = 1) {
        FaultRule rule = fault(FaultRule::Action::ErrorReply, command, count);
        rule.e1 = e1;
        rule.e2 = e2;
        return rule;
    }

    std::string written_;
};

// Only the last extension counts and case is ignored: .png.bak and a name without an extension
// give -1, like .tif.
TEST(LogoFormat, TakesTheFourImageExtensionsInAnyCase) {
    struct Case {
        const char* path;
        int format;
    };
    for (const Case& c : {Case{"C:\\A.BMP", 0}, Case{"C:\\a.jpg", 1}, Case{"C:\\a.JpEg", 1},
                          Case{"C:\\A.GIF", 2}, Case{"C:\\a.png", 3}, Case{"C:\\a.tif", -1},
                          Case{"C:\\logo", -1}, Case{"C:\\old.png.bak", -1}}) {
        EXPECT_EQ(logo::formatOf(c.path), c.format) << c.path;
    }
}

// The same file type is accepted or refused depending on v and w: GIF gives -20 and PNG gives -21
// with v 1 and w 4, JPEG needs v 1 (v 0 w 1 gives -19), GIF and PNG pass with v 0 w 5, and BMP
// passes even with both 0.
TEST_F(LogoTest, CapabilityBytesDecideWhichFormatsAreTaken) {
    struct Case {
        const char* name;
        uint8_t v, w;
        int expected;
    };
    int n = openTcp();
    for (const Case& c :
         {Case{"LOGO.GIF", 1, 4, -20}, Case{"logo.png", 1, 4, -21}, Case{"logo.jpg", 0, 1, -19},
          Case{"logo.jpg", 1, 1, 1}, Case{"logo.gif", 0, 5, 1}, Case{"logo.png", 0, 5, 1},
          Case{"logo.bmp", 0, 0, 1}}) {
        reportCapability(c.v, c.w);
        EXPECT_EQ(PJInitLogo(n, logoFile(c.name, 100).c_str()), c.expected)
            << c.name << " v " << int(c.v) << " w " << int(c.w);
    }
}

TEST_F(LogoTest, KindThreeReadsTheCapabilityFromTheSelectorStatus) {
    int n = openTcp();
    setKind(n, kOtherKind);
    // For this kind the decision comes from gainForm: 4 refuses GIF with -20 and 5 accepts it.
    sim_.with([](pjsim::Projector& p) { return p.state().gainForm = 4; });
    EXPECT_EQ(PJInitLogo(n, logoFile("logo.gif", 100).c_str()), -20);
    sim_.with([](pjsim::Projector& p) { return p.state().gainForm = 5; });
    EXPECT_EQ(PJInitLogo(n, logoFile("logo.gif", 100).c_str()), 1);
    // The blocks themselves cannot go over that kind of link.
    EXPECT_EQ(PJSetLogo(0), -25);
    // Restores the network kind before TearDown closes the connection.
    setKind(n, kNetworkKind);
}

TEST_F(LogoTest, OneBlockPerCallUntilTheProjectorHoldsTheFile) {
    int n = openTcp();
    // The positive result counts blocks to send: 2049 bytes gives 3, and each PJSetLogo(1) sends
    // one and returns how many remain.
    ASSERT_EQ(PJInitLogo(n, logoFile("start.bmp", 2049).c_str()), 3);
    EXPECT_EQ(PJSetLogo(1), 2);
    EXPECT_EQ(PJSetLogo(1), 1);
    // After two of three blocks the projector still holds no logo; only the last block completes
    // it.
    EXPECT_FALSE(sim_.logo());
    EXPECT_EQ(PJSetLogo(1), 0);
    ASSERT_TRUE(sim_.logo());
    EXPECT_EQ(sim_.logo()->format, 0);
    EXPECT_EQ(received(), written_);
    // The upload is over: nothing is announced any more.
    EXPECT_EQ(PJSetLogo(1), -18);
}

TEST_F(LogoTest, WholeFileInOneCallAfterBusyPolls) {
    int n = openTcp();
    // With one busy answer set, the two blocks of this 1500-byte file take four polls in all, and
    // PJSetLogo(0) sends everything in one call.
    sim_.with([](pjsim::Projector& p) { return p.state().logoBusyPolls = 1; });
    ASSERT_EQ(PJInitLogo(n, logoFile("photo.JPG", 1500).c_str()), 2);
    EXPECT_EQ(PJSetLogo(0), 0);
    EXPECT_EQ(sim_.logo()->format, 1);
    EXPECT_EQ(received(), written_);
    EXPECT_EQ(sim_.countCommands(kLogoPoll), 4);
}

TEST_F(LogoTest, RefusalsBeforeAnythingIsSent) {
    int n = openTcp();
    const std::string name(1025, 'a');
    // The checks come in this order: connection number (-2), name of 1025 characters (-14),
    // missing file (-10), unknown extension (-12) and size above the projector's maximum (-13,
    // 1001 > 1000).
    EXPECT_EQ(PJInitLogo(-1, "C:\\logo.bmp"), -2);
    EXPECT_EQ(PJInitLogo(n, name.c_str()), -14);
    EXPECT_EQ(PJInitLogo(n, "C:\\missing.bmp"), -10);
    EXPECT_EQ(PJInitLogo(n, logoFile("logo.tif", 10).c_str()), -12);
    sim_.with([](pjsim::Projector& p) { return p.state().maxLogoSize = 1000; });
    EXPECT_EQ(PJInitLogo(n, logoFile("big.bmp", 1001).c_str()), -13);
    // A refused announcement leaves nothing to send.
    EXPECT_EQ(PJSetLogo(0), -18);
    EXPECT_FALSE(sim_.logo());
}

TEST_F(LogoTest, LampCoolingStopsTheUpload) {
    int n = openTcp();
    ASSERT_EQ(PJInitLogo(n, logoFile("logo.bmp", 10).c_str()), 1);
    sim_.with([](pjsim::Projector& p) { return p.state().lampCooling = true; });
    // A cooling lamp ends the upload with -17 before any block goes out.
    EXPECT_EQ(PJSetLogo(0), -17);
    EXPECT_EQ(sim_.countCommands(kLogoBlock), 0);
}

TEST_F(LogoTest, ProjectorAnswersThatEndTheUpload) {
    struct Case {
        const char* what;
        int command;
        size_t offset;
        uint8_t value;
        size_t size;
        int expected;
    };
    int n = openTcp();
    // The one case that completes comes last: the projector keeps its logo.
    for (const Case& c :
         {Case{"sum differs", kLogoSum, 0, 0x55, 10, -16},
          Case{"block refused", kLogoBlock, 4, 2, 10, -16},
          Case{"step beyond busy before the last block", kLogoPoll, 0, 2, 2000, -16},
          Case{"step beyond busy at the last block", kLogoPoll, 0, 2, 1000, 0}}) {
        sim_.with([&](pjsim::Projector& p) {
            // Cleared each round, so one case's patched reply does not carry into the next.
            p.state().patches.clear();
            return p.state().patches[c.command][c.offset] = c.value;
        });
        // Ten and 1000 bytes give one block and 2000 give two, so the last poll case fails only
        // when blocks still follow.
        ASSERT_GT(PJInitLogo(n, logoFile("logo.bmp", c.size).c_str()), 0) << c.what;
        EXPECT_EQ(PJSetLogo(0), c.expected) << c.what;
        EXPECT_EQ(bool(sim_.logo()), c.expected == 0) << c.what;
    }
}

TEST_F(LogoTest, ErrorRepliesToABlock) {
    int n = openTcp();
    // "Later": the call ends with what is left, and the next one goes on.
    ASSERT_EQ(PJInitLogo(n, logoFile("logo.bmp", 3000).c_str()), 3);
    sim_.addFault(errorReply(kLogoBlock, 4, 1));
    // Error 4,1 is treated as "later": the call stops with all 3 blocks still to send, and the
    // next call sends block 0 again.
    EXPECT_EQ(PJSetLogo(0), 3);
    EXPECT_EQ(PJSetLogo(1), 2);
    std::vector<int> blockNumbers;
    for (const auto& frame : sim_.commands())
        if (pjsim::commandCode(frame[0], frame[1]) == kLogoBlock)
            blockNumbers.push_back(frame[5] | frame[6] << 8);
    EXPECT_EQ(blockNumbers, (std::vector<int>{0, 0}));

    ASSERT_EQ(PJInitLogo(n, logoFile("logo.bmp", 10).c_str()), 1);
    sim_.addFault(errorReply(kLogoBlock, 8, 0));
    // Error 8,0 gives -190.
    EXPECT_EQ(PJSetLogo(0), -190);
    // An error reply of the wrong length is a failed write, not an unknown error.
    auto wrongLength = errorReply(kLogoBlock, 8, 0);
    sim_.addFault(wrongLength);
    sim_.addFault(fault(FaultRule::Action::WrongLength, kLogoBlock, 1));
    EXPECT_EQ(PJSetLogo(0), -159);
}

}  // namespace
}  // namespace lanterra::pjctl
