// pjctl as a user runs it: the program in the build folder against the
// simulator on loopback, in the test's sandbox.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>

#include "devset/include/netsetra.h"
#include "imaging/Bitmap.h"
#include "imaging/JpegCodec.h"
#include "pjctl/tests/SimulatorFixture.h"
#include "pjctl/tool/ExitCodes.h"

namespace lanterra::pjctl::tool {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;
using pjsim::ProjectorState;
using pjsim::Simulator;
using testing::SimulatorTest;

// The exit status is -1 when popen fails or the program did not exit normally; out holds standard
// output and err holds standard error.
struct Outcome {
    int exit = -1;
    std::string out, err;
};

// Runs the built pjctl binary through the shell against the fixture's simulator. SetUp unsets
// LANTERRA_LANGID because one test sets it, so every test starts from the same English messages.
// TearDown removes the variables the tests set before the base fixture tears down.
class Pjctl : public SimulatorTest {
  protected:
    void SetUp() override {
        SimulatorTest::SetUp();
        ::setenv("LANG", "en_US.UTF-8", 1);
        ::unsetenv("LANTERRA_LANGID");
    }
    void TearDown() override {
        for (const char* name : {"LANTERRA_SEEKWIRE", "FAKE_SEEKWIRE_MODE", "LANG"})
            ::unsetenv(name);
        SimulatorTest::TearDown();
    }

    // The arguments are pasted into a shell line as they are, so callers single-quote paths
    // themselves. Standard error goes to a file under root_ because popen reads standard output
    // only.
    Outcome pjctl(const std::string& arguments) const {
        const fs::path err = root_ / "stderr";
        const std::string line = (fs::path(LANTERRA_BINARY_DIR) / "bin" / "pjctl").string() + " " +
                                 arguments + " 2>'" + err.string() + "'";
        Outcome r;
        // A failed popen returns the default Outcome, with exit -1 and empty texts.
        FILE* pipe = ::popen(line.c_str(), "r");
        if (!pipe) return r;
        char buf[4096];
        // Reads until fread returns 0, so out holds all of standard output before the process is
        // reaped.
        for (size_t n; (n = std::fread(buf, 1, sizeof buf, pipe)) > 0;) r.out.append(buf, n);
        // pclose waits for the shell and returns its wait status, which WIFEXITED/WEXITSTATUS
        // decode below.
        const int status = ::pclose(pipe);
        r.exit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        // The stderr file is read only after pclose, when the process has finished writing it.
        std::ifstream in(err);
        std::stringstream s;
        s << in.rdbuf();
        r.err = s.str();
        return r;
    }
    // Points pjctl at the simulator on loopback, at the fixture's port_.
    std::string host() const { return "--host 127.0.0.1:" + std::to_string(port_); }
    Outcome onSimulator(const std::string& command) const { return pjctl(host() + " " + command); }

    // A port on which nobody listens.
    static int deadPort() {
        // Starts a simulator only to be handed a free TCP port, then stops it, so that port has no
        // listener and a connection to it fails.
        Simulator gone;
        const int port = gone.startTcp();
        gone.stop();
        return port;
    }

    // Writes a small JPEG into the sandbox and returns its path. The colour values stay within a
    // byte: the largest red is 63*4 = 252 and the largest green is 47*5 = 235.
    fs::path photo(const std::string& name) const {
        imaging::Bitmap b;
        b.allocate(64, 48);
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 64; ++x) b.set(x, y, {uint8_t(x * 4), uint8_t(y * 5), 90});
        std::string jpeg;
        imaging::encodeJpeg(b, 24, 4, {}, jpeg);
        std::ofstream(root_ / name, std::ios::binary)
            .write(jpeg.data(), std::streamsize(jpeg.size()));
        return root_ / name;
    }

    static DeviceSetting lanSetting(const char* name, int port, uint8_t current = 0) {
        DeviceSetting s{};
        std::snprintf(s.SettingName, sizeof s.SettingName, "%s", name);
        s.SelectDevice = NETSETRA_LAN;
        std::snprintf(s.LanAddress, sizeof s.LanAddress, "127.0.0.1");
        s.LanPortNo = uint32_t(port);
        s.HistSpeed = 38400;
        s.Current = current;
        return s;
    }
    // The path of a built test library that the tests name in LANTERRA_SEEKWIRE; variant selects
    // which build folder is used.
    static fs::path fakeSeekwire(const char* variant = "fake-seekwire") {
        return fs::path(LANTERRA_BINARY_DIR) / "tests" / variant / "libseekwire.so";
    }
};

// The cases run in order against one simulator, so each one starts from the state the one before
// left. Power off is followed by a status that reads cooling, and the second status sees input 3
// and only the osd mute on, because mute all off cleared the other mutes first.
TEST_F(Pjctl, EachCommandReachesTheProjector) {
    const std::string image = photo("slide.jpg").string();
    const struct {
        std::string command;
        std::string printed;  // a line of the output
        std::function<bool(const ProjectorState&)> done;
    } cases[] = {
        {"power off", "power: switched to standby", [](auto& s) { return !s.power; }},
        {"status", "power: cooling", nullptr},
        {"power on", "power: switched on", [](auto& s) { return s.power; }},
        {"input 3", "input: 3", [](auto& s) { return s.input == 3; }},
        {"mute picture on", "picture mute: on",
         [](auto& s) { return s.pictureMute && !s.soundMute; }},
        {"mute sound on", "sound mute: on", [](auto& s) { return s.soundMute; }},
        {"mute all off", "osd mute: off",
         [](auto& s) { return !s.pictureMute && !s.soundMute && !s.osdMute; }},
        {"mute osd on", "osd mute: on", [](auto& s) { return s.osdMute; }},
        {"status", "input: 3\npicture mute: off\nsound mute: off\nosd mute: on", nullptr},
        {"info", "name: PJSIM\nlamp usage: 3600000\ninputs: 1 COMPUTER1, 2 COMPUTER2", nullptr},
        {"info", "viewer: 1024x768", nullptr},
        {"send '" + image + "'", "sent and shown: " + image, nullptr},
    };
    // done is null for commands that only read; the others are checked against the simulator's
    // state after the command returns.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        const Outcome r = onSimulator(c.command);
        EXPECT_EQ(r.exit, kExitOk) << r.err;
        EXPECT_NE(r.out.find(c.printed), std::string::npos) << r.out;
        EXPECT_EQ(r.err, "");
        if (c.done) {
            EXPECT_TRUE(c.done(sim_.state()));
        }
    }
    // After the whole table, exactly one file has reached the viewer: the one sent by the send
    // case, which is shown and named after slide.jpg.
    const auto files = sim_.viewerFiles();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_TRUE(files[0].shown);
    EXPECT_NE(files[0].name.find("slide.jpg"), std::string::npos) << files[0].name;
}

// The objects are compared after parsing, so key order does not matter. A refused command has exit
// 111 and error code -111, so the exit status is the library code negated.
TEST_F(Pjctl, JsonIsOneObjectPerCommand) {
    const struct {
        const char* command;
        const char* expected;  // the whole object
    } cases[] = {
        {"status", R"({"command":"status","ok":true,"power":"on","input":1,)"
                   R"("mute":{"picture":false,"sound":false,"osd":false}})"},
        {"power on", R"({"command":"power","ok":true,"power":"on"})"},
        {"input 2", R"({"command":"input","ok":true,"input":2})"},
        {"mute all on",
         R"({"command":"mute","ok":true,"mute":{"picture":true,"sound":true,"osd":true}})"},
        {"input 9", R"({"command":"input","ok":false,"exit":111,)"
                    R"("error":{"code":-111,"message":"The projector refused the command."}})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        const Outcome r = onSimulator(std::string("--json ") + c.command);
        EXPECT_EQ(Json::parse(r.out), Json::parse(c.expected)) << r.out;
        // Together with the next check, this requires the output to be one line: its only newline
        // is the last character.
        EXPECT_EQ(r.out.back(), '\n');
        EXPECT_EQ(r.out.find('\n'), r.out.size() - 1);
    }
    // The option may follow the command. Of the six inputs, index 4 carries number 5, so the list
    // is numbered from 1.
    const Json info = Json::parse(onSimulator("info --json").out);
    EXPECT_EQ(info["name"], "PJSIM");
    EXPECT_EQ(info["lamp_usage"], 3600000);
    ASSERT_EQ(info["inputs"].size(), 6u);
    EXPECT_EQ(info["inputs"][4], Json::parse(R"({"number":5,"name":"HDMI"})"));
    EXPECT_EQ(info["viewer"], Json::parse(R"({"width":1024,"height":768})"));

    // With viewerSupported cleared, the viewer key is still present but null.
    ProjectorState noViewer = sim_.state();
    noViewer.viewerSupported = false;
    sim_.setState(noViewer);
    EXPECT_TRUE(Json::parse(onSimulator("--json info").out)["viewer"].is_null());
}

// Each failure writes "pjctl: <command>: <code> <text>" to standard error and nothing to standard
// output. For example, -8 gives exit 8. Without --host and with no stored settings, the exit
// status is kExitNoDevice.
TEST_F(Pjctl, FailuresExitWithTheLibraryCodeAndItsText) {
    const std::string absent = "--host 127.0.0.1:" + std::to_string(deadPort());
    const std::string image = photo("slide.jpg").string();
    const struct {
        std::string arguments;
        int exit;
        std::string message;  // on standard error
    } cases[] = {
        {absent + " status", 8, "pjctl: status: -8 Failure in the connection.\n"},
        {absent + " power on", 8, "pjctl: power: -8 Failure in the connection.\n"},
        {host() + " input 99", 111, "pjctl: input: -111 The projector refused the command.\n"},
        {host() + " send '" + (root_ / "none.jpg").string() + "'", 10,
         "pjctl: send: -10 The specified file does not exist.\n"},
        {"status", kExitNoDevice, "make a device setting the active one"},
        {"--device Nowhere status", kExitNoDevice, "no device settings are stored"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments);
        const Outcome r = pjctl(c.arguments);
        EXPECT_EQ(r.exit, c.exit) << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
    }

    // The same failure for a script, and in the user's language.
    Outcome r = pjctl("--json " + absent + " status");
    // The JSON form of the failure repeats the exit status and carries both the negative code and
    // the text.
    EXPECT_EQ(Json::parse(r.out),
              Json::parse(R"({"command":"status","ok":false,"exit":8,)"
                          R"("error":{"code":-8,"message":"Failure in the connection."}})"));
    ::setenv("LANTERRA_LANGID", "1041", 1);
    // With LANTERRA_LANGID set, the English text is absent while the prefix with the code is kept;
    // SetUp clears the variable again for the next test.
    r = pjctl(absent + " status");
    EXPECT_EQ(r.exit, 8);
    EXPECT_EQ(r.err.find("Failure in the connection."), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("pjctl: status: -8 "), std::string::npos) << r.err;
}

// After power off the simulator reports cooling until lampCooling is cleared, and only then
// standby. A send in standby ends with kExitStandby, and no file reaches the viewer.
TEST_F(Pjctl, AProjectorInStandbyIsNotSentTo) {
    ASSERT_EQ(onSimulator("power off").exit, kExitOk);
    const Outcome status = onSimulator("--json status");
    EXPECT_EQ(Json::parse(status.out)["power"], "cooling");
    ProjectorState standby = sim_.state();
    standby.lampCooling = false;
    sim_.setState(standby);
    EXPECT_EQ(Json::parse(onSimulator("--json status").out)["power"], "standby");

    const Outcome r = onSimulator("send '" + photo("slide.jpg").string() + "'");
    EXPECT_EQ(r.exit, kExitStandby);
    EXPECT_NE(r.err.find("standby"), std::string::npos) << r.err;
    EXPECT_TRUE(sim_.viewerFiles().empty());
}

TEST_F(Pjctl, TimeoutEndsACommandTheProjectorNeverAnswers) {
    // The simulator never answers the faulted command, so only --timeout can end pjctl.
    sim_.addFault(fault(pjsim::FaultRule::Action::Silence, 0x00C0));
    Outcome r = onSimulator("--timeout 0.2 status");
    EXPECT_EQ(r.exit, kExitTimeout);
    // 0.2 s is 200 ms, and the message prints 200/1000 with %g as "0.2".
    EXPECT_EQ(r.err, "pjctl: status: timed out after 0.2 s (--timeout)\n");
    EXPECT_EQ(r.out, "");
    r = onSimulator("--json --timeout 0.2 status");
    EXPECT_EQ(r.exit, kExitTimeout);
    const Json out = Json::parse(r.out);
    EXPECT_EQ(out["exit"], kExitTimeout);
    // A timeout has no library code, so the JSON error code is null.
    EXPECT_TRUE(out["error"]["code"].is_null());
    // A command done in time is not cut short.
    EXPECT_EQ(onSimulator("--timeout 60 power on").exit, kExitOk);
}

TEST_F(Pjctl, SerialLinksAndStoredSettings) {
    // The simulator listens on a pseudo-terminal that pjctl reaches as COM2 at 9600.
    ASSERT_FALSE(sim_.startPty(2).empty());
    Outcome r = pjctl("--serial COM2 --speed 9600 power off");
    EXPECT_EQ(r.exit, kExitOk) << r.err;
    EXPECT_FALSE(sim_.state().power);

    // Setting number 0 points at a port nobody listens on; setting number 1, "Hall", is the active
    // one.
    const DeviceSetting settings[] = {lanSetting("Elsewhere", deadPort()),
                                      lanSetting("Hall", port_, 1)};
    ASSERT_EQ(PJSetDeviceSettingAll(2, settings), NETSETRA_OK);
    r = pjctl("--device Hall power on");
    EXPECT_EQ(r.exit, kExitOk) << r.err;
    EXPECT_TRUE(sim_.state().power);
    // Choosing setting 0 by number reaches the silent port, which gives the connection failure's
    // exit 8.
    EXPECT_EQ(pjctl("--device 0 status").exit, 8);  // by number: the one nobody answers
    EXPECT_EQ(pjctl("status").exit, kExitOk);       // the active setting
    // Once the file-transfer setting number is 0, a plain status takes that setting instead of the
    // active one and fails with 8.
    ASSERT_EQ(PJSetGlimmoraFilerSettingNumber(0), NETSETRA_OK);
    EXPECT_EQ(pjctl("status").exit, 8);  // the setting chosen for file transfer first
    r = pjctl("--device Attic status");
    EXPECT_EQ(r.exit, kExitNoDevice);
    EXPECT_NE(r.err.find("no device setting is named \"Attic\""), std::string::npos) << r.err;
}

// rfind(..., 0) == 0 checks that the usage starts with "Usage: pjctl ". A bad line writes nothing
// to standard output, but with --json the object is still printed there. acceptedConnections() ==
// 0 shows that neither help nor a refused line connected.
TEST_F(Pjctl, UsageAndBadCommandLines) {
    for (const char* command : {"search", "status", "power", "input", "mute", "send", "info"}) {
        SCOPED_TRACE(command);
        const Outcome r = pjctl(std::string(command) + " --help");
        EXPECT_EQ(r.exit, kExitOk);
        EXPECT_EQ(r.out.rfind("Usage: pjctl ", 0), 0u) << r.out;
        EXPECT_NE(r.out.find(std::string(" ") + command), std::string::npos) << r.out;
    }
    const Outcome overview = pjctl("--help");
    EXPECT_NE(overview.out.find("Exit status:"), std::string::npos);
    for (const char* bad : {"", "power", "input 0", "mute lamp on", "--timeout x status"}) {
        SCOPED_TRACE(bad);
        const Outcome r = pjctl(bad);
        EXPECT_EQ(r.exit, kExitUsage);
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find("Try pjctl --help."), std::string::npos) << r.err;
    }
    const Outcome json = pjctl("--json input 0");
    EXPECT_EQ(json.exit, kExitUsage);
    EXPECT_EQ(Json::parse(json.out)["exit"], kExitUsage);
    EXPECT_NE(json.out.find("from 1 to 255"), std::string::npos) << json.out;
    EXPECT_EQ(sim_.acceptedConnections(), 0);
}

TEST_F(Pjctl, SearchListsWhatTheSearchLibraryFound) {
    ::setenv("LANTERRA_SEEKWIRE", fakeSeekwire().c_str(), 1);
    Outcome r = pjctl("search");
    EXPECT_EQ(r.exit, kExitOk) << r.err;
    // A projector without a name still starts its line with the two-space separator.
    EXPECT_EQ(r.out,
              "HALL  127.0.0.1:7142  on  selectable\n"
              "  127.0.0.3:7142  unknown  not selectable\n");
    r = pjctl("search --json");
    EXPECT_EQ(Json::parse(r.out)["projectors"],
              Json::parse(R"([{"name":"HALL","address":"127.0.0.1","port":7142,"power":"on",)"
                          R"("selectable":true},{"name":"","address":"127.0.0.3","port":7142,)"
                          R"("power":"unknown","selectable":false}])"));

    // FAKE_SEEKWIRE_MODE makes the test library fail at one step each time, and each failure must
    // exit kExitSearchFailed with that step's text.
    const struct {
        const char* mode;
        int exit;
        const char* message;
    } failures[] = {
        {"fail-create", kExitSearchFailed, "ConnectSelectCreate() Failed.!!"},
        {"fail-start", kExitSearchFailed, "ConnectSelectStart() is FALSE."},
        {"search-failed", kExitSearchFailed, "No search datagram could be sent"},
    };
    for (const auto& f : failures) {
        SCOPED_TRACE(f.mode);
        ::setenv("FAKE_SEEKWIRE_MODE", f.mode, 1);
        r = pjctl("search");
        EXPECT_EQ(r.exit, f.exit);
        EXPECT_NE(r.err.find(f.message), std::string::npos) << r.err;
    }
    ::setenv("FAKE_SEEKWIRE_MODE", "silent", 1);
    // The search budget is max(8000, 200 + 1000) = 8000 ms, so the 200 ms watch ends the silent
    // search first.
    r = pjctl("--timeout 0.2 search");
    EXPECT_EQ(r.exit, kExitTimeout);
}

// A library path with no file behind it, and a library that lacks ConnectSelectRestart, both give
// kExitLibraryMissing. With --json the object is still printed.
TEST_F(Pjctl, SearchWithoutItsLibraryOrAFunctionOfIt) {
    ::setenv("LANTERRA_SEEKWIRE", (root_ / "libseekwire.so").c_str(), 1);
    Outcome r = pjctl("search");
    EXPECT_EQ(r.exit, kExitLibraryMissing);
    EXPECT_NE(r.err.find("A required file cannot be found."), std::string::npos) << r.err;
    ::setenv("LANTERRA_SEEKWIRE", fakeSeekwire("fake-seekwire-old").c_str(), 1);
    r = pjctl("--json search");
    EXPECT_EQ(r.exit, kExitLibraryMissing);
    EXPECT_NE(r.err.find("has no function ConnectSelectRestart"), std::string::npos) << r.err;
    EXPECT_EQ(Json::parse(r.out)["exit"], kExitLibraryMissing);
}

}  // namespace
}  // namespace lanterra::pjctl::tool
