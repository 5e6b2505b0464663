// pjctl's command line: every wrong value refused with its reason before a
// projector is touched, and the right ones read as meant.
#include <gtest/gtest.h>

#include <sstream>

#include "pjctl/tool/ToolArgs.h"

namespace lanterra::pjctl::tool {
namespace {

// Splits on whitespace without quoting, so the empty line gives no arguments.
std::vector<std::string> words(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> out;
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

// Each line must be refused, and the error must contain the reason fragment. "--host status" takes
// "status" as the host, which leaves no command. "input 2x" is refused as a whole, not read as 2.
// 90000 s is more than a day's 86400 s.
TEST(ToolArgs, RefusesWrongCommandLinesWithTheReason) {
    const struct {
        const char* line;
        const char* reason;
    } cases[] = {
        {"", "no command given"},
        {"--json", "no command given"},
        {"frobnicate", "unknown command \"frobnicate\""},
        {"status --colour", "unknown option \"--colour\""},
        {"status extra", "status takes no arguments"},
        {"power", "power takes on or off"},
        {"power maybe", "not \"maybe\""},
        {"input", "one input terminal number"},
        {"input 0", "from 1 to 255"},
        {"input 256", "from 1 to 255"},
        {"input 2x", "from 1 to 255"},
        {"mute picture", "picture, sound, osd or all"},
        {"mute lamp on", "not \"lamp\""},
        {"mute osd dim", "takes on or off"},
        {"send", "one image file"},
        {"send a.jpg --rotate 4", "0, 1, 2 or 3"},
        {"status --rotate 1", "--rotate belongs to send"},
        {"--timeout 0 status", "above 0"},
        {"--timeout -1 status", "above 0"},
        {"--timeout soon status", "not \"soon\""},
        {"--timeout 90000 status", "at most a day"},
        {"--timeout", "--timeout needs a value"},
        {"--host status", "no command given"},
        {"--host 10.0.0.1:0 status", "from 1 to 65535"},
        {"--host 10.0.0.1:70000 status", "from 1 to 65535"},
        {"--host :7142 status", "needs an address"},
        {"--host [::1 status", "closing ]"},
        {"--host [::1]x status", "only :PORT"},
        {"--serial LPT1 status", "COM1 to COM256"},
        {"--serial COM1 --speed 1000 status", "one of 1200"},
        {"--host a --speed 9600 status", "--speed belongs to --serial"},
        {"--host a --serial COM1 status", "only one of"},
        {"--device a --host b status", "only one of"},
        {"--host a search", "search takes no target"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(parseRequest(words(c.line), error)) << c.line;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.line << ": " << error;
    }
}

// The options read the same before, between and after the command's words. For example, --timeout
// 2.5 becomes 2500 ms. The address is kept as typed, and the port falls back to
// kDefaultNetworkPort.
TEST(ToolArgs, ReadsTargetsCommandsAndOptionsInAnyOrder) {
    std::string error;
    auto r = parseRequest(words("--host 010.0.0.7 --json power on --timeout 2.5"), error);
    ASSERT_TRUE(r) << error;
    EXPECT_EQ(r->command, Command::Power);
    EXPECT_TRUE(r->on);
    EXPECT_TRUE(r->json);
    EXPECT_EQ(r->timeoutMs, 2500);
    EXPECT_EQ(r->target.link, Link::Network);
    EXPECT_EQ(r->target.address, "010.0.0.7");  // the library normalises it
    EXPECT_EQ(r->target.port, kDefaultNetworkPort);

    // A bracketed IPv6 address loses its brackets and keeps its port, and "all" expands to the
    // three mutes in picture, sound, osd order.
    r = parseRequest(words("--host [::1]:4352 mute all off"), error);
    ASSERT_TRUE(r) << error;
    EXPECT_EQ(r->target.address, "::1");
    EXPECT_EQ(r->target.port, 4352);
    EXPECT_EQ(r->mutes, (std::vector<Mute>{Mute::Picture, Mute::Sound, Mute::Osd}));
    EXPECT_FALSE(r->on);

    // The serial port name is upper-cased ("com3" becomes "COM3"), and --speed is accepted after
    // the command.
    r = parseRequest(words("send slide.jpg --serial com3 --rotate 1 --speed 9600"), error);
    ASSERT_TRUE(r) << error;
    EXPECT_EQ(r->target.link, Link::Serial);
    EXPECT_EQ(r->target.address, "COM3");
    EXPECT_EQ(r->target.speed, 9600u);
    EXPECT_EQ(r->image, "slide.jpg");
    EXPECT_EQ(r->rotation, 1);

    // 255 is the top of the accepted input range.
    r = parseRequest(words("input 255 --device Hall"), error);
    ASSERT_TRUE(r) << error;
    EXPECT_EQ(r->input, 255);
    EXPECT_EQ(r->target.device, "Hall");

    // No target option leaves the link at ActiveSetting, and no --timeout leaves timeoutMs empty.
    r = parseRequest(words("status"), error);
    ASSERT_TRUE(r) << error;
    EXPECT_EQ(r->target.link, Link::ActiveSetting);
    EXPECT_FALSE(r->timeoutMs);

    // --help wins over whatever else is wrong, and names the command asked about.
    r = parseRequest(words("power sideways --help"), error);
    ASSERT_TRUE(r) << error;
    EXPECT_TRUE(r->help);
    EXPECT_EQ(r->command, Command::Power);
    r = parseRequest(words("--help"), error);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->command, Command::Overview);
}

}  // namespace
}  // namespace lanterra::pjctl::tool
