// The command line of pjctl: which projector, which command and how to
// report, every value checked before a projector is touched.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace lanterra::pjctl::tool {

enum class Command { Overview, Search, Status, Power, Input, Mute, Send, Info, Health, Watch };

// Where a projector is reached. Nothing given: the active device setting.
enum class Link { ActiveSetting, Network, Serial, Device, PjLink };

constexpr uint16_t kDefaultNetworkPort = 7142;
constexpr uint16_t kDefaultPjLinkPort = 4352;
constexpr uint32_t kDefaultSerialSpeed = 38400;
constexpr int kDefaultIntervalMs = 2000;

struct Target {
    Link link = Link::ActiveSetting;
    std::string address;  // network host or serial port name ("COM2")
    uint16_t port = kDefaultNetworkPort;
    uint32_t speed = kDefaultSerialSpeed;
    std::string device;  // a device setting's name or number

    // How the target is shown in front of its line ("127.0.0.1:7142", "COM2",
    // "pjlink:127.0.0.1:4352").
    std::string label() const;
};

// PJLink's video and audio mutes are the picture and sound mutes.
enum class Mute { Picture, Sound, Osd };

struct Request {
    Command command = Command::Overview;
    bool help = false;     // print the command's usage (the overview without one)
    bool version = false;  // print the program's version
    bool json = false;
    std::optional<int> timeoutMs;
    // The projectors named on the command line, in their order; --all and
    // --found add the stored settings and the search's projectors after them.
    std::vector<Target> targets;
    bool allDevices = false;
    // --group: the stored settings of these groups of pjdevices, after the
    // named targets.
    std::vector<std::string> groups;
    bool foundProjectors = false;
    // The library's reply wait per exchange and its resends (--reply-timeout,
    // --retries); unset keeps the library's own.
    std::optional<int> replyTimeoutMs;
    std::optional<int> retries;
    bool wait = false;                    // power: until warm-up or cool-down is over
    bool problems = false;                // health, status: only projectors not fine
    bool verbose = false;                 // health: every item, not the worst alone
    int intervalMs = kDefaultIntervalMs;  // watch
    // search: how long it listens, where it asks, and the name to store the
    // projector found under.
    std::optional<int> searchWaitMs;
    std::vector<std::string> subnets;
    std::string saveName;
    // The file holding the password of PJLink targets without a stored one.
    std::string passwordFile;
    bool on = false;  // power, mute
    // input: the word as given (a PJLink code "31" or input name "HDMI1"),
    // and the terminal number of our own projectors (0: the word is none).
    std::string inputWord;
    int input = 0;
    std::vector<Mute> mutes;  // mute
    std::string image;        // send
    int rotation = 0;         // send: quarter turns clockwise
};

// True when the command runs on several projectors at once (more than one
// target, --all or --found) or watches them.
bool fansOut(const Request& request);

// Parses the arguments after the program name; empty with error set when
// they are wrong. Options may stand before or after the command.
std::optional<Request> parseRequest(const std::vector<std::string>& args, std::string& error);

// The usage of one command, or the overview.
std::string usageText(Command command);

// The command a wrong command line was about: its first known command word,
// "" when it has none.
std::string commandWord(const std::vector<std::string>& args);

// The command's word ("power", "send"), "" for the overview.
const char* commandName(Command command);

}  // namespace lanterra::pjctl::tool
