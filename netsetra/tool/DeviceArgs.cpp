/*
 * Turns the pjdevices command line into a checked DeviceCommand, and applies its field changes to
 * DeviceSetting records. parseDeviceCommand reads the verb and its target or file first. It then
 * reads each option through the single value checks, gathers the values in DeviceChanges, and
 * refuses mixes that no setting can take. A caller then checks the changes against the setting
 * they go into with changesFit before applyChanges writes them, because applyChanges checks
 * nothing itself. defaultSetting gives the starting record, defaultName a name from where a
 * setting is reached, describeSetting the text of one list line, and settingRef splits a SETTING
 * argument into a number and a name.
 */
#include "netsetra/tool/DeviceArgs.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstring>

#include "platform/fs/NoCase.h"

namespace lanterra::devset {

// The text printed for --help; parseDeviceCommand enforces the rules it states, such as a single
// device option and add needing one.
const char* const kUsage =
    "Usage: pjdevices COMMAND [OPTIONS]\n"
    "Keeps the list of projector connections (device settings) of the current user.\n"
    "\n"
    "Commands:\n"
    "  list [--json]             show the stored settings (* marks the active one)\n"
    "  add OPTIONS               add a setting at the end of the list\n"
    "  edit SETTING OPTIONS      change the given fields of a setting\n"
    "  select SETTING|none       make a setting the active one (or none)\n"
    "  remove SETTING            remove a setting (and take it out of its groups)\n"
    "  export FILE.json|FILE.csv write every setting of both kinds with its groups\n"
    "  import FILE [--replace]   add the settings of such a file, all or none;\n"
    "                            --replace puts them in place of every stored one\n"
    "  --help                    show this text\n"
    "SETTING is a setting number as shown by list (0, 1, ...) or a setting name in\n"
    "any case; name:TEXT names a setting whose name is a number (name:3). Two\n"
    "settings never share a name. A value may follow its option or be joined to it\n"
    "with = (--name=Hall).\n"
    "\n"
    "Options (add needs one of --serial, --lan, --host, --usb, --pjlink):\n"
    "  --name TEXT               setting name (up to 256 bytes)\n"
    "  --display-name TEXT       display name shown by the add-in\n"
    "  --serial COMn             serial port COM1...COM256 (or just n)\n"
    "  --speed BITS              serial speed: 1200 2400 4800 9600 19200 38400 57600 115200\n"
    "  --lan A.B.C.D             LAN projector at an IPv4 address\n"
    "  --host NAME               LAN projector by host name\n"
    "  --port N                  LAN port 1...65535 (default 7142)\n"
    "  --usb N                   USB projector number 1...127\n"
    "  --auto-search on|off      automatic search flag\n"
    "\n"
    "PJLink projectors (of any maker) are kept apart from the list, by name:\n"
    "  --pjlink HOST[:PORT]      a PJLink projector, port 4352 by default\n"
    "  --password-file FILE      its password: the file's first line, never given on\n"
    "                            the command line\n"
    "  --no-password             (edit) forget the stored password\n"
    "  list shows them after the list; edit, select and remove take their names.\n"
    "\n"
    "Groups of settings of either kind, reached with pjctl --group NAME:\n"
    "  add ... --group NAME      the added setting joins the group (repeatable)\n"
    "  group NAME [--add SETTING]... [--remove SETTING]...\n"
    "                            changes the group's members, then lists them\n"
    "  groups                    lists every group with its members\n";

// Splits a SETTING argument: "name:3" gives only the name "3", "2" gives the number 2 and also
// keeps "2" as the name, and "Hall" gives the name alone. An empty target is no digit string, so
// it comes back as an empty name.
SettingRef settingRef(const std::string& target) {
    const std::string prefix = kByNamePrefix;
    if (target.rfind(prefix, 0) == 0) return {std::nullopt, target.substr(prefix.size())};
    const bool digits =
        !target.empty() && target.find_first_not_of("0123456789") == std::string::npos;
    // Longer digit strings are no number of the list (it holds 100 at most).
    if (digits) return {target.size() <= 4 ? std::stoi(target) : 100000, target};
    return {std::nullopt, target};
}

namespace {

// The only serial speeds parseSpeed accepts, matched exactly.
constexpr uint32_t kSpeeds[] = {1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200};
// One byte of each text field stays free for the terminating zero that setText always writes.
constexpr size_t kMaxText = NETSETRA_NAME_SIZE - 1;

// A plain unsigned decimal number (no sign, no blanks), saturating far above
// every range checked here.
std::optional<uint64_t> decimal(const std::string& text) {
    // At most 18 digits keeps every accepted value below the uint64_t limit, so from_chars cannot
    // overflow; longer text is refused outright.
    if (text.empty() || text.size() > 18) return std::nullopt;
    uint64_t value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars takes no sign and no leading blank, and trailing text such as "12a" leaves end
    // short of the last byte, so both are refused.
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// Checks that text is a decimal number in the inclusive range low to high; the error quotes the
// value as given, e.g. the port must be a number from 1 to 65535, not "0".
std::optional<uint32_t> numberIn(const std::string& text, uint32_t low, uint32_t high,
                                 const std::string& what, std::string& error) {
    const auto value = decimal(text);
    if (!value || *value < low || *value > high) {
        error = what + " must be a number from " + std::to_string(low) + " to " +
                std::to_string(high) + ", not \"" + text + "\"";
        return std::nullopt;
    }
    return static_cast<uint32_t>(*value);
}

std::optional<std::string> checkText(const std::string& text, const std::string& what,
                                     std::string& error) {
    // The length is counted in bytes, not characters, because the field is a fixed char array.
    if (text.size() > kMaxText) {
        error = what + " is longer than " + std::to_string(kMaxText) + " bytes";
        return std::nullopt;
    }
    return text;
}

std::optional<std::string> checkHostName(const std::string& text, std::string& error) {
    if (text.empty()) {
        error = "the host name is empty";
        return std::nullopt;
    }
    for (unsigned char c : text) {
        // Space itself counts as a blank (c <= ' '), while bytes of 0x80 and above pass, so
        // non-ASCII host names are let through.
        if (c <= ' ' || c == 0x7F) {
            error = "the host name \"" + text + "\" holds a blank or a control character";
            return std::nullopt;
        }
    }
    // The length check comes last, after the character checks.
    return checkText(text, "the host name", error);
}

// Zeroes the whole field first so that no byte of an earlier value remains, then copies at most
// N-1 bytes. Longer text is cut here, though the checks above refuse it before it gets this far.
template <size_t N>
void setText(char (&field)[N], const std::string& text) {
    std::memset(field, 0, N);
    std::memcpy(field, text.data(), std::min(text.size(), N - 1));
}

}  // namespace

// True when any option was given at all, and edit uses it to refuse a call that changes nothing.
// noPassword alone counts as a change.
bool DeviceChanges::any() const {
    return name || anyOwnOnly() || pjlinkHost || passwordFile || noPassword;
}

// These are the options a PJLink setting cannot take; a PJLink host given together with any of
// them is refused after parsing.
bool DeviceChanges::anyOwnOnly() const {
    return displayName || device || commPort || speed || lanAddress || hostName || lanPort ||
           usbNumber || autoSearch;
}

// Splits at every dot, so "1.2.3" gives three parts and "1..2.3" gives an empty part, which
// decimal refuses.
std::optional<std::string> parseLanAddress(const std::string& text, std::string& error) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (true) {
        const size_t dot = text.find('.', start);
        parts.push_back(text.substr(start, dot == std::string::npos ? dot : dot - start));
        if (dot == std::string::npos) break;
        start = dot + 1;
    }
    if (parts.size() != 4) {
        error = "the LAN address \"" + text + "\" is not four numbers joined by dots (A.B.C.D)";
        return std::nullopt;
    }
    std::string stored;
    for (const std::string& part : parts) {
        const auto value = decimal(part);
        if (!value) {
            error = "the LAN address \"" + text + "\" has a part that is not a number: \"" + part +
                    "\"";
            return std::nullopt;
        }
        // Parts of up to 18 digits reach this check, so "0300" fails here while "0255" passes as
        // 255.
        if (*value > 255) {
            error = "the LAN address \"" + text + "\" has the part " + part + ", above 255";
            return std::nullopt;
        }
        if (!stored.empty()) stored += '.';
        stored += std::to_string(*value);  // "007" is stored as "7"
    }
    return stored;
}

std::optional<uint32_t> parseLanPort(const std::string& text, std::string& error) {
    return numberIn(text, 1, 65535, "the port", error);
}

// Accepts "COM3", "com3" or just "3" and returns the zero-based port, here 2; the range 1 to 256
// keeps the result within uint8_t.
std::optional<uint8_t> parseSerialPort(const std::string& text, std::string& error) {
    const std::string number = fs::startsWithNoCase(text, "com") ? text.substr(3) : text;
    const auto port = numberIn(number, 1, 256, "the serial port number", error);
    if (!port) {
        // The range message of numberIn is replaced so that it quotes the argument with its COM
        // prefix.
        error = "the serial port must be COM1 to COM256, not \"" + text + "\"";
        return std::nullopt;
    }
    return static_cast<uint8_t>(*port - 1);
}

std::optional<uint32_t> parseSpeed(const std::string& text, std::string& error) {
    const auto value = decimal(text);
    // Only an exact entry of kSpeeds passes; 9601 or an empty value is refused.
    if (value && std::find(std::begin(kSpeeds), std::end(kSpeeds), *value) != std::end(kSpeeds)) {
        return static_cast<uint32_t>(*value);
    }
    error = "the serial speed must be one of 1200 2400 4800 9600 19200 38400 57600 115200, not \"" +
            text + "\"";
    return std::nullopt;
}

std::optional<uint32_t> parseUsbNumber(const std::string& text, std::string& error) {
    // The usb prefix is taken as well, in any case, so "USB5" as written by export reads back as
    // 5.
    const std::string number = fs::startsWithNoCase(text, "usb") ? text.substr(3) : text;
    const auto usb = numberIn(number, 1, 127, "the USB number", error);
    if (!usb) error = "the USB number must be 1 to 127, not \"" + text + "\"";
    return usb;
}

// Builds the command in two steps: first the verb with its required second argument, then the
// options, each checked as it is read.
std::optional<DeviceCommand> parseDeviceCommand(const std::vector<std::string>& args,
                                                std::string& error) {
    DeviceCommand command;
    if (args.empty()) {
        error = "no command given";
        return std::nullopt;
    }
    // --help or -h anywhere, or help as the verb, wins over every other argument, even a bad one,
    // and returns the command with its default action Help.
    if (std::find(args.begin(), args.end(), "--help") != args.end() ||
        std::find(args.begin(), args.end(), "-h") != args.end() || args[0] == "help") {
        return command;
    }
    const std::string& verb = args[0];
    size_t next = 1;
    if (verb == "list") {
        command.action = Action::List;
    } else if (verb == "add") {
        command.action = Action::Add;
    } else if (verb == "export" || verb == "import") {
        command.action = verb == "export" ? Action::Export : Action::Import;
        // An argument starting with -- in the file position is taken as a missing file, not as a
        // file name.
        if (args.size() < 2 || args[1].starts_with("--")) {
            error = verb + " needs a file name (FILE.json or FILE.csv)";
            return std::nullopt;
        }
        command.file = args[1];
        next = 2;
    } else if (verb == "edit" || verb == "select" || verb == "remove") {
        command.action = verb == "edit"     ? Action::Edit
                         : verb == "select" ? Action::Select
                                            : Action::Remove;
        if (args.size() < 2 || args[1].starts_with("--")) {
            error = verb + " needs a setting number or name";
            return std::nullopt;
        }
        command.target = args[1];
        next = 2;
    } else {
        error = "unknown command \"" + verb + "\"";
        return std::nullopt;
    }

    // Only add and edit take setting options; the other verbs take at most their one flag.
    const bool takesOptions = command.action == Action::Add || command.action == Action::Edit;
    DeviceChanges& c = command.changes;
    int deviceOptions = 0;
    for (size_t i = next; i < args.size(); ++i) {
        std::string option = args[i];
        // Each flag belongs to one verb: --json to list, --replace to import and --no-password to
        // edit. On another verb it falls through to the checks below and is refused.
        const bool flag = (command.action == Action::List && option == "--json") ||
                          (command.action == Action::Import && option == "--replace") ||
                          (command.action == Action::Edit && option == "--no-password");
        if (flag) {
            command.json |= option == "--json";
            command.replace |= option == "--replace";
            c.noPassword |= option == "--no-password";
            continue;
        }
        if (!takesOptions) {
            error = verb + " takes no options or further arguments: \"" + option + "\"";
            return std::nullopt;
        }
        if (!option.starts_with("--")) {
            error = "unexpected argument \"" + option + "\"";
            return std::nullopt;
        }
        std::optional<std::string> joined;
        // "--name=Hall" becomes the option "--name" with the value "Hall"; "--name=" gives an
        // empty value, which is kept as it is.
        if (const auto equals = option.find('='); equals != std::string::npos) {
            joined = option.substr(equals + 1);
            option.erase(equals);
        }
        static const char* const kKnown[] = {
            "--name", "--display-name", "--serial",      "--speed",  "--lan",          "--host",
            "--port", "--usb",          "--auto-search", "--pjlink", "--password-file"};
        if (std::find(std::begin(kKnown), std::end(kKnown), option) == std::end(kKnown)) {
            error = "unknown setting option \"" + option + "\"";
            return std::nullopt;
        }
        // A spaced value is the next argument whatever it holds, so "--name --lan" makes "--lan"
        // the name.
        if (!joined && i + 1 >= args.size()) {
            error = option + " needs a value";
            return std::nullopt;
        }
        const std::string value = joined ? *joined : args[++i];
        bool ok = true;
        if (option == "--name") {
            ok = (c.name = checkText(value, "the name", error)).has_value();
        } else if (option == "--display-name") {
            ok = (c.displayName = checkText(value, "the display name", error)).has_value();
        } else if (option == "--serial") {
            ok = (c.commPort = parseSerialPort(value, error)).has_value();
            c.device = NETSETRA_SERIAL;
            ++deviceOptions;
        } else if (option == "--speed") {
            ok = (c.speed = parseSpeed(value, error)).has_value();
        } else if (option == "--lan") {
            ok = (c.lanAddress = parseLanAddress(value, error)).has_value();
            c.device = NETSETRA_LAN;
            ++deviceOptions;
        } else if (option == "--host") {
            ok = (c.hostName = checkHostName(value, error)).has_value();
            c.device = NETSETRA_LAN;
            ++deviceOptions;
        } else if (option == "--port") {
            ok = (c.lanPort = parseLanPort(value, error)).has_value();
        } else if (option == "--usb") {
            ok = (c.usbNumber = parseUsbNumber(value, error)).has_value();
            c.device = NETSETRA_USB;
            ++deviceOptions;
        } else if (option == "--auto-search") {
            if (value == "on" || value == "off") {
                c.autoSearch = value == "on";
            } else {
                error = "--auto-search takes on or off, not \"" + value + "\"";
                ok = false;
            }
        } else if (option == "--pjlink") {
            // The last colon splits host from port: "proj:4352" gives host "proj" and port 4352.
            // With no colon the whole value is the host and pjlinkPort stays empty.
            const auto colon = value.rfind(':');
            ok = (c.pjlinkHost = checkHostName(value.substr(0, colon), error)).has_value();
            if (ok && colon != std::string::npos)
                ok = (c.pjlinkPort = parseLanPort(value.substr(colon + 1), error)).has_value();
            // The check's own text is kept after the prefix, so the message says both what
            // --pjlink needs and what failed.
            if (!ok) error = "--pjlink needs a host, with :PORT when not 4352: " + error;
            // PJLink counts as a device option, so it satisfies add and cannot be mixed with
            // --serial or the others.
            ++deviceOptions;
        } else if (option == "--password-file") {
            // Only the path is kept; no file is opened while parsing.
            c.passwordFile = value;
        }
        if (!ok) return std::nullopt;
    }
    // These checks run after every option is read, so the order of options on the command line
    // does not matter.
    if (c.pjlinkHost && c.anyOwnOnly()) {
        error =
            "a PJLink setting takes --name, --password-file and --no-password besides "
            "--pjlink";
        return std::nullopt;
    }
    // On add a password file needs --pjlink. On edit it passes here, because the parser never
    // looks at the stored target.
    if (command.action == Action::Add && c.passwordFile && !c.pjlinkHost) {
        error = "--password-file is for PJLink settings (--pjlink)";
        return std::nullopt;
    }
    if (c.passwordFile && c.noPassword) {
        error = "give --password-file or --no-password, not both";
        return std::nullopt;
    }
    if (deviceOptions > 1) {
        error = "give only one of --serial, --lan, --host, --usb and --pjlink";
        return std::nullopt;
    }
    if (command.action == Action::Add && deviceOptions == 0) {
        error = "add needs one of --serial, --lan, --host, --usb and --pjlink";
        return std::nullopt;
    }
    if (command.action == Action::Edit && !c.any()) {
        error = "edit needs at least one option to change";
        return std::nullopt;
    }
    return command;
}

// Zeroes the whole record, fields not named here included, then sets the name, speed, LAN address
// and port that a fresh setting starts with.
DeviceSetting defaultSetting() {
    DeviceSetting s;
    std::memset(&s, 0, sizeof s);
    setText(s.SettingName, "SettingName");
    s.HistSpeed = 38400;
    setText(s.LanAddress, "...");
    s.LanPortNo = 7142;
    return s;
}

bool changesFit(const DeviceChanges& c, const DeviceSetting& s, std::string& error) {
    const uint8_t device = c.device.value_or(s.SelectDevice);
    if (c.lanPort && device != NETSETRA_LAN) {
        error = "--port is for LAN settings (--lan or --host)";
        return false;
    }
    if (c.speed && device != NETSETRA_SERIAL) {
        error = "--speed is for serial settings (--serial)";
        return false;
    }
    return true;
}

// Writes only the fields that were given and checks nothing, so changesFit must run first. It is
// changesFit that refuses --usb 5 --port 80, where lanPort would otherwise overwrite the USB
// number below.
void applyChanges(const DeviceChanges& c, DeviceSetting& s) {
    if (c.device) {
        // A USB setting keeps its number in the port field: coming back from
        // USB the LAN port starts over at the default.
        if (s.SelectDevice == NETSETRA_USB && *c.device != NETSETRA_USB) s.LanPortNo = 7142;
        s.SelectDevice = *c.device;
    }
    if (c.name) setText(s.SettingName, *c.name);
    if (c.commPort) {
        // Both port fields take the new port.
        s.CommPort = *c.commPort;
        s.HistCommPort = *c.commPort;
    }
    if (c.speed) s.HistSpeed = *c.speed;
    // lanAddress and hostName each switch LanType; the device option count lets at most one of
    // them be given.
    if (c.lanAddress) {
        s.LanType = 0;
        setText(s.LanAddress, *c.lanAddress);
    }
    if (c.hostName) {
        s.LanType = 1;
        setText(s.HostName, *c.hostName);
    }
    if (c.usbNumber) s.LanPortNo = *c.usbNumber;
    if (c.lanPort) s.LanPortNo = *c.lanPort;
    if (c.autoSearch) s.AutoSearch = *c.autoSearch ? 1 : 0;
}

// Reads the text fields with strnlen, so a field filled to its last byte without a terminator is
// still read within its size. CommPort is zero-based, so port 2 is named "COM3".
std::string defaultName(const DeviceSetting& s) {
    switch (s.SelectDevice) {
        case NETSETRA_SERIAL:
            return "COM" + std::to_string(s.CommPort + 1);
        case NETSETRA_LAN:
            return s.LanType
                       ? std::string(s.HostName, strnlen(s.HostName, sizeof s.HostName))
                       : std::string(s.LanAddress, strnlen(s.LanAddress, sizeof s.LanAddress));
        case NETSETRA_USB:
            return "USB" + std::to_string(s.LanPortNo);
    }
    // A device kind outside the three falls back to the same name that defaultSetting gives.
    return "SettingName";
}

std::string describeSetting(const DeviceSetting& s) {
    const std::string address(s.LanAddress, strnlen(s.LanAddress, sizeof s.LanAddress));
    const std::string host(s.HostName, strnlen(s.HostName, sizeof s.HostName));
    std::string text;
    switch (s.SelectDevice) {
        case NETSETRA_SERIAL:
            text = "serial COM" + std::to_string(s.CommPort + 1) + " at " +
                   std::to_string(s.HistSpeed) + " bit/s";
            break;
        case NETSETRA_LAN:
            text = "LAN " + (s.LanType ? host : address) + " port " + std::to_string(s.LanPortNo);
            break;
        case NETSETRA_USB:
            text = "USB" + std::to_string(s.LanPortNo);
            break;
        default:
            // The raw value is shown so that a record of another kind still gets a list line.
            text = "unknown device kind " + std::to_string(s.SelectDevice);
    }
    if (s.AutoSearch) text += ", auto search";
    return text;
}

}  // namespace lanterra::devset
