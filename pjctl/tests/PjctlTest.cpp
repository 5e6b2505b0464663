// pjctl as a user runs it: the program in the build folder against the
// simulator on loopback, in the test's sandbox.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <thread>

#include "imaging/Bitmap.h"
#include "imaging/JpegCodec.h"
#include "netsetra/include/netsetra.h"
#include "pjctl/ExitCodes.h"
#include "pjlink/include/lanterra_pjlink.h"
#include "pjlink/tests/FakeProjector.h"
#include "pjsim/PjlinkFace.h"
#include "pjsim/SearchResponder.h"
#include "platform/testing/LoopbackSocket.h"
#include "platform/testing/Poll.h"
#include "quorvex/tests/SimulatorFixture.h"
#include "seekwire/Datagram.h"
#include "seekwire/include/seekwire.h"

namespace lanterra::pjctl::tool {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;
using pjsim::ProjectorState;
using pjsim::Simulator;
using testing::SimulatorTest;

// exit stays -1 when popen fails or the program does not end with a normal exit. out is standard
// output and err is standard error.
struct Outcome {
    int exit = -1;
    std::string out, err;
};

// Answers every search query under many addresses at once (127.0.1.1 ...),
// as a forger on the subnet can: none of them answers the projector protocol.
// With step 0 every answer comes from the first address, under the names in
// turn.
class ForgedAnswers {
  public:
    ForgedAnswers(const std::string& listenAt, uint16_t udpPort, int count,
                  std::vector<std::string> names = {"FORGED"}, uint32_t firstAddress = 0x7F000101,
                  uint32_t step = 1, uint16_t controlPort = 9)
        : controlPort_(controlPort) {
        fd_ = bound(listenAt, udpPort);
        for (int i = 0; i < count; ++i) {
            // firstAddress is in host order; htonl converts it to network order for in_addr.
            in_addr a{htonl(firstAddress + step * uint32_t(i))};
            char text[INET_ADDRSTRLEN];
            ::inet_ntop(AF_INET, &a, text, sizeof text);
            // With step 0 every sender binds to the same address; port 0 gives each one a distinct
            // port, so the binds do not clash.
            senders_.push_back(bound(text, 0));
        }
        // names_ is filled before the thread starts, because run() reads senders_ and names_ from
        // that thread.
        names_ = std::move(names);
        thread_ = std::thread([this] { run(); });
    }
    // stop_ is set first and then joined. run() checks it at least every 50 ms, so the join
    // returns within about that time. The sockets are closed only after the join, so run() never
    // uses a closed descriptor.
    ~ForgedAnswers() {
        stop_ = true;
        thread_.join();
        ::close(fd_);
        for (int s : senders_) ::close(s);
    }

  private:
    // A failed bind is reported with the address as a test failure. EXPECT is used rather than
    // ASSERT because a function that returns a value cannot use ASSERT. The descriptor is returned
    // either way.
    static int bound(const std::string& address, uint16_t port) {
        const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        int one = 1;
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in at{};
        at.sin_family = AF_INET;
        at.sin_port = htons(port);
        ::inet_pton(AF_INET, address.c_str(), &at.sin_addr);
        EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&at), sizeof at), 0) << address;
        return fd;
    }
    // Polls with a 50 ms timeout instead of blocking in recvfrom, so the stop flag is seen soon
    // after the destructor sets it.
    void run() {
        while (!stop_) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0) continue;
            // A datagram longer than 64 bytes is truncated by recvfrom, and parseQuery sees only
            // its first 64 bytes.
            uint8_t bytes[64];
            sockaddr_in from{};
            socklen_t length = sizeof from;
            const ssize_t n = ::recvfrom(fd_, bytes, sizeof bytes, 0,
                                         reinterpret_cast<sockaddr*>(&from), &length);
            // An empty read or bytes that do not parse as a query are skipped silently, without an
            // answer.
            const auto query = n > 0 ? pjsearch::parseQuery(bytes, size_t(n)) : std::nullopt;
            if (!query) continue;
            pjsearch::Answer answer;
            // The answer echoes the query's sequence and search id, so the searcher takes it as a
            // reply to its own query.
            answer.sequence = query->sequence;
            answer.searchId = query->searchId;
            answer.controlPort = controlPort_;  // by default nothing answers there
            answer.power = SW_POWER_ON;
            for (size_t i = 0; i < senders_.size(); ++i) {
                answer.name = names_[i % names_.size()];
                const std::string reply = pjsearch::buildAnswer(answer);
                ::sendto(senders_[i], reply.data(), reply.size(), 0,
                         reinterpret_cast<sockaddr*>(&from), length);
            }
        }
    }

    // Port 9 by default. A test that passes a real control port makes the forged answer point at a
    // projector that does answer.
    uint16_t controlPort_;
    int fd_ = -1;
    std::vector<int> senders_;
    std::vector<std::string> names_;
    // Atomic because the destructor writes it on the test's thread while run() reads it on its
    // own.
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// Each test runs the built pjctl as a separate process against the simulator sim_, which listens
// on port_, with the fixture's sandbox as root_.
class Pjctl : public SimulatorTest {
  protected:
    // LANG is fixed so the messages are the English texts the tests look for. LANTERRA_LANGID is
    // cleared so that only the test which sets it changes the language.
    void SetUp() override {
        SimulatorTest::SetUp();
        ::setenv("LANG", "en_US.UTF-8", 1);
        ::unsetenv("LANTERRA_LANGID");
        // Every search stays on this machine; the PJLink search asks a port
        // this test holds and never answers, unless a test names another.
        setEnv("LANTERRA_SEEKWIRE_SUBNETS", "127.0.0.1/8");
        setEnv("LANTERRA_PJLINK_SUBNETS", "127.0.0.1/32");
        // Port 0 lets loopbackSocket pick a free port and write it back. The socket is held open
        // for the whole test and never read, so PJLink search queries sent there get no answer.
        uint16_t silentPort = 0;
        silentUdp_ = sandbox::loopbackSocket(SOCK_DGRAM | SOCK_CLOEXEC, silentPort);
        ASSERT_GE(silentUdp_, 0);
        setEnv("LANTERRA_PJLINK_SEARCH_PORT", std::to_string(silentPort));
    }
    // Clears the variables tests set with ::setenv, so none leaks into the next test. The held UDP
    // socket is closed before the base fixture tears down.
    void TearDown() override {
        for (const char* name : {"LANTERRA_SEEKWIRE", "FAKE_SEEKWIRE_MODE", "LANG"})
            ::unsetenv(name);
        if (silentUdp_ >= 0) ::close(silentUdp_);
        SimulatorTest::TearDown();
    }
    int silentUdp_ = -1;

    Outcome pjctl(const std::string& arguments) const { return run("pjctl", arguments); }
    // One of the programs of the build, as a user runs it.
    Outcome run(const std::string& program, const std::string& arguments) const {
        // The arguments are pasted into a shell line without quoting. Shell quoting and
        // redirection in them, such as the single quotes around paths or ">/dev/full", therefore
        // take effect. Standard error goes to a file in the sandbox.
        const fs::path err = root_ / "stderr";
        const std::string line = (fs::path(LANTERRA_BINARY_DIR) / "bin" / program).string() + " " +
                                 arguments + " 2>'" + err.string() + "'";
        Outcome r;
        FILE* pipe = ::popen(line.c_str(), "r");
        if (!pipe) return r;
        char buf[4096];
        // Standard output is read to end of file before pclose, so a child with a lot of output
        // never blocks on a full pipe.
        for (size_t n; (n = std::fread(buf, 1, sizeof buf, pipe)) > 0;) r.out.append(buf, n);
        const int status = ::pclose(pipe);
        // A child killed by a signal has no exit status, so exit stays -1.
        r.exit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        // Standard error is read only after pclose, when the child has finished writing the file.
        r.err = get(err);
        return r;
    }
    std::string host() const { return "--host 127.0.0.1:" + std::to_string(port_); }
    Outcome onSimulator(const std::string& command) const { return pjctl(host() + " " + command); }

    // A port on which nobody listens.
    static int deadPort() {
        // A simulator is started just to obtain a port and is then stopped, so a connection to
        // that port finds nobody listening.
        Simulator gone;
        const int port = gone.startTcp();
        gone.stop();
        return port;
    }

    // A 64x48 gradient JPEG written under root_. Calling it again with the same name overwrites
    // the file.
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

    // snprintf truncates a name longer than the field and always terminates it. Passing current =
    // 1 makes the setting the one a command without a target reaches, as
    // SerialLinksAndStoredSettings shows with "Hall".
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
    // A further simulator listening on address (127.0.0.x); its target.
    std::string hostOf(Simulator& sim, const std::string& address) {
        // Binds a further simulator on that loopback address. Tests strip the first 7 characters
        // ("--host ") of the result to get the address:port text pjctl prints as the target.
        const int port = sim.startTcp(address);
        EXPECT_GT(port, 0);
        return "--host " + address + ":" + std::to_string(port);
    }
    // One JSON object per line. Json::parse throws on a line that is not JSON, which fails the
    // test.
    static std::vector<Json> jsonLines(const std::string& out) {
        std::vector<Json> lines;
        std::istringstream in(out);
        for (std::string line; std::getline(in, line);) lines.push_back(Json::parse(line));
        return lines;
    }
    // The "fake-seekwire-old" variant is the one SearchWithoutItsLibraryOrAFunctionOfIt expects to
    // lack ConnectSelectRestart.
    static fs::path fakeSeekwire(const char* variant = "fake-seekwire") {
        return fs::path(LANTERRA_BINARY_DIR) / "tests" / variant / "libseekwire.so";
    }
};

// The cases run in order on one simulator, so the state carries over. The status after "power off"
// reads cooling, and the later status sees input 3 and osd mute on from the cases before it.
// printed is a substring that may span lines.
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
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        const Outcome r = onSimulator(c.command);
        EXPECT_EQ(r.exit, kExitOk) << r.err;
        EXPECT_NE(r.out.find(c.printed), std::string::npos) << r.out;
        EXPECT_EQ(r.err, "");
        // done is checked against the simulator's own state, so the output and the effect on the
        // projector are tested apart.
        if (c.done) {
            EXPECT_TRUE(c.done(sim_.state()));
        }
    }
    // Only the one send case stores a file, and it must be both stored and shown.
    const auto files = sim_.viewerFiles();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_TRUE(files[0].shown);
    EXPECT_NE(files[0].name.find("slide.jpg"), std::string::npos) << files[0].name;
}

// Each whole object is compared after parsing, so key order does not matter. The output must be
// exactly one line, since its first newline is also its last character.
TEST_F(Pjctl, JsonIsOneObjectPerCommand) {
    const struct {
        const char* command;
        const char* expected;  // the whole object
    } cases[] = {
        {"status", R"({"command":"status","ok":true,"protocol":"quorvex","power":"on","input":"1",)"
                   R"("mute":{"picture":false,"sound":false,"osd":false}})"},
        {"power on", R"({"command":"power","ok":true,"protocol":"quorvex","power":"on"})"},
        {"input 2", R"({"command":"input","ok":true,"protocol":"quorvex","input":"2",)"
                    R"("input_name":"COMPUTER2"})"},
        {"mute all on", R"({"command":"mute","ok":true,"protocol":"quorvex",)"
                        R"("mute":{"picture":true,"sound":true,"osd":true}})"},
        {"input 9", R"({"command":"input","ok":false,"exit":111,"error":{"code":-111,)"
                    R"("message":"The projector has no input 9; it has 1 COMPUTER1, 2 COMPUTER2, )"
                    R"(3 VIDEO, 4 S-VIDEO, 5 HDMI, 6 VIEWER."}})"},
    };
    // A failing command (input 9) still writes its object to standard output, with ok false, the
    // exit status 111 and the library's code -111.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        const Outcome r = onSimulator(std::string("--json ") + c.command);
        EXPECT_EQ(Json::parse(r.out), Json::parse(c.expected)) << r.out;
        EXPECT_EQ(r.out.back(), '\n');
        EXPECT_EQ(r.out.find('\n'), r.out.size() - 1);
    }
    // --json is accepted after the command as well as before it.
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

// The exit status is the library's code negated, -8 giving 8, -10 giving 10 and -111 giving 111.
// Standard error carries "pjctl: <command>: <code> <text>", and nothing goes to standard output.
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
        {host() + " input 99", 111, "pjctl: input: -111 The projector has no input 99; it has "},
        {host() + " send '" + (root_ / "none.jpg").string() + "'", 10,
         "pjctl: send: -10 The specified file does not exist.\n"},
        {"status", kExitNoDevice, "make a device setting the active one"},
        {"--device Nowhere status", kExitNoDevice, "no device settings are stored"},
    };
    // The last two cases have no stored settings at all, so a command without a target, or with a
    // --device name, ends with kExitNoDevice and says how to fix it.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments);
        const Outcome r = pjctl(c.arguments);
        EXPECT_EQ(r.exit, c.exit) << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
    }

    // The same failure for a script, and in the user's language.
    Outcome r = pjctl("--json " + absent + " status");
    // In JSON the same failure goes to standard output, with both the exit status and the
    // library's negative code.
    EXPECT_EQ(Json::parse(r.out),
              Json::parse(R"({"command":"status","ok":false,"exit":8,)"
                          R"("error":{"code":-8,"message":"Failure in the connection."}})"));
    ::setenv("LANTERRA_LANGID", "1041", 1);
    // With the language id set, the English text is gone but the "pjctl: status: -8 " prefix
    // stays, so scripts can still match on the code.
    r = pjctl(absent + " status");
    EXPECT_EQ(r.exit, 8);
    EXPECT_EQ(r.err.find("Failure in the connection."), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("pjctl: status: -8 "), std::string::npos) << r.err;
}

// After power off the simulator reports cooling until lampCooling is cleared by hand. Only then
// does status read standby.
TEST_F(Pjctl, AProjectorInStandbyIsNotSentTo) {
    ASSERT_EQ(onSimulator("power off").exit, kExitOk);
    const Outcome status = onSimulator("--json status");
    EXPECT_EQ(Json::parse(status.out)["power"], "cooling");
    ProjectorState standby = sim_.state();
    standby.lampCooling = false;
    sim_.setState(standby);
    EXPECT_EQ(Json::parse(onSimulator("--json status").out)["power"], "standby");

    // send is refused with kExitStandby before anything reaches the viewer, as the empty file list
    // shows.
    const Outcome r = onSimulator("send '" + photo("slide.jpg").string() + "'");
    EXPECT_EQ(r.exit, kExitStandby);
    EXPECT_NE(r.err.find("standby"), std::string::npos) << r.err;
    EXPECT_TRUE(sim_.viewerFiles().empty());
}

// A Silence fault on 0x00C0 leaves status waiting forever, so only --timeout ends it. The message
// names the option that did.
TEST_F(Pjctl, TimeoutEndsACommandTheProjectorNeverAnswers) {
    sim_.addFault(fault(pjsim::FaultRule::Action::Silence, 0x00C0));
    Outcome r = onSimulator("--timeout 0.2 status");
    EXPECT_EQ(r.exit, kExitTimeout);
    EXPECT_EQ(r.err, "pjctl: status: timed out after 0.2 s (--timeout)\n");
    EXPECT_EQ(r.out, "");
    // A timeout has no library code, so the JSON's error code is null while exit carries
    // kExitTimeout.
    r = onSimulator("--json --timeout 0.2 status");
    EXPECT_EQ(r.exit, kExitTimeout);
    const Json out = Json::parse(r.out);
    EXPECT_EQ(out["exit"], kExitTimeout);
    EXPECT_TRUE(out["error"]["code"].is_null());
    // A command done in time is not cut short.
    EXPECT_EQ(onSimulator("--timeout 60 power on").exit, kExitOk);
}

TEST_F(Pjctl, SerialLinksAndStoredSettings) {
    // --serial COM2 below reaches the pty this starts with 2. The test stops if no pty could be
    // made.
    ASSERT_FALSE(sim_.startPty(2).empty());
    Outcome r = pjctl("--serial COM2 --speed 9600 power off");
    EXPECT_EQ(r.exit, kExitOk) << r.err;
    EXPECT_FALSE(sim_.state().power);

    // Index 0 is "Elsewhere" on a dead port, and index 1 is "Hall", the active one. So --device 0
    // fails with 8, while a command without a target reaches Hall until setting 0 is chosen for
    // file transfer.
    const DeviceSetting settings[] = {lanSetting("Elsewhere", deadPort()),
                                      lanSetting("Hall", port_, 1)};
    ASSERT_EQ(PJSetDeviceSettingAll(2, settings), NETSETRA_OK);
    r = pjctl("--device Hall power on");
    EXPECT_EQ(r.exit, kExitOk) << r.err;
    EXPECT_TRUE(sim_.state().power);
    EXPECT_EQ(pjctl("--device 0 status").exit, 8);  // by number: the one nobody answers
    EXPECT_EQ(pjctl("status").exit, kExitOk);       // the active setting
    ASSERT_EQ(PJSetGlimmoraFilerSettingNumber(0), NETSETRA_OK);
    EXPECT_EQ(pjctl("status").exit, 8);  // the setting chosen for file transfer first
    r = pjctl("--device Attic status");
    EXPECT_EQ(r.exit, kExitNoDevice);
    EXPECT_NE(r.err.find("no device setting is named \"Attic\""), std::string::npos) << r.err;
}

// Every subcommand's --help exits with kExitOk and starts with "Usage: pjctl ", followed by that
// command's name.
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
    // Each bad line exits with kExitUsage, writes nothing to standard output and points to --help.
    // The empty string means no arguments at all.
    for (const char* bad : {"", "power", "input 0", "mute lamp on", "--timeout x status"}) {
        SCOPED_TRACE(bad);
        const Outcome r = pjctl(bad);
        EXPECT_EQ(r.exit, kExitUsage);
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find("Try pjctl --help."), std::string::npos) << r.err;
    }
    // In JSON mode a usage error still writes an object to standard output, here naming the
    // allowed range.
    const Outcome json = pjctl("--json input 0");
    EXPECT_EQ(json.exit, kExitUsage);
    EXPECT_EQ(Json::parse(json.out)["exit"], kExitUsage);
    EXPECT_NE(json.out.find("from 1 to 255"), std::string::npos) << json.out;
    // No bad command line, and no --help, may open a connection to the projector.
    EXPECT_EQ(sim_.acceptedConnections(), 0);
}

TEST_F(Pjctl, SearchListsWhatTheSearchLibraryFound) {
    ::setenv("LANTERRA_SEEKWIRE", fakeSeekwire().c_str(), 1);
    // In its default mode the fake reports HALL, and an entry with an empty name, power -1 and
    // selectable 0. pjctl prints these as "-", unknown and "not selectable".
    Outcome r = pjctl("search");
    EXPECT_EQ(r.exit, kExitOk) << r.err;
    EXPECT_EQ(r.out,
              "HALL  127.0.0.1:7142  on       selectable\n"
              "-     127.0.0.3:7142  unknown  not selectable\n");
    r = pjctl("search --json");
    EXPECT_EQ(
        Json::parse(r.out)["projectors"],
        Json::parse(R"([{"name":"HALL","address":"127.0.0.1","port":7142,"power":"on",)"
                    R"("selectable":true,"answered":true,"conflict":false,"protocol":"quorvex"},)"
                    R"({"name":"","address":"127.0.0.3","port":7142,"power":"unknown",)"
                    R"("selectable":false,"answered":true,"conflict":false,)"
                    R"("protocol":"quorvex"}])"));
    // Two entries are far below the library's limit, so cut_at_limit is false.
    EXPECT_EQ(Json::parse(r.out)["cut_at_limit"], false);

    const struct {
        const char* mode;
        int exit;
        const char* message;
    } failures[] = {
        {"fail-create", kExitSearchFailed, "ConnectSelectCreate() Failed.!!"},
        {"fail-start", kExitSearchFailed, "ConnectSelectStart() is FALSE."},
        {"search-failed", kExitSearchFailed, "No search datagram could be sent"},
    };
    // Each mode changes how the fake's create, start or callback behaves. Every one ends with
    // kExitSearchFailed and a message on standard error. TearDown clears the mode.
    for (const auto& f : failures) {
        SCOPED_TRACE(f.mode);
        ::setenv("FAKE_SEEKWIRE_MODE", f.mode, 1);
        r = pjctl("search");
        EXPECT_EQ(r.exit, f.exit);
        EXPECT_NE(r.err.find(f.message), std::string::npos) << r.err;
    }
    ::setenv("FAKE_SEEKWIRE_MODE", "silent", 1);
    // In "silent" mode the fake never calls back, so only --timeout can end the search.
    r = pjctl("--timeout 0.2 search");
    EXPECT_EQ(r.exit, kExitTimeout);
}

// The path points at a file that does not exist in the sandbox, so loading fails with
// kExitLibraryMissing.
TEST_F(Pjctl, SearchWithoutItsLibraryOrAFunctionOfIt) {
    ::setenv("LANTERRA_SEEKWIRE", (root_ / "libseekwire.so").c_str(), 1);
    Outcome r = pjctl("search");
    EXPECT_EQ(r.exit, kExitLibraryMissing);
    EXPECT_NE(r.err.find("A required file cannot be found."), std::string::npos) << r.err;
    ::setenv("LANTERRA_SEEKWIRE", fakeSeekwire("fake-seekwire-old").c_str(), 1);
    // A library that loads but lacks one bound function is also kExitLibraryMissing. The function
    // is named on standard error, and the exit status also appears in the JSON on standard output.
    r = pjctl("--json search");
    EXPECT_EQ(r.exit, kExitLibraryMissing);
    EXPECT_NE(r.err.find("has no function ConnectSelectRestart"), std::string::npos) << r.err;
    EXPECT_EQ(Json::parse(r.out)["exit"], kExitLibraryMissing);
}

// Four targets, the third on a dead port and the fourth in standby. The JSON lines follow target
// order, and the exit status is that of the first failure in that order, 8.
TEST_F(Pjctl, SeveralProjectorsAtOnceOneLineEachInTargetOrder) {
    Simulator& second = addSimulator();
    Simulator& third = addSimulator();
    const std::string b = hostOf(second, "127.0.0.2"), c = hostOf(third, "127.0.0.3");
    const std::string dead = "--host 127.0.0.4:" + std::to_string(deadPort());
    ProjectorState standby = third.state();
    standby.power = false;
    third.setState(standby);

    Outcome r = pjctl(host() + " " + b + " " + dead + " " + c + " --json status");
    EXPECT_EQ(r.exit, 8) << r.err;  // the first failure in target order
    auto lines = jsonLines(r.out);
    ASSERT_EQ(lines.size(), 4u) << r.out;
    // substr(7) strips "--host " (7 characters), leaving the address:port each line reports as its
    // target.
    const std::string targets[] = {"127.0.0.1:" + std::to_string(port_), b.substr(7),
                                   dead.substr(7), c.substr(7)};
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(lines[i]["target"], targets[i]);
    EXPECT_EQ(lines[0]["power"], "on");
    EXPECT_EQ(lines[2]["ok"], false);
    EXPECT_EQ(lines[2]["error"]["code"], -8);
    EXPECT_EQ(lines[3]["power"], "standby");

    // Text: a heading and aligned columns, the target first.
    r = pjctl(host() + " " + b + " " + dead + " status");
    // Three targets give one heading row and three result rows. rows[3] is the dead third target.
    // The "ok" of rows[1] must start at the column of "result" in the heading.
    std::istringstream text(r.out);
    std::vector<std::string> rows;
    for (std::string row; std::getline(text, row);) rows.push_back(row);
    ASSERT_EQ(rows.size(), 4u) << r.out;
    EXPECT_EQ(rows[0].rfind("target", 0), 0u);
    EXPECT_EQ(rows[1].find("ok"), rows[0].find("result"));
    EXPECT_NE(rows[3].find("failed  -8 Failure in the connection."), std::string::npos) << r.out;

    // A command reaches every one of them, and all done means exit 0.
    r = pjctl(host() + " " + b + " " + c + " input 2");
    EXPECT_EQ(r.exit, kExitOk) << r.out << r.err;
    EXPECT_EQ(sim_.state().input, 2);
    EXPECT_EQ(second.state().input, 2);
}

TEST_F(Pjctl, OneTimeoutForAllAndTheOthersStillDone) {
    // The silent simulator is the first target. A Silence fault with -1 keeps it from ever
    // answering, which is why its line is the one that times out.
    Simulator& silent = addSimulator();
    const std::string quiet = hostOf(silent, "127.0.0.2");
    silent.addFault(fault(pjsim::FaultRule::Action::Silence, -1));
    // One --timeout of 2 s covers the whole run. When it ends, the silent target reports the
    // timeout while the other has already powered off, and the run exits with kExitTimeout.
    const Outcome r = pjctl(quiet + " " + host() + " --timeout 2 --json power off");
    EXPECT_EQ(r.exit, kExitTimeout);
    const auto lines = jsonLines(r.out);
    ASSERT_EQ(lines.size(), 2u) << r.out;
    EXPECT_EQ(lines[0]["error"]["message"], "timed out after 2 s (--timeout)");
    EXPECT_EQ(lines[1]["ok"], true);
    EXPECT_FALSE(sim_.state().power);
}

TEST_F(Pjctl, AllStoredSettingsAndNamesInAnyCase) {
    Simulator& second = addSimulator();
    const int secondPort = second.startTcp("127.0.0.1");
    // The second setting is named "3". The later --device tests use that name to tell a list
    // number from a name.
    DeviceSetting settings[] = {lanSetting("Hall", port_), lanSetting("3", secondPort)};
    ASSERT_EQ(PJSetDeviceSettingAll(2, settings), NETSETRA_OK);
    // --all runs on every stored setting, and each line's target is the setting's name, in stored
    // order.
    Outcome r = pjctl("--all --json mute picture on");
    EXPECT_EQ(r.exit, kExitOk) << r.out << r.err;
    const auto lines = jsonLines(r.out);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0]["target"], "Hall");
    EXPECT_EQ(lines[1]["target"], "3");
    EXPECT_TRUE(sim_.state().pictureMute);
    EXPECT_TRUE(second.state().pictureMute);

    // Without a target, watch looks at the active setting as any command does.
    ASSERT_EQ(PJSetGlimmoraFilerSettingNumber(0), NETSETRA_OK);
    // The watch runs in JSON mode for --timeout 1 s and exits with kExitOk. Its first line shows
    // the picture mute left on by the --all run above.
    r = pjctl("--json --timeout 1 watch --interval 0.2");
    EXPECT_EQ(r.exit, kExitOk) << r.err;
    ASSERT_FALSE(jsonLines(r.out).empty()) << r.out;
    EXPECT_EQ(jsonLines(r.out)[0]["target"], "active setting");
    EXPECT_EQ(jsonLines(r.out)[0]["mute"]["picture"], true);

    // Setting names match in any case, so "hALL" finds "Hall".
    EXPECT_EQ(pjctl("--device hALL power off").exit, kExitOk);
    EXPECT_FALSE(sim_.state().power);
    // "3" is a number of the list no setting has; name:3 is the setting.
    EXPECT_EQ(pjctl("--device name:3 power off").exit, kExitOk);
    EXPECT_FALSE(second.state().power);
    // A bare number is a position in the list: 1 is the second setting, the one named "3".
    EXPECT_EQ(pjctl("--device 1 power on").exit, kExitOk);
    EXPECT_TRUE(second.state().power);
}

TEST_F(Pjctl, PowerWaitsForWarmUpAndCoolDown) {
    // Warm-up and cool-down each last 400 ms, long enough for --wait to have to wait but short for
    // the test.
    ProjectorState s = sim_.state();
    s.power = false;
    s.warmUpMs = 400;
    s.coolDownMs = 400;
    sim_.setState(s);
    Outcome r = onSimulator("power on --wait");
    // With --wait the text says the warm-up is done, and the simulator is no longer warming.
    EXPECT_EQ(r.exit, kExitOk) << r.err;
    EXPECT_EQ(r.out, "power: on, warm-up done\n");
    EXPECT_FALSE(sim_.state().lampWarming);

    r = onSimulator("--json power off --wait");
    EXPECT_EQ(r.exit, kExitOk) << r.err;
    EXPECT_EQ(Json::parse(r.out)["power"], "standby");
    EXPECT_FALSE(sim_.state().lampCooling);

    // A lamp slower than --timeout: the wait ends with it.
    s = sim_.state();
    s.warmUpMs = 60000;
    sim_.setState(s);
    // A warm-up of 60 s cannot finish within 0.5 s, so the wait ends with kExitTimeout.
    r = onSimulator("--timeout 0.5 power on --wait");
    EXPECT_EQ(r.exit, kExitTimeout);
    // Without --wait, power on returns while the lamp warms.
    sim_.setState([&] {
        ProjectorState off = sim_.state();
        off.power = false;
        return off;
    }());
    // Without --wait, power on succeeds while the simulator is still warming the lamp.
    EXPECT_EQ(onSimulator("--timeout 5 power on").exit, kExitOk);
    EXPECT_TRUE(sim_.state().lampWarming);
}

TEST_F(Pjctl, HealthNamesEachItemAndExitsOnAFault) {
    Outcome r = onSimulator("--json health");
    EXPECT_EQ(r.exit, kExitOk) << r.err;
    Json h = Json::parse(r.out);
    EXPECT_EQ(h["status"], "fine");
    EXPECT_EQ(h["name"], "PJSIM");
    // lamp_hours 1000.0 is the 3600000 lamp usage info reports, divided by 3600.
    EXPECT_EQ(h["lamp_hours"], 1000.0);
    EXPECT_EQ(h["lamp_remaining_hours"], 1000.0);
    EXPECT_EQ(h["filter_hours"], 0.5);
    for (const auto& item : h["items"]) EXPECT_EQ(item["state"], "fine") << item;

    ProjectorState s = sim_.state();
    s.errorStatus[2] = 0x02;  // the filter: a warning
    sim_.setState(s);
    // A warning alone still exits with kExitOk. The errors command prints the same overall status
    // and the item with its reason.
    r = onSimulator("errors");
    EXPECT_EQ(r.exit, kExitOk);
    EXPECT_NE(r.out.find("status: warning"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("filter: warning (the filter needs cleaning)"), std::string::npos);

    s.errorStatus[0] = 0x08;  // a fan: a fault
    sim_.setState(s);
    // A fault exits with kExitFault, yet ok stays true: the command worked, and the exit status
    // reports what the projector said.
    r = onSimulator("--json health");
    EXPECT_EQ(r.exit, kExitFault);
    h = Json::parse(r.out);
    EXPECT_EQ(h["ok"], true);
    EXPECT_EQ(h["exit"], kExitFault);
    EXPECT_EQ(h["status"], "fault");
}

TEST_F(Pjctl, InfoWithoutAViewerAndNamesAsSearchShowsThem) {
    // A projector that refuses the viewer query instead of saying it has none.
    sim_.addFault(fault(pjsim::FaultRule::Action::ErrorReply, 0x01A1));
    Outcome r = onSimulator("--json info");
    EXPECT_EQ(r.exit, kExitOk) << r.err;
    Json info = Json::parse(r.out);
    EXPECT_TRUE(info["viewer"].is_null());
    EXPECT_EQ(info["name"], "PJSIM");

    ProjectorState s = sim_.state();
    // The bytes are decoded as in NameTextTest: name holds the UTF-8 text and name_bytes the hex
    // of the bytes received.
    s.name = "Salle-\xE9";  // code page 1252
    sim_.setState(s);
    info = Json::parse(onSimulator("--json info").out);
    EXPECT_EQ(info["name"], "Salle-\xC3\xA9");
    EXPECT_EQ(info["name_bytes"], "53616c6c652de9");
    EXPECT_NE(onSimulator("info").out.find("name: Salle-\xC3\xA9\n"), std::string::npos);
}

TEST_F(Pjctl, WatchPrintsChangesAndEndsCleanly) {
    Simulator& second = addSimulator();
    const std::string b = hostOf(second, "127.0.0.2");
    // Each change waits until the watch has seen the state before it; the
    // watch lasts long enough for a busy machine (a sanitizer build beside it).
    std::thread changes([&] {
        // Waits up to 20 s until the simulator has taken at least that many 0x00C0 commands. On a
        // timeout the thread returns early, and the line counts below then fail.
        const auto asked = [](Simulator& s, int times) {
            return sandbox::pollUntil(std::chrono::seconds(20),
                                      [&] { return s.countCommands(0x00C0) >= times; });
        };
        // A few polls each: the first may be the link's own check, before
        // the watch has printed anything.
        if (!asked(sim_, 4)) return;
        // Changes the first simulator's input and sets a fan bit. The watch must print exactly one
        // further line for that target.
        ProjectorState s = sim_.state();
        s.input = 3;
        s.errorStatus[0] = 0x08;
        sim_.setState(s);
        // Stopping the second simulator after its fourth 0x00C0 turns its next poll into the
        // "silent" event.
        if (asked(second, 4)) second.stop();
    });
    // The thread is joined before any checks, so it has finished touching the simulators before
    // the test ends.
    const Outcome r = pjctl(host() + " " + b + " --json --timeout 8 watch --interval 0.1");
    changes.join();
    EXPECT_EQ(r.exit, kExitOk) << r.err;
    std::vector<Json> first, other;
    // A line whose target is the second simulator's address:port goes to other, and every other
    // line goes to first.
    for (const auto& line : jsonLines(r.out))
        (line["target"] == b.substr(7) ? other : first).push_back(line);
    // A watch prints only changes, so exactly two lines per target: the first state, then the
    // change or the silence.
    ASSERT_EQ(first.size(), 2u) << r.out;
    EXPECT_EQ(first[0]["event"], "state");
    EXPECT_EQ(first[0]["input"], "1");
    EXPECT_EQ(first[1]["input"], "3");
    EXPECT_EQ(first[1]["errors"][0]["item"], "fan");
    ASSERT_EQ(other.size(), 2u) << r.out;
    EXPECT_EQ(other[0]["event"], "state");
    EXPECT_EQ(other[1]["event"], "silent");
}

TEST_F(Pjctl, WatchEndsOnSigtermWithEveryConnectionClosed) {
    const std::string line = (fs::path(LANTERRA_BINARY_DIR) / "bin" / "pjctl").string();
    const std::string target = "127.0.0.1:" + std::to_string(port_);
    // The child runs pjctl directly rather than through a shell, so the pid is pjctl's own and the
    // signal reaches it. Its standard output goes to /dev/null.
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        ::execl(line.c_str(), "pjctl", "--host", target.c_str(), "watch", "--interval", "0.1",
                static_cast<char*>(nullptr));
        // std::_Exit ends the forked copy of the test process without running its destructors or
        // exit handlers, if execl fails.
        std::_Exit(127);
    }
    // Two 0x00C0 commands show the watch is polling. One open connection is expected at that
    // point.
    ASSERT_TRUE(sandbox::pollUntil(std::chrono::seconds(10),
                                   [&] { return sim_.countCommands(0x00C0) >= 2; }));
    EXPECT_EQ(sim_.openConnections(), 1);
    ::kill(pid, SIGTERM);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // SIGTERM ends the watch with a normal exit and kExitOk, not death by the signal.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), kExitOk);
    // The simulator may see the close shortly after the exit, so its connection count is polled
    // down to zero.
    EXPECT_TRUE(
        sandbox::pollUntil(std::chrono::seconds(5), [&] { return sim_.openConnections() == 0; }));
}

// A watch ends soon after its time or Ctrl-C even while a projector keeps it
// waiting for an answer, and each line carries the date, time and zone.
TEST_F(Pjctl, WatchEndsAtOnceOnItsTimeOrCtrlC) {
    using Clock = std::chrono::steady_clock;
    // Silence on every command keeps each poll waiting for an answer, so ending on time cannot
    // rely on the answer coming back.
    sim_.addFault(fault(pjsim::FaultRule::Action::Silence, -1));
    // A loaded machine (a sanitizer build beside it) gets some room; before,
    // the end came 2 s and more late.
    const auto margin = std::chrono::milliseconds(700);
    auto start = Clock::now();
    Outcome r = onSimulator("--timeout 1 watch");
    EXPECT_EQ(r.exit, kExitOk) << r.err;
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(1) + margin);

    const std::string program = (fs::path(LANTERRA_BINARY_DIR) / "bin" / "pjctl").string();
    const std::string target = "127.0.0.1:" + std::to_string(port_);
    // The count from before the fork, so the wait below is for a command sent by this child and
    // not by the run above.
    const int askedBefore = sim_.countCommands(0x00C0);
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        ::execl(program.c_str(), "pjctl", "--host", target.c_str(), "watch",
                static_cast<char*>(nullptr));
        std::_Exit(127);
    }
    ASSERT_TRUE(sandbox::pollUntil(std::chrono::seconds(10),
                                   [&] { return sim_.countCommands(0x00C0) > askedBefore; }));
    // Timed from SIGINT. The watch must exit within the margin, with kExitOk rather than an
    // interrupted status.
    start = Clock::now();
    ::kill(pid, SIGINT);
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_LT(Clock::now() - start, margin);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), kExitOk);

    sim_.clearFaults();
    r = onSimulator("--timeout 0.5 watch");
    // regex_match needs the whole output to match, and ".*" does not cross a newline. So the
    // output must be exactly one line: a timestamp with a zone offset, two spaces, the target,
    // then "power".
    const std::regex line(
        R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d[+-]\d\d:\d\d  127\.0\.0\.1:\d+  power .*\n)");
    EXPECT_TRUE(std::regex_match(r.out, line)) << r.out;
    r = onSimulator("--json --timeout 0.5 watch");
    // The JSON watch also prints one line, with its time in the same format.
    ASSERT_EQ(jsonLines(r.out).size(), 1u) << r.out;
    EXPECT_TRUE(std::regex_match(jsonLines(r.out)[0]["time"].get<std::string>(),
                                 std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d[+-]\d\d:\d\d)")));
}

TEST_F(Pjctl, MessagesSayWhatHappened) {
    Outcome r = onSimulator("input 9");
    EXPECT_EQ(r.exit, 111);
    EXPECT_NE(r.err.find("The projector has no input 9"), std::string::npos) << r.err;

    // A Drop fault with --retries 0 gives one attempt, so the closed connection is reported
    // instead of being retried.
    sim_.addFault(fault(pjsim::FaultRule::Action::Drop, 0x00C0));
    r = onSimulator("--retries 0 status");
    EXPECT_NE(r.err.find("The projector closed the connection."), std::string::npos) << r.err;
    sim_.clearFaults();

    // The .invalid name cannot resolve, and it ends with exit 7 and the host named in the message.
    r = pjctl("--host no-such-host.invalid status");
    EXPECT_EQ(r.exit, 7);
    EXPECT_NE(r.err.find("\"no-such-host.invalid\" cannot be found"), std::string::npos) << r.err;

    r = onSimulator("send '" + root_.string() + "'");
    EXPECT_EQ(r.exit, 11);
    EXPECT_NE(r.err.find("is a folder, not an image file"), std::string::npos) << r.err;

    // A photo cut short is damaged, whatever size it claims.
    const fs::path cut = photo("cut.jpg");
    // Halving the file leaves an incomplete JPEG. It must be reported as damaged and not as too
    // large.
    fs::resize_file(cut, fs::file_size(cut) / 2);
    r = onSimulator("send '" + cut.string() + "'");
    EXPECT_NE(r.exit, kExitOk);
    EXPECT_NE(r.err.find("damaged"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("too large"), std::string::npos) << r.err;

    // The library's -2 exits with its own status: 2 is a bad command line.
    r = pjctl("--serial COM9 status");
    EXPECT_EQ(r.exit, kExitNoConnection);
    EXPECT_NE(kExitNoConnection, kExitUsage);
    EXPECT_NE(r.err.find(": -2 "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("There is no serial port COM9"), std::string::npos) << r.err;

    // A projector in standby refuses what it cannot do then.
    ProjectorState s = sim_.state();
    // With refuseInStandby the simulator rejects the mute while off. That ends with exit 133 and
    // leaves the mute unchanged.
    s.refuseInStandby = true;
    s.power = false;
    sim_.setState(s);
    r = onSimulator("mute picture on");
    EXPECT_EQ(r.exit, 133);
    EXPECT_FALSE(sim_.state().pictureMute);
}

TEST_F(Pjctl, ConventionsOfTheCommandLine) {
    Outcome r = pjctl("--version");
    EXPECT_EQ(r.exit, kExitOk);
    EXPECT_EQ(r.out.rfind("pjctl ", 0), 0u);

    // A bad value for a known command still names that command in the JSON.
    r = pjctl("--json power sideways");
    EXPECT_EQ(r.exit, kExitUsage);
    EXPECT_EQ(Json::parse(r.out)["command"], "power");

    // A device path for a serial port, and options with their values joined.
    const std::string pty = sim_.startPty();
    ASSERT_FALSE(pty.empty());
    // The joined "--serial=<path>" form with a device path reaches the pty just as "--serial COM2"
    // did.
    r = pjctl("--serial=" + pty + " --json status");
    EXPECT_EQ(r.exit, kExitOk) << r.err;
    EXPECT_EQ(Json::parse(r.out)["power"], "on");

    // Every exit status pjctl can give is in its help.
    const std::string help = pjctl("--help").out;
    // Each code must appear in the help with two spaces on either side, as in a table column.
    for (int code : {kExitUsage, kExitTimeout, kExitLibraryMissing, kExitNoDevice, kExitStandby,
                     kExitSearchFailed, kExitFault, kExitOutput, kExitAbnormal, kExitNoConnection,
                     kExitPjLinkUndefined, kExitPjLinkParameter, kExitPjLinkUnavailable,
                     kExitPjLinkFailure, kExitPjLinkPassword, kExitPjLinkProtocol,
                     kExitPjLinkClassLacks, kExitPjLinkLibrary, kExitInterrupted})
        EXPECT_NE(help.find("  " + std::to_string(code) + "  "), std::string::npos) << code;

    // A result that cannot be written is a failure.
    r = pjctl(host() + " status >/dev/full");
    EXPECT_EQ(r.exit, kExitOutput);
    EXPECT_NE(r.err.find("cannot write"), std::string::npos) << r.err;
}

// The search library itself against simulators and forgers on 127.0.0.x:
// each answers on its own address, reached through a /32 subnet.
class PjctlSearch : public Pjctl {
  protected:
    // The responder for sim_ binds UDP port 0, and the port it gets becomes the one search queries
    // go to. Every later responder and forger binds that same port on its own address.
    void SetUp() override {
        Pjctl::SetUp();
        ::setenv("LANTERRA_SEEKWIRE_SUBNETS", "127.0.0.1/8", 1);
        // A free UDP port for the queries, taken from a responder.
        udpPort_ = responder(sim_, "127.0.0.1", port_, 0);
        ::setenv("LANTERRA_SEEKWIRE_UDP_PORT", std::to_string(udpPort_).c_str(), 1);
        ::setenv("LANTERRA_SEEKWIRE_TCP_PORT", std::to_string(port_).c_str(), 1);
    }
    // Responders are destroyed first, before the base fixture's TearDown runs, and the port
    // variables are cleared.
    void TearDown() override {
        responders_.clear();
        for (const char* name : {"LANTERRA_SEEKWIRE_UDP_PORT", "LANTERRA_SEEKWIRE_TCP_PORT"})
            ::unsetenv(name);
        Pjctl::TearDown();
    }
    // Each responder is kept in responders_ so it keeps answering until TearDown. Its bound UDP
    // port is returned.
    int responder(Simulator& sim, const std::string& address, int tcpPort, uint16_t udpPort) {
        responders_.push_back(std::make_unique<pjsim::SearchResponder>(sim));
        const int bound = responders_.back()->start(address, udpPort, uint16_t(tcpPort));
        EXPECT_GT(bound, 0);
        return bound;
    }
    // A simulator named name answering on address.
    void projectorAt(const std::string& address, const std::string& name) {
        // The extra simulator's TCP and its responder share one address, so the answer's address
        // leads back to the projector that gave it.
        Simulator& sim = addSimulator();
        const int tcp = sim.startTcp(address);
        ProjectorState s = sim.state();
        s.name = name;
        sim.setState(s);
        responder(sim, address, tcp, uint16_t(udpPort_));
    }

    int udpPort_ = 0;
    std::vector<std::unique_ptr<pjsim::SearchResponder>> responders_;
};

TEST_F(PjctlSearch, ProjectorsAreToldApartAndNamedAsInfoNamesThem) {
    ProjectorState s = sim_.state();
    s.name = "Salle-\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC";
    sim_.setState(s);
    projectorAt("127.0.0.2", "HALL");
    // Each simulator is reached through its own /32 subnet.
    const Outcome r = pjctl("search --json --subnet 127.0.0.1/32 --subnet 127.0.0.2/32 --wait 0.5");
    EXPECT_EQ(r.exit, kExitOk) << r.err;
    const Json list = Json::parse(r.out)["projectors"];
    ASSERT_EQ(list.size(), 2u) << r.out;
    std::map<std::string, std::string> names;
    // Keyed by address, because the list order is not what is checked here.
    for (const auto& p : list) names[p["address"]] = p["name"];
    EXPECT_EQ(names["127.0.0.1"], s.name);
    EXPECT_EQ(names["127.0.0.2"], "HALL");
    // The UTF-8 name is the same in the search and in info.
    EXPECT_EQ(Json::parse(onSimulator("--json info").out)["name"], s.name);
    EXPECT_FALSE(Json::parse(r.out)["cut_at_limit"]);
}

TEST_F(PjctlSearch, ForgedAnswersFillNoSlotOfARealProjectorAndTheCapIsSaid) {
    ForgedAnswers forger("127.0.0.3", uint16_t(udpPort_), 113);
    projectorAt("127.0.0.2", "REAL");
    const Outcome r = pjctl(
        "search --json --subnet 127.0.0.3/32 --subnet 127.0.0.2/32 --subnet 127.0.0.1/32 "
        "--wait 0.5");
    EXPECT_EQ(r.exit, kExitOk) << r.err;
    const Json out = Json::parse(r.out);
    const Json& list = out["projectors"];
    // 113 forged plus 2 real answers exceed SW_MAX_PROJECTORS, so the list is full and
    // cut_at_limit is true.
    ASSERT_EQ(list.size(), size_t(SW_MAX_PROJECTORS));  // every entry kept, none cut off
    EXPECT_TRUE(out["cut_at_limit"]);
    // The projectors that answered the protocol first, then the rest.
    std::set<std::string> confirmed;
    // The two projectors confirmed over the control protocol fill the first slots, before any
    // forged entry.
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_TRUE(list[i]["selectable"]) << list[i];
        confirmed.insert(list[i]["address"].get<std::string>());
    }
    EXPECT_EQ(confirmed, (std::set<std::string>{"127.0.0.1", "127.0.0.2"}));
    for (size_t i = 2; i < list.size(); ++i) EXPECT_FALSE(list[i]["selectable"]) << list[i];
}

TEST_F(PjctlSearch, AnAddressAnsweringUnderTwoNamesIsFlagged) {
    ForgedAnswers twoNames("127.0.0.4", uint16_t(udpPort_), 2, {"ONE", "TWO"}, 0x7F000004, 0);
    const Outcome r = pjctl("search --json --subnet 127.0.0.4/32 --wait 0.5");
    EXPECT_EQ(r.exit, kExitOk) << r.err;
    const Json list = Json::parse(r.out)["projectors"];
    // Both answers collapse into one entry for the address, flagged as a conflict; the text output
    // says so too.
    ASSERT_EQ(list.size(), 1u) << r.out;
    EXPECT_TRUE(list[0]["conflict"]);
    EXPECT_NE(pjctl("search --subnet 127.0.0.4/32 --wait 0.5").out.find("answered under two names"),
              std::string::npos);
}

TEST_F(PjctlSearch, ATimeoutShorterThanTheListeningWindowReturnsWhatWasFound) {
    // --timeout 0.8 ends the search's listening window early. What was found by then is still
    // listed, with exit kExitOk.
    const Outcome r = pjctl("--timeout 0.8 --json search --subnet 127.0.0.1/32");
    EXPECT_EQ(r.exit, kExitOk) << r.err;
    const Json list = Json::parse(r.out)["projectors"];
    ASSERT_EQ(list.size(), 1u) << r.out;
    EXPECT_EQ(list[0]["name"], "PJSIM");
}

TEST_F(PjctlSearch, TheActiveSettingIsListedWhenSilentAndAFoundOneCanBeSaved) {
    DeviceSetting active = lanSetting("Attic", port_, 1);
    std::snprintf(active.LanAddress, sizeof active.LanAddress, "127.0.0.9");
    ASSERT_EQ(PJSetDeviceSettingAll(1, &active), NETSETRA_OK);
    Outcome r = pjctl("search --json --subnet 127.0.0.1/32 --wait 0.3 --save Hall");
    EXPECT_EQ(r.exit, kExitOk) << r.err;
    const Json out = Json::parse(r.out);
    // The one found projector comes first, then the silent active setting with answered false.
    // --save then adds a second stored setting, named Hall.
    ASSERT_EQ(out["projectors"].size(), 2u) << r.out;
    EXPECT_EQ(out["projectors"][1]["address"], "127.0.0.9");
    EXPECT_EQ(out["projectors"][1]["answered"], false);
    EXPECT_EQ(out["saved"]["name"], "Hall");
    ASSERT_EQ(PJGetDeviceCount(), 2);
    EXPECT_EQ(pjctl("--device hall status").exit, kExitOk);

    // The name is taken now, in any case.
    r = pjctl("search --subnet 127.0.0.1/32 --wait 0.3 --save HALL");
    // The name check ignores case, so HALL is refused and the count stays at 2.
    EXPECT_NE(r.exit, kExitOk);
    EXPECT_NE(r.err.find("named \"HALL\" already"), std::string::npos) << r.err;
    EXPECT_EQ(PJGetDeviceCount(), 2);
}

// --save takes the one answer the search may choose: from within --subnet,
// agreeing with what is stored; anything else saves nothing.
TEST_F(PjctlSearch, SaveTakesOnlyTheOneChoiceWithinTheSubnet) {
    // The active setting answers, as it is always asked, though outside
    // every subnet named below.
    DeviceSetting active = lanSetting("PJSIM", port_, 1);
    ASSERT_EQ(PJSetDeviceSettingAll(1, &active), NETSETRA_OK);
    projectorAt("127.0.0.2", "HALL");
    projectorAt("127.0.0.10", "STAGE");
    const struct {
        std::string subnets;
        int exit;
        std::string message;
    } cases[] = {
        {"--subnet 127.0.77.11/32", kExitSearchFailed, "0 projectors can be selected"},
        {"--subnet 127.0.0.2/32 --subnet 127.0.0.10/32", kExitSearchFailed,
         "2 projectors can be selected"},
        {"--subnet 127.0.0.10/32", kExitOk, "saved as device setting \"NewOne\": 127.0.0.10"},
    };
    // The cases run in order with the success last. The two failures save nothing, so exactly one
    // setting exists before the third case and two after it.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.subnets);
        const Outcome r = pjctl("search " + c.subnets + " --wait 0.5 --save NewOne");
        EXPECT_EQ(r.exit, c.exit) << r.out << r.err;
        EXPECT_NE((r.out + r.err).find(c.message), std::string::npos) << r.out << r.err;
        // kExitOk happens only in the third case, where exactly one projector is selectable and
        // NewOne is saved.
        EXPECT_EQ(PJGetDeviceCount(), c.exit == kExitOk ? 2 : 1);
    }
    // The list runs by address, not by who answered first; what lies
    // outside --subnet is listed as such.
    const Outcome r =
        pjctl("search --json --subnet 127.0.0.2/32 --subnet 127.0.0.10/32 --wait 0.5");
    const Json list = Json::parse(r.out)["projectors"];
    std::vector<std::string> order;
    for (const auto& p : list) order.push_back(p["address"]);
    EXPECT_EQ(order, (std::vector<std::string>{"127.0.0.1", "127.0.0.2", "127.0.0.10"})) << r.out;
    // value() with a default of false, so a missing outside_subnets key fails the check just as a
    // false one does.
    EXPECT_EQ(list[0].value("outside_subnets", false), true) << r.out;
    EXPECT_FALSE(list[0]["selectable"]);
}

// Anyone on the network can answer a search under any name and address: an
// answer that contradicts a stored setting is flagged and never chosen.
TEST_F(PjctlSearch, AForgedAnswerNamingAStoredProjectorIsNeverChosen) {
    // Hall is stored at 127.0.0.2; a projector there, silent to searches.
    Simulator& hall = addSimulator();
    const int hallPort = hall.startTcp("127.0.0.2");
    DeviceSetting stored = lanSetting("Hall", hallPort);
    std::snprintf(stored.LanAddress, sizeof stored.LanAddress, "127.0.0.2");
    ASSERT_EQ(PJSetDeviceSettingAll(1, &stored), NETSETRA_OK);
    // An impostor answering the protocol under the stored name elsewhere,
    // and a forged answer from Hall's address under another name.
    projectorAt("127.0.0.3", "Hall");
    ForgedAnswers forger("127.0.0.2", uint16_t(udpPort_), 1, {"LOBBY"}, 0x7F000002, 0,
                         uint16_t(hallPort));
    const std::string subnets = " --subnet 127.0.0.2/32 --subnet 127.0.0.3/32";
    Outcome r = pjctl("search --json --wait 0.5" + subnets);
    EXPECT_EQ(r.exit, kExitOk) << r.err;
    const Json list = Json::parse(r.out)["projectors"];
    // Two entries: the impostor named Hall at .3 and LOBBY at Hall's address. Both contradict the
    // stored setting, so both are flagged and neither is selectable.
    ASSERT_EQ(list.size(), 2u) << r.out;
    for (const auto& p : list) {
        EXPECT_FALSE(p["selectable"]) << p;
        EXPECT_TRUE(p["conflict"]) << p;
        EXPECT_EQ(p.value("conflicts_with", ""), "Hall") << p;
    }
    r = pjctl("search --wait 0.5" + subnets);
    EXPECT_NE(r.out.find("not selectable, contradicts device setting Hall"), std::string::npos)
        << r.out;
    // With no selectable projector, --save fails and leaves the stored count at 1.
    r = pjctl("search --wait 0.5" + subnets + " --save Copy");
    EXPECT_EQ(r.exit, kExitSearchFailed) << r.out;
    EXPECT_EQ(PJGetDeviceCount(), 1);
    // Nor is either a target of --found.
    r = pjctl("--found" + subnets + " status");
    EXPECT_EQ(r.exit, kExitSearchFailed) << r.out << r.err;
}

TEST_F(PjctlSearch, FoundProjectorsAreTargets) {
    projectorAt("127.0.0.2", "HALL");
    // --found makes every selectable projector a target, here sim_ and HALL, so both receive the
    // power off.
    const Outcome r = pjctl("--found --subnet 127.0.0.1/32 --subnet 127.0.0.2/32 --json power off");
    EXPECT_EQ(r.exit, kExitOk) << r.out << r.err;
    EXPECT_EQ(jsonLines(r.out).size(), 2u) << r.out;
    EXPECT_FALSE(sim_.state().power);
    EXPECT_FALSE(more_[0]->state().power);
}

TEST_F(Pjctl, NoConvertedImageIsLeftAfterATimeoutOrCtrlC) {
    const std::string image = photo("slide.jpg").string();
    // Lists everything under root_/temp. The folder is created first, because iterating a missing
    // folder throws.
    const auto temporaryFiles = [&] {
        std::vector<std::string> names;
        for (const auto& e : fs::recursive_directory_iterator(root_ / "temp"))
            names.push_back(e.path().string());
        return names;
    };
    fs::create_directories(root_ / "temp");
    // The projector takes the start of the transfer, then falls silent.
    sim_.addFault(fault(pjsim::FaultRule::Action::Silence, 0x01A2));
    // onSimulator puts host() first, so the second case sends to two targets: sim_ and 127.0.0.9.
    for (const char* target : {"", "--host 127.0.0.9 "}) {  // one projector, and several
        SCOPED_TRACE(target);
        const Outcome r = onSimulator(std::string(target) + "--timeout 1 send '" + image + "'");
        EXPECT_EQ(r.exit, kExitTimeout) << r.err;
        EXPECT_EQ(temporaryFiles(), std::vector<std::string>{});
    }

    const std::string program = (fs::path(LANTERRA_BINARY_DIR) / "bin" / "pjctl").string();
    const std::string target = "127.0.0.1:" + std::to_string(port_);
    // Counted before the fork, so the wait below is for a block sent by this child.
    const int blocksBefore = sim_.countCommands(0x01A2);
    const pid_t pid = ::fork();
    if (pid == 0) {
        // Both output streams go to /dev/null; only the exit status and the temporary folder are
        // checked.
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        ::dup2(null, 2);
        ::execl(program.c_str(), "pjctl", "--host", target.c_str(), "send", image.c_str(),
                static_cast<char*>(nullptr));
        std::_Exit(127);
    }
    ASSERT_TRUE(sandbox::pollUntil(std::chrono::seconds(10),
                                   [&] { return sim_.countCommands(0x01A2) > blocksBefore; }));
    ::kill(pid, SIGINT);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    // An interrupted send exits with kExitInterrupted, and the converted file is removed even so.
    EXPECT_EQ(WEXITSTATUS(status), kExitInterrupted);
    EXPECT_EQ(temporaryFiles(), std::vector<std::string>{});
}

TEST_F(Pjctl, SendShowsNoIndicatorAndWaitsForNone) {
    const Outcome r = onSimulator("send '" + photo("slide.jpg").string() + "'");
    EXPECT_EQ(r.exit, kExitOk) << r.err;
    // Each event is read with value() and an empty default, so an event without "kind" counts as
    // not an indicator.
    for (const auto& e : uiEvents()) EXPECT_NE(e.value("kind", ""), "indicator") << e;
    EXPECT_EQ(sim_.viewerFiles().size(), 1u);
}

}  // namespace
}  // namespace lanterra::pjctl::tool

namespace lanterra::pjctl::tool {
namespace {

// PJLink projectors: the simulator's PJLink face, of class 1 or 2, beside its
// own protocol.
class PjctlPjLink : public Pjctl {
  protected:
    // Faces are destroyed first, before the base fixture's TearDown runs.
    void TearDown() override {
        faces_.clear();
        Pjctl::TearDown();
    }
    // Starts a PJLink face on the simulator; its target.
    std::string pjlink(int projectorClass, const std::string& password = "",
                       Simulator* sim = nullptr) {
        pjsim::PjlinkSettings settings;
        settings.projectorClass = projectorClass;
        settings.password = password;
        return pjlink(settings, sim);
    }
    // A face on the given simulator, or on sim_ when none is given. Port 0 lets it pick a free
    // port, which goes into the returned --pjlink option.
    std::string pjlink(const pjsim::PjlinkSettings& settings, Simulator* sim = nullptr,
                       const std::string& address = "127.0.0.1") {
        faces_.push_back(std::make_unique<pjsim::PjlinkFace>(sim ? *sim : sim_, settings));
        const int port = faces_.back()->start(address, 0);
        EXPECT_GT(port, 0);
        return "--pjlink " + address + ":" + std::to_string(port);
    }
    // The file is named after its contents and holds one line ending in a newline. A second call
    // with the same text rewrites the same file.
    fs::path passwordFile(const std::string& password) const {
        const fs::path file = root_ / ("password-" + password);
        std::ofstream(file) << password << "\n";
        return file;
    }
    std::vector<std::unique_ptr<pjsim::PjlinkFace>> faces_;
};

TEST_F(PjctlPjLink, EachCommandOfBothClasses) {
    for (int projectorClass : {1, 2}) {
        SCOPED_TRACE(projectorClass);
        // Each class starts from a default state and a new face, so the first case's status reads
        // power on and input 11.
        sim_.setState(ProjectorState{});
        const std::string target = pjlink(projectorClass);
        const struct {
            std::string command;
            std::string printed;  // a line of the output
            std::function<bool(const ProjectorState&)> done;
        } cases[] = {
            {"status", "power: on\ninput: 11", nullptr},
            {"input 31", "input: 31", [](const ProjectorState& s) { return s.input == 5; }},
            {"mute video on", "picture mute: on",
             [](const ProjectorState& s) { return s.pictureMute && !s.soundMute; }},
            {"mute both off", "sound mute: off",
             [](const ProjectorState& s) { return !s.pictureMute && !s.soundMute; }},
            {"mute audio on", "sound mute: on",
             [](const ProjectorState& s) { return s.soundMute; }},
            {"info", "manufacturer: Lanterra\nproduct: pjsim", nullptr},
            {"health", "status: fine\nlamp: 1000.0 h used", nullptr},
            {"power off", "power: switched to standby",
             [](const ProjectorState& s) { return !s.power; }},
            {"power on", "power: switched on", [](const ProjectorState& s) { return s.power; }},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.command);
            const Outcome r = pjctl(target + " " + c.command);
            EXPECT_EQ(r.exit, kExitOk) << r.err;
            EXPECT_NE(r.out.find(c.printed), std::string::npos) << r.out;
            if (c.done) {
                EXPECT_TRUE(c.done(sim_.state()));
            }
        }
        // What only class 2 has: input names, serial number, resolution.
        const Json info = Json::parse(pjctl(target + " --json info").out);
        EXPECT_EQ(info["class"], projectorClass);
        EXPECT_EQ(info["viewer"], nullptr);
        if (projectorClass == 2) {
            EXPECT_EQ(info["serial_number"], "PJSIM-0001");
            EXPECT_EQ(info["software_version"], "3.0");
            EXPECT_EQ(info["inputs"][4], Json::parse(R"({"code":"31","name":"HDMI"})"));
            EXPECT_EQ(info["resolution"]["recommended"], "1024x768");
        } else {
            EXPECT_EQ(info["serial_number"], nullptr);
            EXPECT_EQ(info["inputs"][4], Json::parse(R"({"code":"31","name":null})"));
        }
        // Dropping the face before the next class leaves only that class's face on sim_.
        faces_.clear();
    }
}

TEST_F(PjctlPjLink, JsonHealthAndStatusHaveTheShapeOfOurOwn) {
    const std::string target = pjlink(2);
    ProjectorState s = sim_.state();
    // The face reads the same error status bytes: 2 in byte 0 gives a fan fault and 1 in byte 4 a
    // filter warning. These are values, not the bit masks of the other protocol.
    s.errorStatus[0] = 2;  // fan: error
    s.errorStatus[4] = 1;  // filter: warning
    sim_.setState(s);
    const Outcome r = pjctl(target + " --json health");
    EXPECT_EQ(r.exit, kExitFault) << r.err;
    const Json health = Json::parse(r.out);
    EXPECT_EQ(health["ok"], true);
    EXPECT_EQ(health["protocol"], "pjlink");
    EXPECT_EQ(health["status"], "fault");
    EXPECT_EQ(health["lamp_hours"], 1000.0);
    EXPECT_EQ(health["model"], "pjsim");
    for (const char* key : {"name", "lamp_remaining_hours", "filter_hours", "items"})
        EXPECT_TRUE(health.contains(key)) << key;
    // items[0] is the fan and items[4] the filter, matching the byte order set above.
    EXPECT_EQ(health["items"][0]["item"], "fan");
    EXPECT_EQ(health["items"][0]["state"], "fault");
    EXPECT_EQ(health["items"][4]["state"], "warning");

    const Json status = Json::parse(pjctl(target + " --json status").out);
    EXPECT_EQ(status["power"], "on");
    EXPECT_EQ(status["input"], "11");
    // A PJLink status has no osd key in its mute object.
    EXPECT_EQ(status["mute"], Json::parse(R"({"picture":false,"sound":false})"));
}

// The projector's error answers and the network's failures end with their
// documented exit status and a message, never a success.
TEST_F(PjctlPjLink, FailuresExitWithTheirDocumentedStatus) {
    const std::string target = pjlink(1);
    ProjectorState standby = sim_.state();
    standby.power = false;
    const struct {
        const char* command;
        bool inStandby;
        int exit;
        const char* message;
    } cases[] = {
        {"input 59", false, kExitPjLinkParameter, "has no input 59"},
        {"input 21", true, kExitPjLinkUnavailable, "(ERR3)"},
        {"mute osd on", false, kExitPjLinkClassLacks, "no on-screen display mute"},
        {"send x.jpg", false, kExitPjLinkClassLacks, "no viewer"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        // Only the ERR3 case is in standby. Every other case starts from the default state.
        sim_.setState(c.inStandby ? standby : ProjectorState{});
        const Outcome r = pjctl(target + " " + c.command);
        EXPECT_EQ(r.exit, c.exit) << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
    // Nobody at the port: the same status as for our own projectors.
    Outcome r = pjctl("--pjlink 127.0.0.1:" + std::to_string(deadPort()) + " --json status");
    // A dead PJLink port also exits with 8, and the JSON names pjlink as the library the error
    // came from.
    EXPECT_EQ(r.exit, 8) << r.err;
    EXPECT_EQ(Json::parse(r.out)["error"]["library"], "pjlink");
}

// One input word for a room of every maker: ours by the terminal's name,
// PJLink class 2 by the name the projector gives, class 1 by the input's
// kind. A projector without such an input fails alone and says what it has.
TEST_F(PjctlPjLink, InputByNameAcrossMakers) {
    // sims[2] has only terminals 1 and 2. Its face offers codes 11 and 21, so it has no HDMI input
    // for "hdmi" to choose.
    Simulator* sims[] = {&addSimulator(), &addSimulator(), &addSimulator()};
    ProjectorState noHdmi{};
    noHdmi.terminals = {1, 2};
    noHdmi.terminalNames = {"COMPUTER1", "VIDEO"};
    sims[2]->setState(noHdmi);
    pjsim::PjlinkSettings classOne, classTwo;
    classOne.projectorClass = 1;
    classTwo.projectorClass = 2;
    // Four targets: sim_ over its own protocol, a class 2 face, and two class 1 faces, the last
    // one without HDMI.
    const std::string targets = host() + " " + pjlink(classTwo, sims[0]) + " " +
                                pjlink(classOne, sims[1]) + " " + pjlink(classOne, sims[2]);
    Outcome r = pjctl(targets + " --json input hdmi");
    // Only the fourth target fails, and the run takes its exit status, kExitPjLinkParameter, while
    // the other three switch.
    EXPECT_EQ(r.exit, kExitPjLinkParameter) << r.out;
    const auto lines = jsonLines(r.out);
    ASSERT_EQ(lines.size(), 4u) << r.out;
    EXPECT_EQ(lines[0]["input"], "5");
    EXPECT_EQ(lines[0]["input_name"], "HDMI");
    EXPECT_EQ(lines[1]["input"], "31");
    EXPECT_EQ(lines[2]["input"], "31");
    EXPECT_EQ(lines[3]["ok"], false);
    EXPECT_NE(lines[3]["error"]["message"].get<std::string>().find("has no input named \"hdmi\"; "
                                                                   "it has 11, 21"),
              std::string::npos)
        << r.out;
    EXPECT_EQ(sim_.state().input, 5);
    EXPECT_EQ(sims[0]->state().input, 5);
    EXPECT_EQ(sims[1]->state().input, 5);
    // sims[2] keeps its default input 1; the failed target is left unchanged.
    EXPECT_EQ(sims[2]->state().input, 1);

    // A number meant for the other protocol says why it cannot apply.
    const struct {
        std::string command;
        int exit;
        const char* message;
    } cases[] = {
        {host() + " input 31", 111, "31 is a PJLink input code"},
        {pjlink(classTwo) + " input 5", kExitPjLinkParameter, "takes a two-character input code"},
        {pjlink(classTwo) + " input beamer", kExitPjLinkParameter, "no input named \"beamer\""},
    };
    // Each case is a single target. Own projectors refuse a PJLink code like 31, and a class 2
    // face refuses a plain number like 5 or an unknown name.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        r = pjctl(c.command);
        EXPECT_EQ(r.exit, c.exit) << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
}

TEST_F(PjctlPjLink, PasswordFromAFileNeverShown) {
    // A class 1 face that requires a password, run against each way of giving it.
    const std::string target = pjlink(1, "s3cret");
    const struct {
        std::string options;
        int exit;
    } cases[] = {
        {"--password-file " + passwordFile("s3cret").string(), kExitOk},
        {"--password-file " + passwordFile("wrong").string(), kExitPjLinkPassword},
        {"", kExitPjLinkPassword},
        {"--password-file " + (root_ / "missing").string(), kExitUsage},
    };
    // A wrong or absent password gives kExitPjLinkPassword, and an unreadable file gives
    // kExitUsage. No output in any case may contain the password.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options);
        const Outcome r = pjctl(target + " " + c.options + " --json status");
        EXPECT_EQ(r.exit, c.exit) << r.err;
        EXPECT_EQ(r.out.find("s3cret"), std::string::npos);
        EXPECT_EQ(r.err.find("s3cret"), std::string::npos);
    }
    // No password in clear on the command line.
    EXPECT_EQ(pjctl(target + " --password s3cret status").exit, kExitUsage);
}

// A PJLink device setting: stored with its password apart from the list of
// ours, reached by name and by --all, never showing the password.
TEST_F(PjctlPjLink, StoredSettingsCarryHostPortAndPassword) {
    const std::string target = pjlink(2, "hall-pw");
    // The address is the part after "--pjlink ", as pjdevices expects it.
    const std::string address = target.substr(std::string("--pjlink ").size());
    Outcome r = run("pjdevices", "add --pjlink " + address + " --name Hall --password-file " +
                                     passwordFile("hall-pw").string());
    ASSERT_EQ(r.exit, 0) << r.err;
    // One name for one setting, over both lists and in any case.
    r = run("pjdevices", "add --pjlink " + address + " --name HALL");
    EXPECT_EQ(r.exit, kExitUsage);
    EXPECT_NE(r.err.find("named \"HALL\" already"), std::string::npos) << r.err;
    r = run("pjdevices", "add --lan 127.0.0.1 --port " + std::to_string(port_) + " --name hall");
    EXPECT_EQ(r.exit, kExitUsage) << r.out;
    ASSERT_EQ(
        run("pjdevices", "add --lan 127.0.0.1 --port " + std::to_string(port_) + " --name Stage")
            .exit,
        0);

    r = run("pjdevices", "list");
    EXPECT_NE(r.out.find("Hall"), std::string::npos) << r.out;
    // The list says a password is stored without printing it.
    EXPECT_NE(r.out.find("PJLink " + address + ", password stored"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("hall-pw"), std::string::npos);

    r = pjctl("--device hall --json status");
    EXPECT_EQ(r.exit, kExitOk) << r.err;
    EXPECT_EQ(Json::parse(r.out)["protocol"], "pjlink");
    // Hall was added first, yet Stage is listed first: the LAN settings come before the PJLink
    // ones in the --all order.
    r = pjctl("--all --json status");
    EXPECT_EQ(r.exit, kExitOk) << r.err;
    const auto lines = jsonLines(r.out);
    ASSERT_EQ(lines.size(), 2u) << r.out;
    EXPECT_EQ(lines[0]["target"], "Stage");
    EXPECT_EQ(lines[1]["target"], "Hall");
    EXPECT_EQ(lines[1]["protocol"], "pjlink");
    EXPECT_EQ(r.out.find("hall-pw"), std::string::npos);

    // A PJLink setting made the active one is reached without a target.
    ASSERT_EQ(run("pjdevices", "select Hall").exit, 0);
    r = pjctl("--json status");
    EXPECT_EQ(r.exit, kExitOk) << r.err;
    EXPECT_EQ(Json::parse(r.out)["protocol"], "pjlink");
    ASSERT_EQ(run("pjdevices", "select Stage").exit, 0);
    r = pjctl("--json status");
    EXPECT_EQ(Json::parse(r.out)["protocol"], "quorvex") << r.out;

    // remove also matches in any case, and the removed Hall can no longer be found.
    EXPECT_EQ(run("pjdevices", "remove hall").exit, 0);
    EXPECT_EQ(pjctl("--device Hall status").exit, kExitNoDevice);
}

// A settings file that cannot be parsed is named as corrupt, never taken
// for "no device settings are stored".
TEST_F(PjctlPjLink, ACorruptSettingsFileIsSaidToBeCorrupt) {
    const fs::path hive = root_ / "registry" / "HKCU.reg";
    fs::create_directories(hive.parent_path());
    // The settings file is created with contents that cannot be parsed.
    std::ofstream(hive) << "not a hive";
    // Each way of naming targets (a --device name, the active setting, --all) reports the corrupt
    // file and its path with kExitNoDevice.
    for (const char* arguments : {"--device Hall status", "status", "--all status"}) {
        const Outcome r = pjctl(arguments);
        EXPECT_EQ(r.exit, kExitNoDevice) << arguments;
        EXPECT_NE(r.err.find("settings file is corrupt"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(hive.string()), std::string::npos) << r.err;
    }
}

// A group of pjdevices names projectors of both kinds; --group runs the
// command on each member once, beside the other targets.
TEST_F(PjctlPjLink, AGroupRunsAMixedRoom) {
    Simulator& second = addSimulator();
    pjsim::PjlinkSettings settings;
    settings.projectorClass = 2;
    const std::string address = pjlink(settings, &second).substr(std::string("--pjlink ").size());
    const std::string lan = "add --lan 127.0.0.1 --port " + std::to_string(port_) + " --name Stage";
    // Stage joins floor2, and Hall joins floor2 and east; the east membership uses the joined
    // --group= form.
    ASSERT_EQ(run("pjdevices", lan + " --group floor2").exit, 0);
    ASSERT_EQ(
        run("pjdevices", "add --pjlink " + address + " --name Hall --group floor2 --group=east")
            .exit,
        0);
    Outcome r = run("pjdevices", "groups");
    // groups lists the members in the order they were added.
    EXPECT_EQ(r.out, "floor2: Stage, Hall\neast: Hall\n");

    // Group names match in any case. Hall is in both groups yet runs once, so there are two lines.
    r = pjctl("--group FLOOR2 --group east --json input hdmi");
    EXPECT_EQ(r.exit, kExitOk) << r.out << r.err;
    const auto lines = jsonLines(r.out);
    ASSERT_EQ(lines.size(), 2u) << r.out;
    EXPECT_EQ(lines[0]["target"], "Stage");
    EXPECT_EQ(lines[1]["target"], "Hall");
    EXPECT_EQ(sim_.state().input, 5);
    EXPECT_EQ(second.state().input, 5);

    const struct {
        std::string program, arguments;
        int exit;
        const char* message;
    } cases[] = {
        {"pjctl", "--group upstairs status", kExitNoDevice, "no group \"upstairs\""},
        {"pjdevices", "group floor2 --add Nowhere", kExitUsage, "no device setting is named"},
        {"pjdevices", "group floor2 --remove Nowhere", kExitUsage, "is not in group"},
        {"pjdevices", "add --lan 127.0.0.1 --name X --group", kExitUsage, "--group needs"},
        {"pjctl", "--group east search", kExitUsage, "search takes no target"},
    };
    // Errors from pjctl and from pjdevices each give their own exit status and a message on
    // standard error.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments);
        r = run(c.program, c.arguments);
        EXPECT_EQ(r.exit, c.exit) << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
    // Removing a member prints the group as it is afterwards, and the next --group run has one
    // target.
    r = run("pjdevices", "group floor2 --remove hall");
    EXPECT_EQ(r.out, "floor2: Stage\n");
    r = pjctl("--group floor2 --json status");
    ASSERT_EQ(jsonLines(r.out).size(), 1u) << r.out;
}

// Answers that break the protocol end the command with a clear message and
// its exit status within the time limit, never a hang or a success.
TEST_F(PjctlPjLink, BadAnswersEndTheCommandWithinTheLimit) {
    using pjlink::testing::FakeProjector;
    using pjlink::testing::Script;
    // The class reply every script gives first. The second reply is where each case breaks the
    // protocol.
    const std::string classOne = "%1CLSS=1\r";
    const struct {
        const char* name;
        Script script;
        int exit;
        const char* message;
    } cases[] = {
        {"no percent", {"PJLINK 0\r", {classOne, "1POWR=1\r"}}, kExitPjLinkProtocol, "-21"},
        {"no CR", {"PJLINK 0\r", {classOne, "%1POWR=1"}}, 3, "-12"},
        {"1000 bytes without CR",
         {"PJLINK 0\r", {classOne, "%1POWR=" + std::string(1000, '1')}},
         kExitPjLinkProtocol,
         "-22"},
        {"wrong class digit", {"PJLINK 0\r", {classOne, "%2POWR=1\r"}}, kExitPjLinkProtocol, "-21"},
        {"ERRA without a password",
         {"PJLINK 0\r", {classOne, "PJLINK ERRA\r"}},
         kExitPjLinkProtocol,
         "-23"},
        {"ERR4", {"PJLINK 0\r", {classOne, "%1POWR=ERR4\r"}}, kExitPjLinkFailure, "-44"},
        {"closes after its greeting", {"PJLINK 0\r", {}, true}, 1, "-13"},
    };
    // Each case gets a new FakeProjector following its script, on a port of its own.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeProjector projector(c.script);
        const auto start = std::chrono::steady_clock::now();
        const Outcome r = pjctl("--pjlink 127.0.0.1:" + std::to_string(projector.port()) +
                                " --reply-timeout 1 --timeout 10 status");
        // --reply-timeout 1 must end a bad answer well before the 10 s --timeout. The limit of 8 s
        // allows for a slow machine.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(8));
        EXPECT_EQ(r.exit, c.exit) << r.err;
        EXPECT_EQ(r.out, "");
        // The library's negative code appears on standard error, and nothing goes to standard
        // output.
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
}

// --problems leaves out what is fine, of either protocol, and keeps the
// exit status of the whole run.
TEST_F(PjctlPjLink, ProblemsListOnlyWhatIsNotFine) {
    Simulator& second = addSimulator();
    const std::string fine = pjlink(2, "", &second);
    const std::string silent = "--host 127.0.0.1:" + std::to_string(deadPort());
    // Targets: sim_ and a class 2 face, both fine, plus a dead port. The run exits with a failure
    // either way.
    for (const std::string command : {"status", "health"}) {
        SCOPED_TRACE(command);
        const std::string targets = host() + " " + fine + " " + silent + " --json ";
        const Outcome all = pjctl(targets + command);
        EXPECT_EQ(jsonLines(all.out).size(), 3u) << all.out;
        // --problems keeps only the dead target's line, yet the exit status equals that of the
        // full run.
        const Outcome r = pjctl(targets + command + " --problems");
        EXPECT_NE(r.exit, kExitOk);
        EXPECT_EQ(r.exit, all.exit) << r.err;
        const auto lines = jsonLines(r.out);
        ASSERT_EQ(lines.size(), 1u) << r.out;
        EXPECT_EQ(lines[0]["ok"], false);
        EXPECT_EQ(lines[0]["target"], silent.substr(std::string("--host ").size()));
    }
    // A fault is a problem; so is one projector alone.
    ProjectorState s = sim_.state();
    s.errorStatus[0] = 0x08;  // a fan: a fault
    sim_.setState(s);
    const Outcome r = onSimulator("health --problems");
    EXPECT_NE(r.out.find("127.0.0.1:" + std::to_string(port_)), std::string::npos) << r.out;
    // With nothing wrong, only the heading is printed.
    EXPECT_EQ(pjctl(fine + " health --problems").out, "target  result\n");
    // --problems applies to status and health only, so info with it is a usage error.
    EXPECT_EQ(pjctl(fine + " info --problems").exit, kExitUsage);
}

// health prints one summary per projector, its worst item and its hours;
// --verbose adds every item. JSON holds the items either way.
TEST_F(PjctlPjLink, HealthSummarisesEachProjectorUnlessVerbose) {
    ProjectorState s = sim_.state();
    s.errorStatus[2] = 0x02;  // the filter: a warning
    s.errorStatus[0] = 0x08;  // a fan: a fault
    sim_.setState(s);
    const struct {
        std::string arguments;
        std::vector<std::string> shown, hidden;
    } cases[] = {
        {host() + " health",
         {"status: fault", "worst: fan: fault (a fan has stopped); 1 more not fine",
          "lamp: 1000.0 h used", "filter: 0.5 h used"},
         {"  cover: fine", "  filter: warning"}},
        {host() + " health --verbose",
         {"worst: fan: fault", "  cover: fine", "  filter: warning (the filter needs cleaning)"},
         {}},
        {host() + " " + pjlink(2) + " health", {" worst\n", " fan\n"}, {"items", "cover:fine"}},
        {host() + " " + pjlink(2) + " health --verbose", {" items", "cover:fine"}, {}},
    };
    // Every case includes sim_ with its fan fault, so each exits with kExitFault.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments);
        const Outcome r = pjctl(c.arguments);
        EXPECT_EQ(r.exit, kExitFault) << r.err;
        for (const auto& text : c.shown) EXPECT_NE(r.out.find(text), std::string::npos) << r.out;
        for (const auto& text : c.hidden) EXPECT_EQ(r.out.find(text), std::string::npos) << r.out;
    }
    const Outcome json = onSimulator("--json health");
    EXPECT_EQ(Json::parse(json.out)["worst"], "fan");
    // JSON always carries every item, 9 here, whether or not --verbose is given.
    EXPECT_EQ(Json::parse(json.out)["items"].size(), 9u);
    // --verbose applies to health only, so status with it is a usage error.
    EXPECT_EQ(pjctl(host() + " status --verbose").exit, kExitUsage);
}

// One command on both kinds at once, one line each, marked by protocol.
TEST_F(PjctlPjLink, AMixedRunOfOurOwnAndPjLink) {
    Simulator& second = addSimulator();
    const std::string b = pjlink(2, "", &second);
    // One own projector and one class 2 face in a single run, each giving one line.
    const Outcome r = pjctl(host() + " " + b + " --json power off");
    EXPECT_EQ(r.exit, kExitOk) << r.err;
    const auto lines = jsonLines(r.out);
    ASSERT_EQ(lines.size(), 2u) << r.out;
    EXPECT_EQ(lines[0]["target"], "127.0.0.1:" + std::to_string(port_));
    // Both name their projector alike: no stored name for an address.
    for (const auto& line : lines)
        for (const char* key : {"target", "name", "address", "protocol"})
            EXPECT_TRUE(line.contains(key)) << key << line;
    EXPECT_EQ(lines[0]["protocol"], "quorvex");
    EXPECT_EQ(lines[0]["address"], "127.0.0.1:" + std::to_string(port_));
    // name is null for a target given only by address, whichever protocol it uses.
    EXPECT_EQ(lines[0]["name"], nullptr);
    // A PJLink target is reported as "pjlink:" followed by its address:port.
    EXPECT_EQ(lines[1]["target"], b.substr(std::string("--pjlink ").size()).insert(0, "pjlink:"));
    EXPECT_EQ(lines[1]["protocol"], "pjlink");
    EXPECT_FALSE(sim_.state().power);
    EXPECT_FALSE(second.state().power);
    const Outcome text = pjctl(host() + " " + b + " status");
    EXPECT_NE(text.out.find("protocol"), std::string::npos) << text.out;
}

// "Not now" (ERR3) while the lamp warms up or cools down is no failure for a
// command told to wait: it asks again until the state is reached.
TEST_F(PjctlPjLink, PowerWaitRidesThroughWarmUpAndCoolDown) {
    const struct {
        const char* name;
        bool busyQueries;    // ERR3 to the power query too
        bool switchedFirst;  // a "power on" without --wait just before
        const char* command;
        const char* printed;
        bool powerAfter;
    } cases[] = {
        {"from standby", false, false, "power on --wait", "power: on, warm-up done\n", true},
        {"while warming up", false, true, "power on --wait", "power: on, warm-up done\n", true},
        {"while warming up, queries refused too", true, true, "power on --wait",
         "power: on, warm-up done\n", true},
        {"off while warming up", true, true, "power off --wait", "power: standby, cool-down done\n",
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a default state with power off and a 600 ms warm-up. It gets a new
        // face, with busyWhileLampChanges set as the case says.
        ProjectorState s{};
        s.power = false;
        s.warmUpMs = 600;
        s.coolDownMs = 400;
        sim_.setState(s);
        pjsim::PjlinkSettings settings;
        settings.projectorClass = 2;
        settings.busyWhileLampChanges = c.busyQueries;
        const std::string target = pjlink(settings);
        if (c.switchedFirst) {
            // The first power on starts the warm-up. The second, without --wait, hits "not now"
            // and exits with kExitPjLinkUnavailable.
            ASSERT_EQ(pjctl(target + " power on").exit, kExitOk);
            // Without --wait "not now" stays a failure of its own.
            EXPECT_EQ(pjctl(target + " power on").exit, kExitPjLinkUnavailable);
        }
        // With --wait the command keeps asking through the refusals until the target state is
        // reached, within --timeout 10.
        const Outcome r = pjctl(target + " --timeout 10 " + c.command);
        EXPECT_EQ(r.exit, kExitOk) << r.err;
        EXPECT_EQ(r.out, c.printed);
        EXPECT_EQ(sim_.state().power, c.powerAfter);
        EXPECT_FALSE(sim_.state().lampWarming);
        // The face is dropped so the next case's face is the only one on sim_.
        faces_.clear();
    }
}

// A watch takes "not now" for an answer: the projector is busy, not gone.
TEST_F(PjctlPjLink, WatchSeesAWarmingProjectorAsBusyNotSilent) {
    ProjectorState s = sim_.state();
    s.power = false;
    // A warm-up of 60 s outlasts the 1 s watch, so every answer the watch gets is "not now".
    s.warmUpMs = 60000;
    sim_.setState(s);
    pjsim::PjlinkSettings settings;
    settings.projectorClass = 1;
    settings.busyWhileLampChanges = true;
    const std::string target = pjlink(settings);
    ASSERT_EQ(pjctl(target + " power on").exit, kExitOk);
    const Outcome r = pjctl(target + " --json --timeout 1 watch --interval 1");
    EXPECT_EQ(r.exit, kExitOk) << r.err;
    const auto lines = jsonLines(r.out);
    ASSERT_EQ(lines.size(), 1u) << r.out;
    EXPECT_EQ(lines[0]["event"], "state");
    // "not now" is reported as power "busy" with no errors, not as silence.
    EXPECT_EQ(lines[0]["power"], "busy");
    EXPECT_EQ(lines[0]["errors"], nullptr);
}

// A class 2 projector's notices reach the watch at once, long before its
// next question is due.
TEST_F(PjctlPjLink, WatchIsToldOfChangesByNotices) {
    const std::string target = pjlink(2);
    // A port nobody listens on serves as the notice port, given to pjctl and to the face alike.
    const int noticePort = deadPort();
    setEnv("LANTERRA_PJLINK_NOTICE_PORT", std::to_string(noticePort));
    faces_.back()->notifyTo("127.0.0.1", uint16_t(noticePort));
    std::thread change([&] {
        // Once the watch has asked the first time, and long before its next
        // question (30 s), the input changes.
        if (!sandbox::pollUntil(std::chrono::seconds(20),
                                [&] { return faces_.back()->connectionsAccepted() > 0; }))
            return;
        // The pause of 1.5 s lets the watch print its first line before the change, and it comes
        // long before the next question at 30 s.
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        ProjectorState s = sim_.state();
        s.input = 5;
        sim_.setState(s);
    });
    const Outcome r = pjctl(target + " --json --timeout 6 watch --interval 30");
    change.join();
    EXPECT_EQ(r.exit, kExitOk) << r.err;
    const auto lines = jsonLines(r.out);
    ASSERT_EQ(lines.size(), 2u) << r.out;
    EXPECT_EQ(lines[0]["input"], "11");
    // With --interval 30 and --timeout 6, the second line can only have come by a notice, as its
    // via field says.
    EXPECT_EQ(lines[1]["input"], "31");
    EXPECT_EQ(lines[1]["via"], "notice");
}

// One listener takes the notices of every watched projector: with a socket
// per watch the kernel hands each notice to one of them only.
TEST_F(PjctlPjLink, WatchGetsTheNoticesOfEveryClassTwoProjector) {
    const int noticePort = deadPort();
    setEnv("LANTERRA_PJLINK_NOTICE_PORT", std::to_string(noticePort));
    pjsim::PjlinkSettings settings;
    settings.projectorClass = 2;
    Simulator* sims[] = {&addSimulator(), &addSimulator()};
    const std::string targets =
        pjlink(settings, sims[0], "127.0.0.2") + " " + pjlink(settings, sims[1], "127.0.0.3");
    // Both faces send notices to the one port, so one listener in pjctl must receive both.
    for (auto& face : faces_) face->notifyTo("127.0.0.1", uint16_t(noticePort));
    std::thread change([&] {
        // Once both have been asked, and long before the next question (30 s).
        if (!sandbox::pollUntil(std::chrono::seconds(20), [&] {
                return faces_[0]->connectionsAccepted() > 0 && faces_[1]->connectionsAccepted() > 0;
            }))
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        for (Simulator* sim : sims) {
            ProjectorState s = sim->state();
            s.input = 5;
            sim->setState(s);
        }
    });
    const Outcome r = pjctl(targets + " --json --timeout 6 watch --interval 30");
    change.join();
    EXPECT_EQ(r.exit, kExitOk) << r.err;
    std::set<std::string> told;
    for (const auto& line : jsonLines(r.out)) {
        if (line.value("via", "") != "notice") continue;
        EXPECT_EQ(line["input"], "31");
        // substr(0, 16) keeps "pjlink:" (7 characters) and the 9-character address, dropping the
        // port.
        told.insert(line["target"].get<std::string>().substr(0, 16));
    }
    EXPECT_EQ(told, (std::set<std::string>{"pjlink:127.0.0.2", "pjlink:127.0.0.3"})) << r.out;
}

// The class 2 search lists PJLink projectors beside ours, never selectable.
TEST_F(PjctlPjLink, SearchListsPjLinkProjectorsByProtocol) {
    ::setenv("LANTERRA_SEEKWIRE", fakeSeekwire().c_str(), 1);
    // At PJLink's port, as a projector on the network is; the search is
    // broadcast on the loopback network.
    const std::string address = "127.0.0.1";
    pjsim::PjlinkSettings settings;
    settings.projectorClass = 2;
    settings.password = "room-pw";
    pjsim::PjlinkFace face(sim_, settings);
    // The face must sit on PJLink's own port, since that is where the search looks. If the port is
    // taken the test is skipped.
    if (face.start(address, PJLINK_PORT, 0) < 0)
        GTEST_SKIP() << "PJLink's port on " << address << " is taken";
    setEnv("LANTERRA_PJLINK_SUBNETS", "127.0.0.1/8");
    setEnv("LANTERRA_PJLINK_SEARCH_PORT", std::to_string(face.udpPort()));
    // Without its password it is listed, its name unknown, the reason said.
    Outcome r = pjctl("search --json");
    EXPECT_EQ(r.exit, kExitOk) << r.err;
    Json list = Json::parse(r.out)["projectors"];
    // The fake library lists its two projectors, so the PJLink one is the third entry, list[2].
    ASSERT_EQ(list.size(), 3u) << r.out;
    EXPECT_EQ(list[2]["name"], nullptr);
    EXPECT_NE(list[2].value("problem", "").find("password"), std::string::npos) << r.out;

    // The password digest goes only to an address the admin named or
    // stored, never to whatever answered the search.
    const std::string withPassword = " --password-file " + passwordFile("room-pw").string();
    // A password file alone does not make pjctl send the digest to an address that merely
    // answered, so the name stays unknown.
    r = pjctl("search --json" + withPassword);
    EXPECT_EQ(r.exit, kExitOk) << r.err;
    list = Json::parse(r.out)["projectors"];
    ASSERT_EQ(list.size(), 3u) << r.out;
    EXPECT_EQ(list[2]["name"], nullptr) << r.out;

    const std::string named = " --subnet " + address + "/32";
    // Naming the address with a /32 subnet lets the password be used, so the name, class and power
    // are read. The entry is still not selectable.
    r = pjctl("search --json" + named + withPassword);
    EXPECT_EQ(r.exit, kExitOk) << r.err;
    list = Json::parse(r.out)["projectors"];
    ASSERT_EQ(list.size(), 3u) << r.out;
    EXPECT_EQ(list[2]["protocol"], "pjlink");
    EXPECT_EQ(list[2]["address"], address);
    EXPECT_EQ(list[2]["name"], "PJSIM");
    EXPECT_EQ(list[2]["class"], 2);
    EXPECT_EQ(list[2]["power"], "on");
    EXPECT_EQ(list[2]["selectable"], false);
    const Outcome text = pjctl("search" + named + withPassword);
    // 4352 here is the PJLINK_PORT the face was started on.
    EXPECT_NE(text.out.find("PJSIM  " + address + ":4352  on       PJLink class 2"),
              std::string::npos)
        << text.out;

    // A crypto library without MD5 (FIPS) is said to be the cause.
    const fs::path fips = root_ / "fips.cnf";
    std::ofstream(fips) << "openssl_conf = init\n[init]\nalg_section = algorithms\n"
                           "[algorithms]\ndefault_properties = fips=yes\n";
    ::setenv("OPENSSL_CONF", fips.c_str(), 1);
    r = pjctl("search --json" + named + withPassword);
    ::unsetenv("OPENSSL_CONF");
    list = Json::parse(r.out)["projectors"];
    ASSERT_EQ(list.size(), 3u) << r.out;
    EXPECT_NE(list[2].value("problem", "").find("MD5"), std::string::npos) << r.out;

    // A stored PJLink setting's own password is sent to its address.
    ASSERT_EQ(run("pjdevices", "add --pjlink " + address + " --name PJSIM --password-file " +
                                   passwordFile("room-pw").string())
                  .exit,
              0);
    r = pjctl("search --json");
    list = Json::parse(r.out)["projectors"];
    ASSERT_EQ(list.size(), 3u) << r.out;
    EXPECT_EQ(list[2]["name"], "PJSIM") << r.out;
}

}  // namespace
}  // namespace lanterra::pjctl::tool
