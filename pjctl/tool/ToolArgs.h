// The command line of pjctl: which projector, which command and how to
// report, every value checked before a projector is touched.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace lanterra::pjctl::tool {

enum class Command { Overview, Search, Status, Power, Input, Mute, Send, Info };

// Where the projector is reached. Nothing given: the active device setting.
enum class Link { ActiveSetting, Network, Serial, Device };

constexpr uint16_t kDefaultNetworkPort = 7142;
constexpr uint32_t kDefaultSerialSpeed = 38400;

struct Target {
    Link link = Link::ActiveSetting;
    std::string address;  // network host or serial port name ("COM2")
    uint16_t port = kDefaultNetworkPort;
    uint32_t speed = kDefaultSerialSpeed;
    std::string device;  // a device setting's name or number
};

enum class Mute { Picture, Sound, Osd };

struct Request {
    Command command = Command::Overview;
    bool help = false;  // print the command's usage (the overview without one)
    bool json = false;
    std::optional<int> timeoutMs;
    Target target;
    bool on = false;          // power, mute
    int input = 0;            // input
    std::vector<Mute> mutes;  // mute
    std::string image;        // send
    int rotation = 0;         // send: quarter turns clockwise
};

// Parses the arguments after the program name; empty with error set when
// they are wrong. Options may stand before or after the command.
std::optional<Request> parseRequest(const std::vector<std::string>& args, std::string& error);

// The usage of one command, or the overview.
std::string usageText(Command command);

// The command's word ("power", "send"), "" for the overview.
const char* commandName(Command command);

}  // namespace lanterra::pjctl::tool
