/*
 * Exports the stored settings of both kinds to JSON or CSV, and reads such files back for import.
 * Every setting passes through DeviceRow, a flat row of text fields. rowsOf builds rows from
 * StoredDevices together with their groups, writeDeviceRows turns rows into text, and
 * readDeviceRows parses a file back into rows that remember the line they came from. checkImport
 * then turns each row into a setting of ours or a PJLink setting, rebuilding ours through the same
 * add command line that pjdevices parses. It gathers every error rather than stopping at the
 * first, so a file is taken whole or not at all.
 */
#include "netsetra/tool/DeviceFile.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <nlohmann/json.hpp>

#include "netsetra/tool/DeviceArgs.h"
#include "platform/fs/NoCase.h"

namespace lanterra::devset {

namespace {

using Json = nlohmann::ordered_json;

// The columns of a CSV file and the keys of a JSON object, in the order
// written.
constexpr const char* kName = "name";
constexpr const char* kProtocol = "protocol";
constexpr const char* kAddress = "address";
constexpr const char* kPort = "port";
constexpr const char* kSpeed = "speed";
constexpr const char* kAutoSearch = "auto_search";
constexpr const char* kDisplayName = "display_name";
constexpr const char* kPasswordFile = "password_file";
constexpr const char* kGroups = "groups";
// The order of kColumns is the CSV header that writeDeviceRows writes, and the set of names that
// both readers accept; csvRows takes the columns in any order.
constexpr const char* kColumns[] = {kName,       kProtocol,    kAddress,      kPort,  kSpeed,
                                    kAutoSearch, kDisplayName, kPasswordFile, kGroups};
// Groups share one CSV field.
constexpr char kGroupSeparator = ';';
// A file that starts with this mark has it removed by readDeviceRows before parsing.
constexpr const char* kUtf8Mark = "\xEF\xBB\xBF";

std::string lineText(int line) {
    return "line " + std::to_string(line) + ": ";
}

// Every byte below space counts, and DEL too, so tabs and line breaks are control characters here.
bool hasControl(const std::string& text) {
    return std::any_of(text.begin(), text.end(),
                       [](unsigned char c) { return c < ' ' || c == 0x7F; });
}

// Only spaces and tabs are trimmed; text made of nothing else gives an empty string.
std::string trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// Reads a fixed char field that may lack a terminator, stopping after room bytes.
std::string field(const char* text, size_t room) {
    return std::string(text, strnlen(text, room));
}

// Serial rows get a COMn address and a speed, and USB rows get USBn. Every other kind is written
// as LAN with its host or address and its port, while protocol keeps the DeviceRow default.
DeviceRow rowOfOwn(const OwnSetting& s) {
    const DeviceSetting& r = s.record;
    DeviceRow row;
    row.name = settingNameOf(r);
    switch (r.SelectDevice) {
        case NETSETRA_SERIAL:
            row.address = "COM" + std::to_string(r.CommPort + 1);
            row.speed = std::to_string(r.HistSpeed);
            break;
        case NETSETRA_USB:
            row.address = "USB" + std::to_string(r.LanPortNo);
            break;
        default:
            row.address = r.LanType ? field(r.HostName, sizeof r.HostName)
                                    : field(r.LanAddress, sizeof r.LanAddress);
            row.port = std::to_string(r.LanPortNo);
    }
    // Our settings always get on or off, so their auto_search is never null in JSON.
    row.autoSearch = r.AutoSearch ? "on" : "off";
    row.displayName = s.displayName;
    return row;
}

// PJLink rows carry only name, protocol, host and port; no password is written and auto_search
// stays empty.
DeviceRow rowOfPjLink(const PjLinkSetting& s) {
    DeviceRow row;
    row.name = s.name;
    row.protocol = kPjLinkProtocol;
    row.address = s.host;
    row.port = std::to_string(s.port);
    return row;
}

// A number written as a number, so that the JSON reads as such.
Json numberOrText(const std::string& text) {
    // An empty field becomes null, and "7142" becomes the number 7142. Text with other characters,
    // or of ten digits or more, stays a string, so stoul cannot overflow.
    if (text.empty()) return nullptr;
    if (text.find_first_not_of("0123456789") == std::string::npos && text.size() < 10)
        return std::stoul(text);
    return text;
}

Json textOrNull(const std::string& text) {
    return text.empty() ? Json() : Json(text);
}

Json rowJson(const DeviceRow& row) {
    Json out;
    out[kName] = row.name;
    out[kProtocol] = row.protocol;
    out[kAddress] = row.address;
    out[kPort] = numberOrText(row.port);
    out[kSpeed] = numberOrText(row.speed);
    // auto_search is a JSON boolean in the file and "on" or "off" only in the row.
    out[kAutoSearch] = row.autoSearch.empty() ? Json() : Json(row.autoSearch == "on");
    out[kDisplayName] = textOrNull(row.displayName);
    out[kPasswordFile] = textOrNull(row.passwordFile);
    out[kGroups] = row.groups;
    return out;
}

// Quotes a field that holds a comma, quote or line break, and one with a space at either end,
// since csvRecords trims unquoted fields. Inner quotes are doubled, so Hall "A" is written as
// "Hall ""A""".
std::string csvField(const std::string& text) {
    const bool quote = text.find_first_of(",\"\r\n") != std::string::npos ||
                       (!text.empty() && (text.front() == ' ' || text.back() == ' '));
    if (!quote) return text;
    std::string out = "\"";
    for (char c : text) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

// CSV records: fields split at commas, quotes doubled inside quoted fields,
// line breaks allowed there. Each record carries the line it starts on.
struct CsvRecord {
    int line = 0;
    std::vector<std::string> fields;
};

// Reads the text one character at a time. quoted is true inside quotes, wasQuoted marks a field
// that had quotes so that its spaces are kept, and line counts the line breaks read so far, those
// inside quotes too, so each record carries the line it starts on.
std::optional<std::vector<CsvRecord>> csvRecords(const std::string& text, std::string& error) {
    std::vector<CsvRecord> out;
    CsvRecord record{1, {}};
    std::string value;
    bool quoted = false, wasQuoted = false;
    int line = 1, quoteLine = 0;
    auto endField = [&] {
        record.fields.push_back(wasQuoted ? value : trimmed(value));
        value.clear();
        wasQuoted = false;
    };
    auto endRecord = [&] {
        endField();
        // A record of one empty field is an empty or blank line and is dropped, so blank lines and
        // a final line break make no row.
        const bool blank = record.fields.size() == 1 && record.fields[0].empty();
        if (!blank) out.push_back(std::move(record));
        // The next record starts on the line after the break that ends this one; endRecord runs
        // before line is counted up.
        record = CsvRecord{line + 1, {}};
    };
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            // A doubled quote inside quotes is one literal quote.
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
                value += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                if (c == '\n') ++line;
                value += c;
            }
        } else if (c == '"' && trimmed(value).empty()) {
            quoted = wasQuoted = true;
            quoteLine = line;
            value.clear();
        } else if (c == ',') {
            endField();
        } else if (c == '\n') {
            endRecord();
            ++line;
        } else if (c != '\r') {
            value += c;
        }
    }
    // A quote left open is reported at the line where it opened.
    if (quoted) {
        error = lineText(quoteLine) + "a quoted field is not closed";
        return std::nullopt;
    }
    // The last record needs no line break after it.
    endRecord();
    return out;
}

// Splits at ';', trimming each name and dropping empty ones: "Hall; Lab;;" gives Hall and Lab, and
// empty text gives no groups.
std::vector<std::string> splitGroups(const std::string& text) {
    std::vector<std::string> out;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find(kGroupSeparator, start);
        if (end == std::string::npos) end = text.size();
        const std::string name = trimmed(text.substr(start, end - start));
        if (!name.empty()) out.push_back(name);
        start = end + 1;
    }
    return out;
}

std::optional<std::vector<DeviceRow>> csvRows(const std::string& text,
                                              std::vector<std::string>& errors) {
    std::string error;
    const auto records = csvRecords(text, error);
    if (!records) {
        errors.push_back(error);
        return std::nullopt;
    }
    if (records->empty()) return std::vector<DeviceRow>{};
    // The first record names the columns, in any order; name and address are needed.
    const CsvRecord& header = records->front();
    // Column names are matched in lower case. Unknown and repeated columns are each reported, and
    // every header error is gathered before the file is refused.
    std::map<std::string, size_t> column;
    for (size_t i = 0; i < header.fields.size(); ++i) {
        std::string name = header.fields[i];
        std::transform(name.begin(), name.end(), name.begin(),
                       [](unsigned char c) { return char(std::tolower(c)); });
        if (std::find_if(std::begin(kColumns), std::end(kColumns),
                         [&](const char* known) { return name == known; }) == std::end(kColumns)) {
            errors.push_back(lineText(header.line) + "unknown column \"" + header.fields[i] +
                             "\" (the columns are name, protocol, address, port, speed, "
                             "auto_search, display_name, password_file, groups)");
            continue;
        }
        if (!column.emplace(name, i).second)
            errors.push_back(lineText(header.line) + "the column " + name + " is there twice");
    }
    // Only address is needed; a row without a name later gets one from its address.
    if (!column.count(kAddress))
        errors.push_back(lineText(header.line) +
                         "the first line names the columns; address is missing");
    if (!errors.empty()) return std::nullopt;
    std::vector<DeviceRow> rows;
    for (size_t r = 1; r < records->size(); ++r) {
        const CsvRecord& record = (*records)[r];
        // A record may have fewer fields than the header, and the missing ones read as empty, but
        // it may not have more.
        if (record.fields.size() > header.fields.size()) {
            errors.push_back(lineText(record.line) + "more fields than the first line names");
            continue;
        }
        auto value = [&](const char* name) -> std::string {
            const auto at = column.find(name);
            if (at == column.end() || at->second >= record.fields.size()) return "";
            return record.fields[at->second];
        };
        DeviceRow row;
        row.line = record.line;
        row.name = value(kName);
        // An empty protocol field keeps the DeviceRow default protocol.
        if (!value(kProtocol).empty()) row.protocol = value(kProtocol);
        row.address = value(kAddress);
        row.port = value(kPort);
        row.speed = value(kSpeed);
        row.autoSearch = value(kAutoSearch);
        row.displayName = value(kDisplayName);
        row.passwordFile = value(kPasswordFile);
        row.groups = splitGroups(value(kGroups));
        rows.push_back(std::move(row));
    }
    // Every record with too many fields is reported before the file is refused.
    if (!errors.empty()) return std::nullopt;
    return rows;
}

// The line each element of the top array starts on: the JSON reader keeps
// no positions, so the text is walked once, strings skipped.
std::vector<int> elementLines(const std::string& text) {
    // For "[\n  {...},\n  {...}\n]" the result is 2 and 3. awaiting is set by the opening
    // top-level bracket and by each comma at depth 1, and the next character that is not a blank
    // records its line. A ] right after the bracket is no element, so [] gives nothing.
    std::vector<int> out;
    int line = 1, depth = 0;
    bool inString = false, awaiting = false;  // awaiting: the next element's start
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\n') ++line;
        if (inString) {
            // A backslash skips the escaped character, so \" does not end the string.
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') continue;
        if (awaiting && depth == 1 && c != ']') out.push_back(line);
        awaiting = false;
        if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            awaiting = depth == 0 && c == '[';
            ++depth;
        } else if (c == ']' || c == '}') {
            --depth;
        } else if (c == ',' && depth == 1) {
            awaiting = true;
        }
    }
    return out;
}

// A text field of an object: a string, or a number where numbers belong.
bool jsonText(const Json& object, const char* key, bool number, std::string& out,
              std::string& error) {
    const auto at = object.find(key);
    // A missing key or a null leaves out empty, and the field passes.
    if (at == object.end() || at->is_null()) return true;
    if (at->is_string()) {
        out = at->get<std::string>();
        return true;
    }
    // Unsigned numbers become decimal text, 4352 becoming "4352", so that they meet the same
    // checks as CSV text.
    if (number && at->is_number_unsigned()) {
        out = std::to_string(at->get<uint64_t>());
        return true;
    }
    if (number && at->is_number()) {
        out = at->dump();  // refused by the number check, as written
        return true;
    }
    error = std::string(key) + (number ? " must be a number" : " must be text");
    return false;
}

std::optional<std::vector<DeviceRow>> jsonRows(const std::string& text,
                                               std::vector<std::string>& errors) {
    Json all;
    try {
        // A parse error refuses the whole file with the reader's own message, since there are no
        // settings to check one by one.
        all = Json::parse(text);
    } catch (const Json::parse_error& e) {
        errors.push_back(std::string("the file is no JSON: ") + e.what());
        return std::nullopt;
    }
    if (!all.is_array()) {
        errors.push_back("line 1: the file must hold an array of settings ([{...}, ...])");
        return std::nullopt;
    }
    const std::vector<int> lines = elementLines(text);
    std::vector<DeviceRow> rows;
    for (size_t i = 0; i < all.size(); ++i) {
        const Json& object = all[i];
        DeviceRow row;
        // When the walk found fewer element starts than the array holds, the message names the
        // setting by its position instead of a line.
        row.line = i < lines.size() ? lines[i] : 0;
        const std::string where =
            row.line ? lineText(row.line) : "setting " + std::to_string(i + 1) + ": ";
        if (!object.is_object()) {
            errors.push_back(where + "each setting must be an object ({...})");
            continue;
        }
        std::string error;
        for (const auto& [key, value] : object.items()) {
            // Only the last unknown key is kept in error, and any such key stops the field reads
            // below.
            if (std::find_if(std::begin(kColumns), std::end(kColumns),
                             [&](const char* known) { return key == known; }) == std::end(kColumns))
                error = "unknown field \"" + key + "\"";
        }
        // The && chain stops at the first field that fails, so error holds one message per
        // setting.
        bool ok = error.empty() && jsonText(object, kName, false, row.name, error) &&
                  jsonText(object, kProtocol, false, row.protocol, error) &&
                  jsonText(object, kAddress, false, row.address, error) &&
                  jsonText(object, kPort, true, row.port, error) &&
                  jsonText(object, kSpeed, true, row.speed, error) &&
                  jsonText(object, kDisplayName, false, row.displayName, error) &&
                  jsonText(object, kPasswordFile, false, row.passwordFile, error);
        if (ok && object.contains(kAutoSearch) && !object[kAutoSearch].is_null()) {
            if (object[kAutoSearch].is_boolean()) {
                row.autoSearch = object[kAutoSearch].get<bool>() ? "on" : "off";
            } else {
                error = "auto_search must be true or false";
                ok = false;
            }
        }
        if (ok && object.contains(kGroups) && !object[kGroups].is_null()) {
            const Json& groups = object[kGroups];
            // Every group must be a string; a single number in the array refuses the whole
            // setting.
            const bool texts =
                groups.is_array() && std::all_of(groups.begin(), groups.end(),
                                                 [](const Json& g) { return g.is_string(); });
            if (texts) {
                row.groups = groups.get<std::vector<std::string>>();
            } else {
                error = "groups must be an array of names";
                ok = false;
            }
        }
        // Each failed setting adds its own message and the loop goes on, so one import reports
        // every bad setting.
        if (!ok) {
            errors.push_back(where + error);
            continue;
        }
        rows.push_back(std::move(row));
    }
    if (!errors.empty()) return std::nullopt;
    return rows;
}

// The options of pjdevices add that make the row's setting of ours, so
// that a row is held to the very rules of the command line.
std::vector<std::string> addArguments(const DeviceRow& row, std::string& error) {
    // Serial or USB is told from the address alone. "COM3" gives --serial and "usb5" gives --usb.
    // A prefix with no digits after it, such as "com", is a host name; digits and dots give --lan
    // and anything else gives --host.
    std::vector<std::string> args = {"add"};
    const std::string& a = row.address;
    auto numbered = [&](const char* prefix) {
        return fs::startsWithNoCase(a, prefix) && a.size() > 3 &&
               a.find_first_not_of("0123456789", 3) == std::string::npos;
    };
    const bool serial = numbered("com"), usb = numbered("usb");
    const bool lan = !serial && !usb;
    if (a.empty()) {
        error = "the address is empty";
        return {};
    }
    // The port and speed checks run here, before parsing, so that their messages can name the
    // address.
    if (!row.port.empty() && !lan) {
        error = "a port is for LAN settings, not " + a;
        return {};
    }
    if (!row.speed.empty() && !serial) {
        error = "a speed is for serial settings (COMn), not " + a;
        return {};
    }
    if (serial)
        args.insert(args.end(), {"--serial", a});
    else if (usb)
        args.insert(args.end(), {"--usb", a});
    else if (a.find_first_not_of("0123456789.") == std::string::npos)
        args.insert(args.end(), {"--lan", a});
    else
        args.insert(args.end(), {"--host", a});
    if (!row.name.empty()) args.insert(args.end(), {"--name", row.name});
    if (!row.port.empty()) args.insert(args.end(), {"--port", row.port});
    if (!row.speed.empty()) args.insert(args.end(), {"--speed", row.speed});
    if (!row.autoSearch.empty()) args.insert(args.end(), {"--auto-search", row.autoSearch});
    if (!row.displayName.empty()) args.insert(args.end(), {"--display-name", row.displayName});
    // An empty vector means failure with error set, because a good result always holds "add".
    return args;
}

// Building the record through parseDeviceCommand, changesFit and applyChanges gives an imported
// row the same checks and defaults as pjdevices add.
bool ownSettingOf(const DeviceRow& row, OwnSetting& out, std::string& error) {
    if (!row.passwordFile.empty()) {
        error = "a password file is for PJLink settings";
        return false;
    }
    const auto args = addArguments(row, error);
    if (args.empty()) return false;
    const auto command = parseDeviceCommand(args, error);
    if (!command) return false;
    out.record = defaultSetting();
    if (!changesFit(command->changes, out.record, error)) return false;
    applyChanges(command->changes, out.record);
    // A row without a name is named after where it is reached, as defaultName gives, e.g. "COM3".
    // The copy zero-fills and cuts the same way setText does.
    if (!command->changes.name) {
        const std::string where = defaultName(out.record);
        std::memset(out.record.SettingName, 0, sizeof out.record.SettingName);
        std::memcpy(out.record.SettingName, where.data(),
                    std::min(where.size(), sizeof out.record.SettingName - 1));
    }
    out.displayName = row.displayName;
    return true;
}

bool pjLinkSettingOf(const DeviceRow& row, const std::filesystem::path& besideFolder,
                     PjLinkSetting& out, std::string& error) {
    // Fields that only our settings use are refused on a PJLink row, not dropped.
    if (!row.speed.empty() || !row.autoSearch.empty() || !row.displayName.empty()) {
        error = "speed, auto_search and display_name are not for PJLink settings";
        return false;
    }
    if (row.address.empty() || row.address.find_first_of(" \t") != std::string::npos ||
        hasControl(row.address)) {
        error = "the address must be a host without blanks";
        return false;
    }
    out.host = row.address;
    // A PJLink row without a name is named after its host; without a port, the PjLinkSetting keeps
    // its own port.
    out.name = row.name.empty() ? row.address : row.name;
    if (!row.port.empty()) {
        const auto port = parseLanPort(row.port, error);
        if (!port) return false;
        out.port = int(*port);
    }
    if (!row.passwordFile.empty()) {
        std::filesystem::path file = row.passwordFile;
        // A relative password file is looked up in besideFolder, not in the working folder.
        if (file.is_relative()) file = besideFolder / file;
        const auto password = readPasswordFile(file.string(), error);
        if (!password) return false;
        out.password = *password;
    }
    return true;
}

}  // namespace

// The extension decides the format in any case, so .JSON and .Csv pass as well.
std::optional<FileFormat> fileFormatOf(const std::filesystem::path& path, std::string& error) {
    const std::string extension = path.extension().string();
    if (fs::equalsNoCase(extension, ".json")) return FileFormat::Json;
    if (fs::equalsNoCase(extension, ".csv")) return FileFormat::Csv;
    error = "\"" + path.string() + "\": the file name must end in .json or .csv";
    return std::nullopt;
}

// Our settings come first and PJLink settings after them; deviceListJson relies on this order to
// tell the two kinds apart by index.
std::vector<DeviceRow> rowsOf(const StoredDevices& stored) {
    std::vector<DeviceRow> rows;
    for (const auto& s : stored.own) rows.push_back(rowOfOwn(s));
    for (const auto& p : stored.pjlink) rows.push_back(rowOfPjLink(p));
    // Groups are looked up by setting name for both kinds.
    for (auto& row : rows) row.groups = groupsOf(stored.groups, row.name);
    return rows;
}

std::optional<std::string> writeDeviceRows(const std::vector<DeviceRow>& rows, FileFormat format,
                                           std::string& error) {
    std::string text;
    if (format == FileFormat::Json) {
        // One setting a line, so that an import's message points at it.
        text = "[\n";
        // Each row is dumped compact on its own line, so element i sits on line i + 2, and an
        // import message points at it through elementLines.
        for (size_t i = 0; i < rows.size(); ++i)
            text += "  " + rowJson(rows[i]).dump() + (i + 1 < rows.size() ? ",\n" : "\n");
        return text + "]\n";
    }
    for (const char* column : kColumns) text += std::string(text.empty() ? "" : ",") + column;
    text += '\n';
    for (const auto& row : rows) {
        std::string groups;
        for (const auto& g : row.groups) {
            // A ';' would split the group on import, so the CSV export is refused rather than
            // changing the group.
            if (g.find(kGroupSeparator) != std::string::npos) {
                error = "the group \"" + g + "\" has a ';' in its name: export it as .json";
                return std::nullopt;
            }
            groups += (groups.empty() ? "" : ";") + g;
        }
        const std::string fields[] = {row.name,        row.protocol,     row.address,
                                      row.port,        row.speed,        row.autoSearch,
                                      row.displayName, row.passwordFile, groups};
        std::string line;
        for (const auto& f : fields) line += (line.empty() ? "" : ",") + csvField(f);
        text += line + '\n';
    }
    return text;
}

std::optional<std::vector<DeviceRow>> readDeviceRows(const std::string& given, FileFormat format,
                                                     std::vector<std::string>& errors) {
    std::string text = given;
    // A leading kUtf8Mark is removed before either parser sees the text.
    if (text.rfind(kUtf8Mark, 0) == 0) text.erase(0, std::strlen(kUtf8Mark));
    return format == FileFormat::Json ? jsonRows(text, errors) : csvRows(text, errors);
}

// Nothing is stored here. The result holds only the new settings and their groups, and it is
// returned only when no row has an error.
std::optional<StoredDevices> checkImport(const std::vector<DeviceRow>& rows,
                                         const std::filesystem::path& besideFolder,
                                         const StoredDevices& stored, bool replace,
                                         std::vector<std::string>& errors) {
    StoredDevices added;
    std::map<std::string, int> lineOfName;  // lower-case name → its row's line
    for (const auto& row : rows) {
        const std::string where = lineText(row.line);
        std::string error, name;
        const std::string protocol = trimmed(row.protocol);
        bool ok = false;
        // The protocol is compared without regard to case and with blanks trimmed.
        if (fs::equalsNoCase(protocol, kOwnProtocol)) {
            OwnSetting s;
            ok = ownSettingOf(row, s, error);
            name = settingNameOf(s.record);
            if (ok) added.own.push_back(s);
        } else if (fs::equalsNoCase(protocol, kPjLinkProtocol)) {
            PjLinkSetting p;
            ok = pjLinkSettingOf(row, besideFolder, p, error);
            name = p.name;
            if (ok) added.pjlink.push_back(p);
        } else {
            error = "the protocol must be quorvex or pjlink, not \"" + row.protocol + "\"";
        }
        // The name checked is the one the setting ends up with, so a default name taken from the
        // address is checked too.
        if (ok && hasControl(name)) {
            error = "the name holds a line break or another control character";
            ok = false;
        }
        for (const auto& g : row.groups)
            if (ok && (g.empty() || hasControl(g))) {
                error = "a group name is empty or holds a control character";
                ok = false;
            }
        if (!ok) {
            errors.push_back(where + error);
            continue;
        }
        // Names are compared in lower case, so Hall and HALL in one file clash; the message gives
        // the line of the first.
        std::string key = name;
        std::transform(key.begin(), key.end(), key.begin(),
                       [](unsigned char c) { return char(std::tolower(c)); });
        if (const auto [at, fresh] = lineOfName.emplace(key, row.line); !fresh) {
            errors.push_back(where + "the name \"" + name + "\" is on line " +
                             std::to_string(at->second) + " already");
            continue;
        }
        // With --replace the stored settings go away, so only clashes inside the file count.
        if (!replace && nameIsStored(stored, name)) {
            errors.push_back(where + "a stored setting is named \"" + name +
                             "\" already (remove it, or import with --replace)");
            continue;
        }
        // Groups are added only for rows that passed every check, under the setting's final name.
        for (const auto& g : row.groups) addToGroup(added.groups, g, name);
    }
    // The limits count the stored settings too, unless --replace drops them.
    const size_t own = added.own.size() + (replace ? 0 : stored.own.size());
    const size_t pjlink = added.pjlink.size() + (replace ? 0 : stored.pjlink.size());
    if (own > NETSETRA_MAX_SETTINGS)
        errors.push_back("the list would hold " + std::to_string(own) + " settings, " +
                         std::to_string(NETSETRA_MAX_SETTINGS) + " at most");
    if (pjlink > kPjLinkMaxSettings)
        errors.push_back("the PJLink list would hold " + std::to_string(pjlink) + " settings, " +
                         std::to_string(kPjLinkMaxSettings) + " at most");
    if (!errors.empty()) return std::nullopt;
    return added;
}

std::string deviceListJson(const StoredDevices& stored) {
    Json all = Json::array();
    const std::vector<DeviceRow> rows = rowsOf(stored);
    for (size_t i = 0; i < rows.size(); ++i) {
        Json entry = rowJson(rows[i]);
        // The password file path is left out of the list; password_stored tells only whether a
        // PJLink password is kept.
        entry.erase(kPasswordFile);
        // rowsOf puts our settings first, so an index below stored.own.size() is ours, and the
        // rest map to stored.pjlink at i minus that size.
        const bool own = i < stored.own.size();
        // number is the index that SETTING arguments use; PJLink settings have none and are
        // reached by name.
        entry["number"] = own ? Json(i) : Json();
        entry["active"] =
            own ? stored.own[i].record.Current == 1 : stored.pjlink[i - stored.own.size()].active;
        entry["password_stored"] =
            own ? false : !stored.pjlink[i - stored.own.size()].password.empty();
        all.push_back(std::move(entry));
    }
    return all.dump(2) + "\n";
}

}  // namespace lanterra::devset
