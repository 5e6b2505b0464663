// pjctl's command line: every wrong value refused with its reason before a
// projector is touched, and the right ones read as meant.
#include <gtest/gtest.h>

#include <sstream>

#include "pjctl/ToolArgs.h"

namespace lanterra::pjctl::tool {
namespace {

// Splits on whitespace only, with no quoting. An empty line gives no words, and a joined form such
// as --timeout= stays a single word.
std::vector<std::string> words(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> out;
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

// Each line must be refused, and its error only has to contain the listed fragment, so a message
// may say more around it. --host status fails for a missing command because --host takes status as
// its address. Timeouts are in seconds, so 90000 is more than the 86400 of a day.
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
        {"mute picture", "picture (video), sound (audio), both, osd or all, then on or off"},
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
        {"--host a search", "search takes no target"},
        {"--all search", "search takes no target"},
        {"--serial /devx status", "or a device path"},
        {"--json=yes status", "--json takes no value"},
        {"--timeout= status", "not \"\""},
        {"--retries 100 status", "from 0 to 99"},
        {"--retries -1 status", "from 0 to 99"},
        {"--reply-timeout 0 status", "--reply-timeout must be"},
        {"status --wait", "--wait belongs to power"},
        {"power on --wait 5", "--wait SECONDS belongs to search"},
        {"status --interval 1", "--interval belongs to watch"},
        {"watch --interval 0", "--interval must be"},
        {"search --subnet 10.0.0.0", "--subnet must be"},
        {"search --subnet 10.0.0.300/8", "--subnet must be"},
        {"search --subnet 10.0.0.0/33", "--subnet must be"},
        {"status --subnet 10.0.0.0/8", "--subnet belongs to search"},
        {"status --save Hall", "--save belongs to search"},
        {"health extra", "health takes no arguments"},
        {"--pjlink :4352 status", "--pjlink needs an address"},
        {"--pjlink 10.0.0.1:0 status", "from 1 to 65535"},
        {"--host a --password-file pw status", "--password-file belongs to PJLink targets"},
        {"--pjlink a --password-file= status", "--password-file needs a file"},
        {"--pjlink a --password secret status", "unknown option \"--password\""},
        {"--pjlink a mute loud on", "picture (video), sound (audio), both"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(parseRequest(words(c.line), error)) << c.line;
        // Printing the line and the whole error shows which case broke and what was said instead.
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.line << ": " << error;
    }
}

TEST(ToolArgs, ReadsTargetsCommandsAndOptionsInAnyOrder) {
    std::string error;
    // Options may come before or after the command and its argument. A timeout of 2.5 seconds is
    // held as 2500 milliseconds, and a target without a port gets kDefaultNetworkPort. With a
    // single target fansOut is false.
    auto r = parseRequest(words("--host 010.0.0.7 --json power on --timeout 2.5"), error);
    ASSERT_TRUE(r) << error;
    EXPECT_EQ(r->command, Command::Power);
    EXPECT_TRUE(r->on);
    EXPECT_TRUE(r->json);
    EXPECT_EQ(r->timeoutMs, 2500);
    ASSERT_EQ(r->targets.size(), 1u);
    EXPECT_EQ(r->targets[0].link, Link::Network);
    EXPECT_EQ(r->targets[0].address, "010.0.0.7");  // the library normalises it
    EXPECT_EQ(r->targets[0].port, kDefaultNetworkPort);
    EXPECT_FALSE(fansOut(*r));

    // The brackets around an IPv6 address are stripped from address, and label() puts them back
    // before the port. all expands to picture, sound and osd in that order, and off leaves on
    // false.
    r = parseRequest(words("--host [::1]:4352 mute all off"), error);
    ASSERT_TRUE(r) << error;
    EXPECT_EQ(r->targets[0].address, "::1");
    EXPECT_EQ(r->targets[0].port, 4352);
    EXPECT_EQ(r->targets[0].label(), "[::1]:4352");
    EXPECT_EQ(r->mutes, (std::vector<Mute>{Mute::Picture, Mute::Sound, Mute::Osd}));
    EXPECT_FALSE(r->on);

    // The file and the target options can interleave. A COM name is upper-cased, and --speed
    // applies to the serial target given before it.
    r = parseRequest(words("send slide.jpg --serial com3 --rotate 1 --speed 9600"), error);
    ASSERT_TRUE(r) << error;
    EXPECT_EQ(r->targets[0].link, Link::Serial);
    EXPECT_EQ(r->targets[0].address, "COM3");
    EXPECT_EQ(r->targets[0].speed, 9600u);
    EXPECT_EQ(r->image, "slide.jpg");
    EXPECT_EQ(r->rotation, 1);

    // 255 is the highest terminal number accepted, and --device names a stored target instead of
    // an address.
    r = parseRequest(words("input 255 --device Hall"), error);
    ASSERT_TRUE(r) << error;
    EXPECT_EQ(r->input, 255);
    EXPECT_EQ(r->targets[0].device, "Hall");

    // With no target option the target list stays empty, and timeoutMs tests false because no
    // timeout was given.
    r = parseRequest(words("status"), error);
    ASSERT_TRUE(r) << error;
    EXPECT_TRUE(r->targets.empty());
    EXPECT_FALSE(r->timeoutMs);
    EXPECT_FALSE(fansOut(*r));

    // --help wins over whatever else is wrong, and names the command asked about.
    r = parseRequest(words("power sideways --help"), error);
    ASSERT_TRUE(r) << error;
    EXPECT_TRUE(r->help);
    EXPECT_EQ(r->command, Command::Power);
    // With nothing but --help, the command is Overview.
    r = parseRequest(words("--help"), error);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->command, Command::Overview);
}

TEST(ToolArgs, SeveralTargetsInTheirOrder) {
    std::string error;
    // Targets keep the order they were given in, whatever their kind. --speed attaches to the
    // /dev/ttyUSB0 target before it, and --all sets allDevices rather than adding a target.
    // Several targets make fansOut true.
    auto r = parseRequest(
        words(
            "--host 127.0.0.2 --device Hall --serial /dev/ttyUSB0 --speed 9600 --host=127.0.0.3:99 "
            "--all status"),
        error);
    ASSERT_TRUE(r) << error;
    std::vector<std::string> labels;
    for (const auto& t : r->targets) labels.push_back(t.label());
    EXPECT_EQ(labels,
              (std::vector<std::string>{"127.0.0.2:7142", "Hall", "/dev/ttyUSB0", "127.0.0.3:99"}));
    EXPECT_EQ(r->targets[2].speed, 9600u);
    EXPECT_TRUE(r->allDevices);
    EXPECT_TRUE(fansOut(*r));

    // --found and --subnet select targets without naming any, and an interval of 0.5 seconds
    // becomes 500 milliseconds.
    r = parseRequest(words("--found --subnet 127.0.0.0/8 watch --interval=0.5"), error);
    ASSERT_TRUE(r) << error;
    EXPECT_TRUE(r->foundProjectors);
    EXPECT_EQ(r->subnets, (std::vector<std::string>{"127.0.0.0/8"}));
    EXPECT_EQ(r->intervalMs, 500);
    EXPECT_EQ(r->command, Command::Watch);
    EXPECT_TRUE(fansOut(*r));  // watch always runs in a process of its own
}

TEST(ToolArgs, OptionsWithJoinedValuesTheEndOfOptionsAndAliases) {
    std::string error;
    // A joined value works like a separate one, and 0 retries lies within 0 to 99. After power,
    // --wait takes no value; after search it takes seconds, so 1.5 becomes 1500 below.
    auto r =
        parseRequest(words("--timeout=2 --reply-timeout=0.3 --retries=0 power on --wait"), error);
    ASSERT_TRUE(r) << error;
    EXPECT_EQ(r->timeoutMs, 2000);
    EXPECT_EQ(r->replyTimeoutMs, 300);
    EXPECT_EQ(r->retries, 0);
    EXPECT_TRUE(r->wait);

    // After --, a file whose name starts with a dash is a file.
    r = parseRequest(words("--host a send -- -slide.jpg"), error);
    ASSERT_TRUE(r) << error;
    EXPECT_EQ(r->image, "-slide.jpg");

    // --subnet may repeat, and each one is kept in order.
    r = parseRequest(
        words("search --wait 1.5 --subnet 127.0.0.0/8 --subnet 10.1.0.0/16 --save Hall"), error);
    ASSERT_TRUE(r) << error;
    EXPECT_EQ(r->searchWaitMs, 1500);
    EXPECT_EQ(r->subnets.size(), 2u);
    EXPECT_EQ(r->saveName, "Hall");

    // errors is another word for the Health command.
    r = parseRequest(words("errors"), error);
    ASSERT_TRUE(r) << error;
    EXPECT_EQ(r->command, Command::Health);

    r = parseRequest(words("--version"), error);
    ASSERT_TRUE(r) << error;
    EXPECT_TRUE(r->version);

    // commandWord picks the first word that is not an option, even from a line that parseRequest
    // would refuse. It gives an empty string when there is no such word.
    EXPECT_EQ(commandWord(words("--json power sideways")), "power");
    EXPECT_EQ(commandWord(words("--json --bogus")), "");
}

// PJLink targets mix with ours; input words and PJLink's mute names are read
// for them.
TEST(ToolArgs, PjLinkTargetsInputWordsAndMuteNames) {
    std::string error;
    // A --pjlink target without a port gets 4352, and its label gets a pjlink: prefix.
    // --password-file is accepted once any PJLink target is present, even beside a network one. A
    // non-numeric input word is kept in inputWord and leaves input at 0.
    auto r = parseRequest(words("--host 10.0.0.2 --pjlink 10.0.0.5 --pjlink 10.0.0.6:4400 "
                                "--password-file pw input HDMI"),
                          error);
    ASSERT_TRUE(r) << error;
    ASSERT_EQ(r->targets.size(), 3u);
    EXPECT_EQ(r->targets[0].label(), "10.0.0.2:7142");
    EXPECT_EQ(r->targets[1].link, Link::PjLink);
    EXPECT_EQ(r->targets[1].label(), "pjlink:10.0.0.5:4352");
    EXPECT_EQ(r->targets[2].port, 4400);
    EXPECT_EQ(r->passwordFile, "pw");
    EXPECT_EQ(r->inputWord, "HDMI");
    EXPECT_EQ(r->input, 0);
    // A stored setting may be a PJLink one.
    r = parseRequest(words("--device Hall input 31"), error);
    // A numeric input word fills both input and inputWord, whichever kind of projector the stored
    // name turns out to be.
    ASSERT_TRUE(r) << error;
    EXPECT_EQ(r->input, 31);
    EXPECT_EQ(r->inputWord, "31");
    // video and audio are PJLink's names for picture and sound. both leaves osd out, while all
    // adds it.
    const struct {
        const char* what;
        std::vector<Mute> mutes;
    } mutes[] = {
        {"video", {Mute::Picture}},
        {"audio", {Mute::Sound}},
        {"both", {Mute::Picture, Mute::Sound}},
        {"all", {Mute::Picture, Mute::Sound, Mute::Osd}},
    };
    for (const auto& m : mutes) {
        // Each name is read for a PJLink target and followed by on.
        r = parseRequest(words(std::string("--pjlink a mute ") + m.what + " on"), error);
        ASSERT_TRUE(r) << m.what << ": " << error;
        EXPECT_EQ(r->mutes, m.mutes) << m.what;
    }
}

}  // namespace
}  // namespace lanterra::pjctl::tool
