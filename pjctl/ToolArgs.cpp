/*
 * Parses pjctl's command line into a Request and holds the help texts. parseRequest makes one pass
 * over the arguments: options, given separately or joined with "=", set fields or append targets,
 * while everything else, and all that follows "--", is collected as words. The first word chooses
 * the command from kCommands, and the remaining words are checked against that command's shape.
 * Last, options that belong to another command are rejected. Small helpers parse whole numbers,
 * seconds, on and off, ADDRESS[:PORT] and subnets; each returns empty or false on bad text, and
 * most also set error.
 */
#include "pjctl/ToolArgs.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>

#include "netsetra/tool/DeviceArgs.h"

namespace lanterra::pjctl::tool {

namespace {

// Input terminals run from 1 to 255; 0 in Request.input means the word was not such a number.
constexpr int kMaxInput = 255;
// Rotation is counted in quarter turns, 0 to 3.
constexpr int kMaxRotation = 3;
// 24 * 60 * 60 = 86400 seconds, and as milliseconds (86 400 000) it still fits an int.
constexpr double kMaxTimeoutSeconds = 24 * 60 * 60;
constexpr int kMaxRetries = 99;  // the library takes 0...99

// Returned by usageText for any command without a row in kCommands, such as Command::Overview.
const char* const kOverview =
    "Usage: pjctl [TARGET...] [OPTIONS] COMMAND [ARGUMENTS]\n"
    "Controls projectors through libquorvex.so, and projectors of any maker\n"
    "through PJLink (liblanterra_pjlink.so).\n"
    "\n"
    "Commands:\n"
    "  search                     list the projectors on the network\n"
    "  status                     power, input and mutes\n"
    "  power on|off [--wait]      switch on or to standby (--wait: until the lamp\n"
    "                             is on, or has cooled down)\n"
    "  input N|CODE|NAME          switch to input terminal N (1...255), PJLink\n"
    "                             code 31, or the input named so (hdmi); PJLink\n"
    "                             also by kind: rgb, video, hdmi, storage, network\n"
    "  mute picture|sound|both|osd|all on|off\n"
    "                             mute or unmute the picture (video), the sound\n"
    "                             (audio), both, the on-screen display, or all\n"
    "  send IMAGE [--rotate N]    show an image file on the projector's viewer\n"
    "  info                       name, lamp usage, input terminals, viewer screen\n"
    "  health [--verbose]         status, the worst item, lamp and filter hours;\n"
    "                             --verbose: each item fine, a warning or a fault\n"
    "                             (also called errors)\n"
    "  watch [--interval S]       print a line whenever a projector's state changes\n"
    "  COMMAND --help             the usage of one command\n"
    "\n"
    "Targets (any number, run at once; without one, the active device setting):\n"
    "  --host ADDRESS[:PORT]      network projector (port 7142 by default)\n"
    "  --serial COMn|/dev/PATH [--speed N]\n"
    "                             serial projector (38400 bit/s by default)\n"
    "  --device NAME              a stored device setting of pjdevices, by name\n"
    "                             (any case), by number, or name:NAME\n"
    "  --all                      every stored device setting\n"
    "  --group NAME               every setting of a group of pjdevices\n"
    "  --found                    every projector the search finds that can be\n"
    "                             selected (--subnet CIDR limits where it asks)\n"
    "  --pjlink ADDRESS[:PORT]    a PJLink projector (port 4352 by default)\n"
    "\n"
    "Options (--option VALUE or --option=VALUE; -- ends the options):\n"
    "  --json                     JSON on standard output: one object, or one per\n"
    "                             projector and line with several targets\n"
    "  --timeout SECONDS          end the whole command after this long\n"
    "  --reply-timeout SECONDS    the wait for each reply (default 1; PJLink 5,\n"
    "                             which also bounds opening the connection)\n"
    "  --retries N                resends of an unanswered command (default 1 on\n"
    "                             a network, 2 serial, 5 USB; PJLink resends none)\n"
    "  --password-file FILE       the PJLink password (the file's first line) for\n"
    "                             PJLink targets without a stored one\n"
    "  --version                  print the version\n"
    "\n"
    "The library's messages go to standard error; no window waits for an answer\n"
    "(windows only with LANTERRA_UI=qt).\n"
    "\n"
    "Exit status: 0 done (with several targets: every one done, else the status\n"
    "of the first one that failed, in the order given);\n"
    "  1...199  the library's error code without its sign: 1 the projector closed\n"
    "           the connection, 3 no projector response, 4/5 sending or receiving\n"
    "           failed, 7 unknown host, 8 connection failed, 10 the image file\n"
    "           does not exist, 11 it cannot be opened, 12 not an image format\n"
    "           pjctl knows, 13 the image is too large, 16 it cannot be converted,\n"
    "           20 no viewer, 22 libconvoria.so missing, 99 cancelled, 100...190\n"
    "           the projector refused (111: no such input); a PJLink projector\n"
    "           exits 1, 3, 4, 7 and 8 for the same network failures\n"
    "    2  bad command line\n"
    "  130  interrupted by Ctrl-C or SIGTERM (watch ends with 0 so)\n"
    "  201  --timeout ran out\n"
    "  202  libseekwire.so or one of its functions missing\n"
    "  203  no such device setting, or none to use\n"
    "  204  the projector is in standby (send)\n"
    "  205  the search failed\n"
    "  206  health: the projector reports a fault\n"
    "  207  the result could not be written to standard output\n"
    "  208  a projector's part of the command ended without a result (a crash)\n"
    "  209  the library's -2: no such port or connection\n"
    "  210  PJLink ERR1: the projector does not know the command\n"
    "  211  PJLink ERR2: a value the projector does not take (no such input)\n"
    "  212  PJLink ERR3: not now (standby, warming up, cooling down)\n"
    "  213  PJLink ERR4: the projector reports a failure of its own\n"
    "  214  PJLink ERRA: the password was refused, or none was given\n"
    "  215  PJLink: an answer that breaks the protocol\n"
    "  216  PJLink: the projector's class lacks the command (class 2 only, send,\n"
    "       OSD mute)\n"
    "  217  PJLink: the library failed (no socket, no session free)\n";

// One row per command word: the enum value, the word typed on the command line, and its --help
// text.
struct CommandInfo {
    Command command;
    const char* name;
    const char* usage;
};

// Searched front to back by findCommand, commandName, usageText and commandWord. Command::Overview
// has no row.
const CommandInfo kCommands[] = {
    {Command::Search, "search",
     "Usage: pjctl [--json] [--timeout SECONDS] search [--wait SECONDS] [--subnet CIDR]...\n"
     "                  [--save NAME]\n"
     "Searches the network for projectors (libseekwire.so, without its window) and\n"
     "lists each one found: name, address, power state and whether it can be\n"
     "selected (it answered the projector protocol). Projectors confirmed that way\n"
     "come first; two answers naming one address differently are flagged. The list\n"
     "says when it was cut at the library's limit of 101 entries. --wait sets how\n"
     "long it listens, --subnet (repeatable) where it asks; --timeout returns what\n"
     "was found so far. --save NAME stores the first selectable projector as a\n"
     "device setting of pjdevices. Takes no target. PJLink projectors that answer\n"
     "the class 2 search are listed after ours with their name, class and power,\n"
     "marked PJLink and never selectable (--password-file for those that ask one).\n"},
    {Command::Status, "status",
     "Usage: pjctl [TARGET...] [--json] [--timeout SECONDS] status [--problems]\n"
     "Prints the power state (on, standby, cooling), the input terminal and the\n"
     "picture, sound and on-screen display mutes. --problems prints only the\n"
     "projectors that did not answer; the exit status is the same.\n"},
    {Command::Power, "power",
     "Usage: pjctl [TARGET...] [--json] [--timeout SECONDS] power on|off [--wait]\n"
     "Switches the projector on, or off to standby. --wait returns once the\n"
     "projector reports the lamp on, or its cooling over, within --timeout.\n"},
    {Command::Input, "input",
     "Usage: pjctl [TARGET...] [--json] [--timeout SECONDS] input N|CODE|NAME\n"
     "Switches to input terminal N (1...255; pjctl info lists the terminals). A\n"
     "PJLink projector takes its input code (31: digital 1). A NAME (any case)\n"
     "is the input of that name (info lists them; PJLink class 2 names its\n"
     "inputs), else on PJLink the first input of that kind: rgb 1x, video 2x,\n"
     "hdmi 3x, storage 4x, network 5x. A projector without it fails alone and\n"
     "says which inputs it has.\n"},
    {Command::Mute, "mute",
     "Usage: pjctl [TARGET...] [--json] [--timeout SECONDS]\n"
     "       mute picture|sound|both|osd|all on|off\n"
     "Mutes (on) or unmutes (off) the picture, the sound, both, the on-screen\n"
     "display, or all three. video and audio name picture and sound as PJLink\n"
     "does; PJLink has no on-screen display mute (all mutes both there).\n"},
    {Command::Send, "send",
     "Usage: pjctl [TARGET...] [--json] [--timeout SECONDS] send IMAGE [--rotate N]\n"
     "Sends an image file (JPEG, PNG, BMP, GIF) to the projector's viewer and shows\n"
     "it; the image is converted and fitted to the projector's screen first.\n"
     "--rotate N turns it N quarter turns clockwise (0...3). The projector must be\n"
     "on. No transfer indicator is shown.\n"},
    {Command::Info, "info",
     "Usage: pjctl [TARGET...] [--json] [--timeout SECONDS] info\n"
     "Prints the projector's name, its lamp usage, its input terminals with their\n"
     "names and the size of its viewer screen (none without a viewer).\n"},
    {Command::Health, "health",
     "Usage: pjctl [TARGET...] [--json] [--timeout SECONDS] health [--problems]\n"
     "                                                              [--verbose]\n"
     "Prints one summary per projector: its name, its status (fine, a warning or a\n"
     "fault), the worst item of its error status, and its lamp and filter hours\n"
     "with the lamp's remaining time. --verbose prints each item (lamp, fan,\n"
     "temperature, cover, filter ...) as fine, a warning or a fault; JSON always\n"
     "holds them. Exit status 206 when anything is a fault. --problems prints only\n"
     "the projectors with a warning, a fault or no answer; the exit status is the\n"
     "same. Also called errors.\n"},
    {Command::Watch, "watch",
     "Usage: pjctl [TARGET...] [--json] [--timeout SECONDS] watch [--interval SECONDS]\n"
     "Asks each projector's state every --interval seconds (2 by default) and\n"
     "prints a line whenever its power, input, mutes or error status change, or it\n"
     "stops or starts answering. Runs until interrupted (Ctrl-C, SIGTERM) or until\n"
     "--timeout; both end it with exit status 0. A PJLink class 2 projector's\n"
     "status notices (UDP port 4352, or $LANTERRA_PJLINK_NOTICE_PORT) are taken\n"
     "too: a change it tells is printed at once, marked as told by the projector.\n"},
};

// Matching is exact and case-sensitive. "errors" is looked up as "health", so callers get the
// health row and its name.
const CommandInfo* findCommand(const std::string& word) {
    for (const auto& c : kCommands)
        if (word == c.name) return &c;
    if (word == "errors") return findCommand("health");
    return nullptr;
}

// from_chars rejects leading blanks and a plus sign, and the end check rejects trailing text.
// "3x", " 3" and "+3" all fail, as does a number too large for int; the range is inclusive.
std::optional<int> wholeNumber(const std::string& text, int low, int high) {
    int value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() || value < low ||
        value > high)
        return std::nullopt;
    return value;
}

// Converts seconds to milliseconds, rounded: "1.5" gives 1500, and "0.0001" rounds to 0 and is
// raised to 1. isfinite rejects "inf" and "nan", which from_chars accepts.
std::optional<int> timeoutMs(const std::string& text) {
    double seconds = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), seconds);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() ||
        !std::isfinite(seconds) || seconds <= 0 || seconds > kMaxTimeoutSeconds)
        return std::nullopt;
    return std::max(1, int(std::lround(seconds * 1000)));
}

// Only the exact lowercase words count; "On" or "1" return empty.
std::optional<bool> onOff(const std::string& word) {
    if (word == "on") return true;
    if (word == "off") return false;
    return std::nullopt;
}

// ADDRESS[:PORT]; a bracketed IPv6 address keeps its colons ([::1]:7142).
bool parseHost(const std::string& option, const std::string& text, Target& target,
               std::string& error) {
    // Without brackets or with no single colon, the whole text is the address and no port is
    // given.
    std::string address = text, port;
    if (!text.empty() && text.front() == '[') {
        const auto close = text.find(']');
        if (close == std::string::npos) {
            error = option + " \"" + text + "\" lacks the closing ]";
            return false;
        }
        // For "[::1]:7142" this gives the address "::1" and the port "7142", while "[::1]" alone
        // leaves the port empty.
        address = text.substr(1, close - 1);
        if (close + 1 < text.size()) {
            if (text[close + 1] != ':') {
                error = option + " \"" + text + "\": only :PORT may follow the ]";
                return false;
            }
            port = text.substr(close + 2);
        }
    } else if (auto colon = text.find(':');
               colon != std::string::npos && text.find(':', colon + 1) == std::string::npos) {
        address = text.substr(0, colon);
        port = text.substr(colon + 1);
    }
    if (address.empty()) {
        error = option + " needs an address";
        return false;
    }
    // Bytes at or below the space and DEL are refused; UTF-8 bytes above 0x7F pass.
    for (unsigned char c : address) {
        if (c <= ' ' || c == 0x7F) {
            error = option + " \"" + text + "\" holds a blank or a control character";
            return false;
        }
    }
    // The port is left as the caller set it unless one is given, so --pjlink keeps the default it
    // was handed.
    target.link = Link::Network;
    target.address = address;
    // A trailing colon with nothing after it ("host:") still sends the empty port to parseLanPort
    // instead of dropping it.
    if (!port.empty() || text.back() == ':') {
        const auto value = devset::parseLanPort(port, error);
        if (!value) return false;
        // Narrowed to uint16_t, as Target::port holds it.
        target.port = uint16_t(*value);
    }
    return true;
}

}  // namespace

// Gives "" for a command without a row in kCommands.
const char* commandName(Command command) {
    for (const auto& c : kCommands)
        if (c.command == command) return c.name;
    return "";
}

// Scans every argument, options and their values alike, and returns the first that names a
// command, in its table form, so "errors" gives "health".
std::string commandWord(const std::vector<std::string>& args) {
    for (const auto& a : args)
        if (const CommandInfo* info = findCommand(a)) return info->name;
    return "";
}

// Falls back to the overview for a command without its own usage text.
std::string usageText(Command command) {
    for (const auto& c : kCommands)
        if (c.command == command) return c.usage;
    return kOverview;
}

namespace {

// A long option's value may follow it or be joined to it with "=".
struct Option {
    std::string name;
    // Holds the text after "=" when the option was written joined. It can be present yet empty, as
    // in "--save=".
    std::optional<std::string> joined;
};

// Only arguments starting with "--" split, at the first "=": "--timeout=5" gives "--timeout" and
// "5". "-h" or a word containing "=" stays whole.
Option splitOption(const std::string& arg) {
    if (arg.rfind("--", 0) == 0) {
        if (const auto equals = arg.find('='); equals != std::string::npos)
            return {arg.substr(0, equals), arg.substr(equals + 1)};
    }
    return {arg, std::nullopt};
}

// Wraps timeoutMs with the shared message naming the option, such as "--interval must be a number
// of seconds above 0 (at most a day), not "x"".
std::optional<int> seconds(const std::string& option, const std::string& text, std::string& error) {
    const auto ms = timeoutMs(text);
    if (!ms)
        error =
            option + " must be a number of seconds above 0 (at most a day), not \"" + text + "\"";
    return ms;
}

// A subnet a.b.c.d/bits, as the search library takes it.
bool isSubnet(const std::string& text) {
    const auto slash = text.find('/');
    if (slash == std::string::npos) return false;
    int parts = 0;
    size_t at = 0;
    while (parts < 4) {
        // The first three parts end at a dot and the fourth at the slash.
        const auto end = text.find(parts < 3 ? '.' : '/', at);
        // A separator found beyond the first slash means the address part is short, as in
        // "1.2/3.4".
        if (end == std::string::npos || end > slash) return false;
        if (!wholeNumber(text.substr(at, end - at), 0, 255)) return false;
        ++parts;
        at = end + 1;
    }
    return at == slash + 1 && wholeNumber(text.substr(slash + 1), 0, 32).has_value();
}

// True when a target may be a PJLink projector: named so, or a stored
// setting, which may be of the PJLink kind.
bool mayReachPjLink(const Request& r) {
    // --all, --group and --device name stored settings, which may turn out to be PJLink devices,
    // so they count as well as --pjlink.
    return r.allDevices || !r.groups.empty() ||
           std::any_of(r.targets.begin(), r.targets.end(), [](const Target& t) {
               return t.link == Link::PjLink || t.link == Link::Device;
           });
}

// Accepts any number from_chars can read, including 0 and negatives. It only decides whether
// --wait takes the next argument, and the range is checked by seconds afterwards.
bool looksLikeSeconds(const std::string& text) {
    double value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return !text.empty() && ec == std::errc() && end == text.data() + text.size();
}

}  // namespace

// True for more than one target, for any selection that expands to several settings or found
// projectors, for watch, and for --problems, even with a single --host.
bool fansOut(const Request& request) {
    return request.targets.size() > 1 || request.allDevices || request.foundProjectors ||
           !request.groups.empty() || request.command == Command::Watch || request.problems;
}

std::string Target::label() const {
    switch (link) {
        case Link::Network:
            return (address.find(':') != std::string::npos ? "[" + address + "]" : address) + ":" +
                   std::to_string(port);
        case Link::Serial:
            return address;
        case Link::Device:
            return device;
        case Link::PjLink:
            return "pjlink:" + address + ":" + std::to_string(port);
        case Link::ActiveSetting:
            break;
    }
    // Reached for the active setting, which breaks out of the switch.
    return "active setting";
}

std::optional<Request> parseRequest(const std::vector<std::string>& args, std::string& error) {
    Request r;
    std::vector<std::string> words;
    // These options leave no mark of their own in r, so they are remembered for the checks after
    // the command is known.
    bool speedGiven = false, searchWaitGiven = false, intervalGiven = false;
    // --rotate may come before the command, so its value waits until the command is known to be
    // send.
    std::optional<int> rotation;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--") {
            // Everything after it is a word, even when it starts with a dash.
            words.insert(words.end(), args.begin() + std::ptrdiff_t(i) + 1, args.end());
            break;
        }
        const auto [a, joined] = splitOption(args[i]);
        // The init-captures copy the option's name and joined value. value returns the joined
        // value, or else takes the next argument and advances i so that the argument is not read
        // again as a word; with no argument left, it sets error.
        auto value = [&, a = a, joined = joined]() -> std::optional<std::string> {
            if (joined) return joined;
            if (i + 1 >= args.size()) {
                error = a + " needs a value";
                return std::nullopt;
            }
            return args[++i];
        };
        // Rejects a joined value on an option without one, as in "--json=1".
        auto flag = [&, a = a, joined = joined]() {
            if (!joined) return true;
            error = a + " takes no value";
            return false;
        };
        // "-h" is the only short option accepted; any other word starting with "-" and longer than
        // one character is an unknown option.
        if (a == "--help" || a == "-h") {
            if (!flag()) return std::nullopt;
            r.help = true;
        } else if (a == "--version") {
            if (!flag()) return std::nullopt;
            r.version = true;
        } else if (a == "--json") {
            if (!flag()) return std::nullopt;
            r.json = true;
        } else if (a == "--all") {
            if (!flag()) return std::nullopt;
            r.allDevices = true;
        } else if (a == "--found") {
            if (!flag()) return std::nullopt;
            r.foundProjectors = true;
        } else if (a == "--problems") {
            if (!flag()) return std::nullopt;
            r.problems = true;
        } else if (a == "--verbose") {
            if (!flag()) return std::nullopt;
            r.verbose = true;
        } else if (a == "--wait") {
            // power --wait waits for the lamp; search --wait SECONDS listens
            // that long.
            const bool withSeconds =
                joined || (i + 1 < args.size() && looksLikeSeconds(args[i + 1]));
            if (!withSeconds) {
                r.wait = true;
                // The flag form consumes no value, so the loop continues with the next argument.
                continue;
            }
            auto v = value();
            // The assignment inside the test stores the parsed milliseconds. A value such as "0"
            // or "-1" empties it and ends parsing with the message from seconds.
            if (!v || !(r.searchWaitMs = seconds(a, *v, error))) return std::nullopt;
            searchWaitGiven = true;
        } else if (a == "--timeout") {
            auto v = value();
            if (!v || !(r.timeoutMs = seconds(a, *v, error))) return std::nullopt;
        } else if (a == "--reply-timeout") {
            auto v = value();
            if (!v || !(r.replyTimeoutMs = seconds(a, *v, error))) return std::nullopt;
        } else if (a == "--interval") {
            auto v = value();
            if (!v) return std::nullopt;
            const auto ms = seconds(a, *v, error);
            if (!ms) return std::nullopt;
            r.intervalMs = *ms;
            intervalGiven = true;
        } else if (a == "--retries") {
            auto v = value();
            if (!v) return std::nullopt;
            // Bounds the count to 0 through 99; "100" or "two" empties retries and ends with the
            // message below.
            r.retries = wholeNumber(*v, 0, kMaxRetries);
            if (!r.retries) {
                error = "--retries must be a count of resends from 0 to " +
                        std::to_string(kMaxRetries) + ", not \"" + *v + "\"";
                return std::nullopt;
            }
        } else if (a == "--subnet") {
            auto v = value();
            if (!v) return std::nullopt;
            if (!isSubnet(*v)) {
                error = "--subnet must be an address and a prefix length (192.168.1.0/24), not \"" +
                        *v + "\"";
                return std::nullopt;
            }
            // --subnet may be repeated, and each subnet is kept in order.
            r.subnets.push_back(*v);
        } else if (a == "--save") {
            auto v = value();
            if (!v) return std::nullopt;
            if (v->empty()) {
                error = "--save needs a name for the device setting";
                return std::nullopt;
            }
            r.saveName = *v;
        } else if (a == "--host" || a == "--pjlink") {
            auto v = value();
            Target t;
            // The PJLink default port is set before parseHost, so an explicit ":PORT" still
            // overrides it.
            if (a == "--pjlink") t.port = kDefaultPjLinkPort;
            if (!v || !parseHost(a, *v, t, error)) return std::nullopt;
            // parseHost always marks the target Network, so a --pjlink target is switched to
            // PjLink afterwards.
            if (a == "--pjlink") t.link = Link::PjLink;
            r.targets.push_back(t);
        } else if (a == "--password-file") {
            auto v = value();
            if (!v) return std::nullopt;
            if (v->empty()) {
                error = "--password-file needs a file";
                return std::nullopt;
            }
            r.passwordFile = *v;
        } else if (a == "--serial") {
            auto v = value();
            if (!v) return std::nullopt;
            Target t;
            t.link = Link::Serial;
            if (v->rfind("/dev/", 0) == 0) {
                // A device path is opened as it is.
                t.address = *v;
            } else {
                std::string why;
                const auto port = devset::parseSerialPort(*v, why);
                if (!port) {
                    error = why + " (or a device path such as /dev/ttyUSB0)";
                    return std::nullopt;
                }
                // The number from parseSerialPort is one below the COM number it names: 0 becomes
                // "COM1".
                t.address = "COM" + std::to_string(*port + 1);
            }
            r.targets.push_back(t);
        } else if (a == "--speed") {
            auto v = value();
            if (!v) return std::nullopt;
            const auto speed = devset::parseSpeed(*v, error);
            if (!speed) return std::nullopt;
            // The speed goes to serial targets listed before --speed; a --serial given after it
            // keeps its own speed.
            for (auto& t : r.targets)
                if (t.link == Link::Serial) t.speed = *speed;
            speedGiven = true;
        } else if (a == "--device") {
            auto v = value();
            if (!v) return std::nullopt;
            if (v->empty()) {
                error = "--device needs a setting name or number";
                return std::nullopt;
            }
            Target t;
            t.link = Link::Device;
            t.device = *v;
            r.targets.push_back(t);
        } else if (a == "--group") {
            auto v = value();
            if (!v) return std::nullopt;
            if (v->empty()) {
                error = "--group needs a group's name (pjdevices groups lists them)";
                return std::nullopt;
            }
            r.groups.push_back(*v);
        } else if (a == "--rotate") {
            auto v = value();
            if (!v) return std::nullopt;
            rotation = wholeNumber(*v, 0, kMaxRotation);
            if (!rotation) {
                error = "--rotate must be 0, 1, 2 or 3 quarter turns, not \"" + *v + "\"";
                return std::nullopt;
            }
        } else if (a.size() > 1 && a[0] == '-') {
            error = "unknown option \"" + a + "\"";
            return std::nullopt;
        } else {
            words.push_back(a);
        }
    }
    // --version wins over a missing or unknown command, but a bad option earlier in the loop has
    // already failed.
    if (r.version) return r;
    if (words.empty()) {
        // --help alone returns before a command is set, so the caller can show the overview.
        if (r.help) return r;
        error = "no command given";
        return std::nullopt;
    }
    // The first word is the command wherever it stands, so targets and options may come before or
    // after it.
    const CommandInfo* info = findCommand(words[0]);
    if (!info) {
        error = "unknown command \"" + words[0] + "\"";
        return std::nullopt;
    }
    r.command = info->command;
    // Returning here skips the argument checks, so "power --help" needs no on or off.
    if (r.help) return r;  // the usage is wanted, whatever else is there

    const std::vector<std::string> rest(words.begin() + 1, words.end());
    // Requires exactly count words after the command; otherwise the error names the expected
    // shape.
    auto expect = [&](size_t count, const char* shape) {
        if (rest.size() == count) return true;
        error = std::string(info->name) + " takes " + shape;
        return false;
    };
    switch (r.command) {
        case Command::Search:
            // Any target or target selection is refused for search, which then falls through to
            // the no-arguments check.
            if (!r.targets.empty() || r.allDevices || r.foundProjectors || !r.groups.empty()) {
                error = "search takes no target: it looks for every projector";
                return std::nullopt;
            }
            [[fallthrough]];
        case Command::Status:
        case Command::Info:
        case Command::Health:
        case Command::Watch:
            // Extra words fail; for example, "status now" gives "status takes no arguments".
            if (!expect(0, "no arguments")) return std::nullopt;
            break;
        case Command::Power: {
            if (!expect(1, "on or off")) return std::nullopt;
            const auto on = onOff(rest[0]);
            if (!on) {
                error = "power takes on or off, not \"" + rest[0] + "\"";
                return std::nullopt;
            }
            r.on = *on;
            break;
        }
        case Command::Input: {
            if (!expect(1, "one input terminal number, or a PJLink input code or name"))
                return std::nullopt;
            // The word is kept as typed, so each projector can look a name up among its own
            // inputs.
            r.inputWord = rest[0];
            // A number is a terminal of ours (and a PJLink code when it has
            // that shape); any other word an input's name or kind, which
            // each projector looks up among its own.
            r.input = wholeNumber(rest[0], 1, kMaxInput).value_or(0);
            const bool digits =
                !rest[0].empty() && std::all_of(rest[0].begin(), rest[0].end(), [](char c) {
                    return std::isdigit(static_cast<unsigned char>(c));
                });
            // Only a digits-only word outside 1 to 255 fails, such as "0" or "256". "007" parses
            // as 7, and a word such as "hdmi" passes with input 0.
            if (rest[0].empty() || (digits && r.input == 0)) {
                error = "input must be a terminal number from 1 to 255 or an input's name, not \"" +
                        rest[0] + "\"";
                return std::nullopt;
            }
            break;
        }
        case Command::Mute: {
            // Every word mute takes, so that a short line says what is missing.
            constexpr const char* kMuteWords = "picture (video), sound (audio), both, osd or all";
            // The error text lists every word mute takes, so a line that is too short says what is
            // missing.
            if (!expect(2, (std::string(kMuteWords) + ", then on or off").c_str()))
                return std::nullopt;
            // video and audio stand for picture and sound; both sets two mutes and all sets three.
            const std::string& what = rest[0];
            // video, audio and both as PJLink calls them.
            if (what == "picture" || what == "video")
                r.mutes = {Mute::Picture};
            else if (what == "sound" || what == "audio")
                r.mutes = {Mute::Sound};
            else if (what == "both")
                r.mutes = {Mute::Picture, Mute::Sound};
            else if (what == "osd")
                r.mutes = {Mute::Osd};
            else if (what == "all")
                r.mutes = {Mute::Picture, Mute::Sound, Mute::Osd};
            else {
                error = std::string("mute takes ") + kMuteWords + ", not \"" + what + "\"";
                return std::nullopt;
            }
            // rest[1] is always there, since expect required two words.
            const auto on = onOff(rest[1]);
            if (!on) {
                error = "mute " + what + " takes on or off, not \"" + rest[1] + "\"";
                return std::nullopt;
            }
            r.on = *on;
            break;
        }
        case Command::Send:
            if (!expect(1, "one image file")) return std::nullopt;
            r.image = rest[0];
            // The word can only be empty when it is passed as an empty argument.
            if (r.image.empty()) {
                error = "send needs an image file";
                return std::nullopt;
            }
            break;
        // No words are checked for the overview.
        case Command::Overview:
            break;
    }
    if (rotation) {
        // --rotate is accepted only once the command turns out to be send.
        if (r.command != Command::Send) {
            error = "--rotate belongs to send";
            return std::nullopt;
        }
        r.rotation = *rotation;
    }
    const bool anySerial = std::any_of(r.targets.begin(), r.targets.end(),
                                       [](const Target& t) { return t.link == Link::Serial; });
    // The check looks at every target, so one serial target anywhere allows --speed.
    if (speedGiven && !anySerial) {
        error = "--speed belongs to --serial";
        return std::nullopt;
    }
    // Passes when the option was not given or fits the command; otherwise error names its owner,
    // as in "--interval belongs to watch".
    const auto belongs = [&](bool given, const char* option, bool fits, const char* owner) {
        if (!given || fits) return true;
        error = std::string(option) + " belongs to " + owner;
        return false;
    };
    const bool search = r.command == Command::Search;
    // r.wait is set only by the bare --wait and searchWaitGiven only by its seconds form, so each
    // form is checked against its own command.
    if (!belongs(r.wait, "--wait", r.command == Command::Power, "power") ||
        !belongs(searchWaitGiven, "--wait SECONDS", search, "search") ||
        !belongs(!r.subnets.empty(), "--subnet", search || r.foundProjectors,
                 "search and --found") ||
        !belongs(!r.saveName.empty(), "--save", search, "search") ||
        !belongs(intervalGiven, "--interval", r.command == Command::Watch, "watch") ||
        !belongs(r.problems, "--problems",
                 r.command == Command::Health || r.command == Command::Status,
                 "health and status") ||
        !belongs(r.verbose, "--verbose", r.command == Command::Health, "health") ||
        !belongs(!r.passwordFile.empty(), "--password-file", search || mayReachPjLink(r),
                 "PJLink targets (--pjlink, --device, --all) and search"))
        return std::nullopt;
    return r;
}

}  // namespace lanterra::pjctl::tool
