/*
 * Parses pjctl's command line into a Request and holds the usage texts. parseRequest makes one
 * pass over the arguments: it takes options with their values wherever they stand and collects
 * every other word. The first word then picks a command from kCommands, and the remaining words
 * are checked against that command's shape. Rules that span several options (one target only,
 * --rotate only with send, --speed only with --serial) are checked after all arguments are seen,
 * so their order on the line does not matter. Every failure returns nullopt with a sentence in
 * error naming the bad argument.
 */
#include "pjctl/tool/ToolArgs.h"

#include <charconv>
#include <cmath>

#include "devset/tool/DeviceArgs.h"

namespace lanterra::pjctl::tool {

namespace {

// The upper bound of input N; the lower bound 1 is given where input is parsed.
constexpr int kMaxInput = 255;
constexpr int kMaxRotation = 3;
// A day in seconds, the largest --timeout accepted.
constexpr double kMaxTimeoutSeconds = 24 * 60 * 60;

// Printed by usageText for any command without an entry of its own, Overview included.
const char* const kOverview =
    "Usage: pjctl [TARGET] [--json] [--timeout SECONDS] COMMAND [ARGUMENTS]\n"
    "Controls a projector through libquorvex.so.\n"
    "\n"
    "Commands:\n"
    "  search                     list the projectors on the network\n"
    "  status                     power, input and mutes\n"
    "  power on|off               switch the projector on or to standby\n"
    "  input N                    switch to input terminal N (1...255)\n"
    "  mute picture|sound|osd|all on|off\n"
    "                             mute or unmute the picture, the sound, the\n"
    "                             on-screen display, or all three\n"
    "  send IMAGE [--rotate N]    show an image file on the projector's viewer\n"
    "  info                       name, lamp usage, input terminals, viewer screen\n"
    "  COMMAND --help             the usage of one command\n"
    "\n"
    "Target (one of them; without one, the active device setting of pjdevices):\n"
    "  --host ADDRESS[:PORT]      network projector (port 7142 by default)\n"
    "  --serial COMn [--speed N]  serial projector (38400 bit/s by default)\n"
    "  --device NAME              a stored device setting, by name or number\n"
    "\n"
    "Output:\n"
    "  --json                     one JSON object on standard output\n"
    "  --timeout SECONDS          end the whole command after this long\n"
    "\n"
    "The library's messages go to standard error; no window waits for an answer\n"
    "(windows only with LANTERRA_UI=qt).\n"
    "Exit status: 0 done; 1...199 the library's error code without its sign\n"
    "(3: no projector response, 8: connection failed, 99: cancelled, 100...190:\n"
    "the projector refused); 200 bad command line; 201 timed out; 202\n"
    "libseekwire.so or one of its functions missing; 203 no such device setting;\n"
    "204 the projector is in standby (send); 205 the search failed.\n";

// Ties a command to the word that selects it and to its --help text.
struct CommandInfo {
    Command command;
    const char* name;
    const char* usage;
};

// findCommand, commandName and usageText all scan this table; Overview has no entry, so it has no
// word, and commandName returns "" for it.
const CommandInfo kCommands[] = {
    {Command::Search, "search",
     "Usage: pjctl [--json] [--timeout SECONDS] search\n"
     "Searches the network for projectors (libseekwire.so, without its window) and\n"
     "lists each one found: name, address, power state and whether it can be\n"
     "selected (it answered the projector protocol). Takes no target.\n"},
    {Command::Status, "status",
     "Usage: pjctl [TARGET] [--json] [--timeout SECONDS] status\n"
     "Prints the power state (on, standby, cooling), the input terminal and the\n"
     "picture, sound and on-screen display mutes.\n"},
    {Command::Power, "power",
     "Usage: pjctl [TARGET] [--json] [--timeout SECONDS] power on|off\n"
     "Switches the projector on, or off to standby.\n"},
    {Command::Input, "input",
     "Usage: pjctl [TARGET] [--json] [--timeout SECONDS] input N\n"
     "Switches to input terminal N (1...255; pjctl info lists the terminals).\n"},
    {Command::Mute, "mute",
     "Usage: pjctl [TARGET] [--json] [--timeout SECONDS] mute picture|sound|osd|all on|off\n"
     "Mutes (on) or unmutes (off) the picture, the sound, the on-screen display,\n"
     "or all three.\n"},
    {Command::Send, "send",
     "Usage: pjctl [TARGET] [--json] [--timeout SECONDS] send IMAGE [--rotate N]\n"
     "Sends an image file (JPEG, PNG, BMP, GIF) to the projector's viewer and shows\n"
     "it; the image is converted and fitted to the projector's screen first.\n"
     "--rotate N turns it N quarter turns clockwise (0...3). The projector must be\n"
     "on. The transfer indicator is recorded headless, or shown with LANTERRA_UI=qt.\n"},
    {Command::Info, "info",
     "Usage: pjctl [TARGET] [--json] [--timeout SECONDS] info\n"
     "Prints the projector's name, its lamp usage, its input terminals with their\n"
     "names and the size of its viewer screen.\n"},
};

// An exact, case-sensitive match, so "Status" is an unknown command.
const CommandInfo* findCommand(const std::string& word) {
    for (const auto& c : kCommands)
        if (word == c.name) return &c;
    return nullptr;
}

// The whole text must be a base-10 number in low...high; "", "3x", " 3" and "+3" are refused,
// because from_chars takes neither leading blanks nor a plus sign.
std::optional<int> wholeNumber(const std::string& text, int low, int high) {
    int value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() || value < low ||
        value > high)
        return std::nullopt;
    return value;
}

// Seconds as a decimal number; for example, "2.5" gives 2500 ms. Zero, negatives, inf, nan and
// anything above 86400 are refused.
std::optional<int> timeoutMs(const std::string& text) {
    double seconds = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), seconds);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() ||
        !std::isfinite(seconds) || seconds <= 0 || seconds > kMaxTimeoutSeconds)
        return std::nullopt;
    // Rounds to the nearest millisecond but never below 1, so "0.0001" gives 1 ms rather than 0.
    return std::max(1, int(std::lround(seconds * 1000)));
}

std::optional<bool> onOff(const std::string& word) {
    if (word == "on") return true;
    if (word == "off") return false;
    return std::nullopt;
}

// ADDRESS[:PORT]; a bracketed IPv6 address keeps its colons ([::1]:7142).
bool parseHost(const std::string& text, Target& target, std::string& error) {
    // Bracketed, "[::1]:7142" gives address "::1" and port "7142". Unbracketed text with one colon
    // splits there; with two or more colons, as in "fe80::1", the whole text is the address and
    // there is no port.
    std::string address = text, port;
    if (!text.empty() && text.front() == '[') {
        const auto close = text.find(']');
        if (close == std::string::npos) {
            error = "--host \"" + text + "\" lacks the closing ]";
            return false;
        }
        address = text.substr(1, close - 1);
        if (close + 1 < text.size()) {
            if (text[close + 1] != ':') {
                error = "--host \"" + text + "\": only :PORT may follow the ]";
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
        error = "--host needs an address";
        return false;
    }
    // Spaces, control characters and DEL in the address are refused; bytes above 0x7F pass.
    for (unsigned char c : address) {
        if (c <= ' ' || c == 0x7F) {
            error = "--host \"" + text + "\" holds a blank or a control character";
            return false;
        }
    }
    target.link = Link::Network;
    target.address = address;
    // A trailing colon, as in "host:", still hands the empty port to parseLanPort, so it is
    // refused rather than ignored; without a port, target.port keeps its default.
    if (!port.empty() || text.back() == ':') {
        const auto value = devset::parseLanPort(port, error);
        if (!value) return false;
        target.port = uint16_t(*value);
    }
    return true;
}

// The first target option sets the link; the same option again is allowed and its last value wins,
// while a different one is an error.
bool setLink(Request& r, Link link, const std::string& option, std::string& error) {
    if (r.target.link != Link::ActiveSetting && r.target.link != link) {
        error = option + ": give only one of --host, --serial, --device";
        return false;
    }
    r.target.link = link;
    return true;
}

}  // namespace

const char* commandName(Command command) {
    for (const auto& c : kCommands)
        if (c.command == command) return c.name;
    return "";
}

// Unknown commands and Overview get the general usage.
std::string usageText(Command command) {
    for (const auto& c : kCommands)
        if (c.command == command) return c.usage;
    return kOverview;
}

std::optional<Request> parseRequest(const std::vector<std::string>& args, std::string& error) {
    Request r;
    std::vector<std::string> words;
    bool speedGiven = false;
    std::optional<int> rotation;
    // i is the only cursor, and value() advances it past an option's value.
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Takes the next argument whatever it looks like, so "--device --json" uses "--json" as
        // the setting name.
        auto value = [&]() -> std::optional<std::string> {
            if (i + 1 >= args.size()) {
                error = a + " needs a value";
                return std::nullopt;
            }
            return args[++i];
        };
        // --help only marks the request; parsing goes on so that the usage shown can be that of
        // the command named.
        if (a == "--help" || a == "-h") {
            r.help = true;
        } else if (a == "--json") {
            r.json = true;
        } else if (a == "--timeout") {
            auto v = value();
            if (!v) return std::nullopt;
            r.timeoutMs = timeoutMs(*v);
            if (!r.timeoutMs) {
                error = "--timeout must be a number of seconds above 0 (at most a day), not \"" +
                        *v + "\"";
                return std::nullopt;
            }
        } else if (a == "--host") {
            auto v = value();
            if (!v || !setLink(r, Link::Network, a, error) || !parseHost(*v, r.target, error))
                return std::nullopt;
        } else if (a == "--serial") {
            auto v = value();
            if (!v || !setLink(r, Link::Serial, a, error)) return std::nullopt;
            const auto port = devset::parseSerialPort(*v, error);
            if (!port) return std::nullopt;
            // The number from parseSerialPort is shown one higher: a returned 0 becomes "COM1".
            r.target.address = "COM" + std::to_string(*port + 1);
        } else if (a == "--speed") {
            auto v = value();
            if (!v) return std::nullopt;
            const auto speed = devset::parseSpeed(*v, error);
            if (!speed) return std::nullopt;
            r.target.speed = *speed;
            speedGiven = true;
        } else if (a == "--device") {
            auto v = value();
            if (!v || !setLink(r, Link::Device, a, error)) return std::nullopt;
            if (v->empty()) {
                error = "--device needs a setting name or number";
                return std::nullopt;
            }
            // Kept as given; the lookup by name or number happens elsewhere.
            r.target.device = *v;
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
    // With no words, --help alone still makes a valid request; without --help the line is refused.
    if (words.empty()) {
        if (r.help) return r;
        error = "no command given";
        return std::nullopt;
    }
    const CommandInfo* info = findCommand(words[0]);
    if (!info) {
        error = "unknown command \"" + words[0] + "\"";
        return std::nullopt;
    }
    r.command = info->command;
    // Extra or wrong arguments go unchecked once --help is given, so "pjctl power maybe --help"
    // prints power's usage; an unknown command is still refused above.
    if (r.help) return r;  // the usage is wanted, whatever else is there

    // The words after the command; their count and content are checked per command below.
    const std::vector<std::string> rest(words.begin() + 1, words.end());
    auto expect = [&](size_t count, const char* shape) {
        if (rest.size() == count) return true;
        error = std::string(info->name) + " takes " + shape;
        return false;
    };
    switch (r.command) {
        case Command::Search:
            if (r.target.link != Link::ActiveSetting) {
                error = "search takes no target: it looks for every projector";
                return std::nullopt;
            }
            // search also takes no arguments, checked after its own target check.
            [[fallthrough]];
        case Command::Status:
        case Command::Info:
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
            if (!expect(1, "one input terminal number")) return std::nullopt;
            const auto input = wholeNumber(rest[0], 1, kMaxInput);
            if (!input) {
                error = "input must be a terminal number from 1 to 255, not \"" + rest[0] + "\"";
                return std::nullopt;
            }
            r.input = *input;
            break;
        }
        case Command::Mute: {
            if (!expect(2, "picture, sound, osd or all, then on or off")) return std::nullopt;
            const std::string& what = rest[0];
            if (what == "picture")
                r.mutes = {Mute::Picture};
            else if (what == "sound")
                r.mutes = {Mute::Sound};
            else if (what == "osd")
                r.mutes = {Mute::Osd};
            else if (what == "all")
                r.mutes = {Mute::Picture, Mute::Sound, Mute::Osd};
            else {
                error = "mute takes picture, sound, osd or all, not \"" + what + "\"";
                return std::nullopt;
            }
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
            if (r.image.empty()) {
                error = "send needs an image file";
                return std::nullopt;
            }
            break;
        case Command::Overview:
            break;
    }
    // --rotate is judged only once the command is known, so it may come before or after send.
    if (rotation) {
        if (r.command != Command::Send) {
            error = "--rotate belongs to send";
            return std::nullopt;
        }
        r.rotation = *rotation;
    }
    // --speed may stand before --serial on the line; only the final link decides.
    if (speedGiven && r.target.link != Link::Serial) {
        error = "--speed belongs to --serial";
        return std::nullopt;
    }
    return r;
}

}  // namespace lanterra::pjctl::tool
