/*
 * Implements the settings command. It parses every argument first, then loads the settings and
 * applies each KEY=VALUE change in order. It saves only if there were changes, and prints the
 * effective values as text or JSON. settingsRows reads settings() afresh on each call, so after a
 * change its rows show what was actually stored, which the command compares with what was typed.
 */
#include "pictavo/SettingsCommand.h"

#include <cstdlib>
#include <nlohmann/json.hpp>
#include <ostream>
#include <string_view>
#include <vector>

#include "pictavo/CliArgs.h"
#include "pictavo/IniFile.h"

namespace lanterra::pictavo {

namespace {

constexpr const char* kUsage = "usage: pictavo-cli settings [--json] [--set KEY=VALUE]...\n";

struct Row {
    const char* key;
    std::string text;  // as the file holds it
    bool number;
};

// SaveImageFormat is not a field of its own but the index IndexFromFormat derives from format
// code, bit depth and quality; number rows hold decimal text so printJson can turn them back with
// stoi.
std::vector<Row> settingsRows() {
    const auto& s = settings();
    auto num = [](int v) { return std::to_string(v); };
    return {
        {"ViewThumbnailBase", num(s.viewThumbnailBase), true},
        {"SaveImageFormat", num(IndexFromFormat(s.formatCode, s.bitsPerPixel, s.qualityFactor)),
         true},
        {"AutoTimer", num(s.autoTimer), true},
        {"PowerPointDirectory", s.powerPointDirectory, false},
        {"IndexDrive", s.indexDrive, false},
        {"AutoMode", num(s.autoMode), true},
        {"TableMultiFileMake", num(s.tableMultiFileMake), true},
        {"PowerPointPutDirectory", s.powerPointPutDirectory, false},
        {"AspectMode", num(s.aspectMode), true},
    };
}

bool sameValue(const std::string& typed, const std::string& stored, bool number) {
    if (!number) return typed == stored;
    char* end = nullptr;
    const long value = std::strtol(typed.c_str(), &end, 10);
    // Numbers compare by value, so "007" or "+7" match a stored "7", while "7x", an empty text or
    // a value strtol clamps on overflow do not.
    return !typed.empty() && *end == '\0' && std::to_string(value) == stored;
}

void printJson(std::ostream& out) {
    // ordered_json keeps the keys in the order of settingsRows instead of sorting them.
    nlohmann::ordered_json j = nlohmann::ordered_json::object();
    for (const auto& row : settingsRows()) {
        if (row.number)
            j[row.key] = std::stoi(row.text);
        else
            j[row.key] = row.text;
    }
    out << j.dump(2) << "\n";
}

void printText(std::ostream& out) {
    const auto& s = settings();
    const auto r = ResolutionForCode(s.viewThumbnailBase);
    for (const auto& row : settingsRows()) {
        out << row.key << "=" << row.text;
        if (std::string_view(row.key) == "ViewThumbnailBase")
            out << "  (" << r.width << " x " << r.height << ")";
        if (std::string_view(row.key) == "SaveImageFormat")
            out << "  (format " << s.formatCode << ", " << s.bitsPerPixel << " bits, quality "
                << s.qualityFactor << ")";
        out << "\n";
    }
    out << "; file: " << SettingsFilePath() << "\n";
}

}  // namespace

int RunSettingsCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    bool json = false;
    std::vector<std::string> changes;
    if (WantsHelp(args)) {
        out << kUsage;
        return kExitDone;
    }
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--json") {
            json = true;
        } else if (args[i] == "--set" && i + 1 < args.size()) {
            changes.push_back(args[++i]);
        } else if (args[i].rfind("--set=", 0) == 0) {
            changes.push_back(args[i].substr(6));
        } else {
            err << "pictavo-cli settings: unexpected argument '" << args[i] << "'\n" << kUsage;
            return kExitUsage;
        }
    }

    LoadSettings();
    // The first bad change returns before SaveSettings, so changes applied before it in this run
    // are not written to the file.
    for (const auto& change : changes) {
        if (change.find('=') == std::string::npos) {
            err << "pictavo-cli settings: '" << change << "' is not KEY=VALUE\n";
            return kExitUsage;
        }
        bool known = false;
        if (!ApplySettingRecord(change, &known)) {
            err << "pictavo-cli settings: '" << change << "' is not a 16-bit number\n";
            return kExitUsage;
        }
        if (!known) {
            err << "pictavo-cli settings: unknown key in '" << change << "'\n";
            return kExitUsage;
        }
        // The key ends at the first '=', so in "A=B=C" the typed value is "B=C".
        const std::string key = change.substr(0, change.find('='));
        const std::string typed = change.substr(key.size() + 1);
        for (const auto& row : settingsRows()) {
            if (row.key != key || sameValue(typed, row.text, row.number)) continue;
            // The reading rules put another value in its place; a script must
            // not believe that its own value is in force.
            err << "pictavo-cli settings: " << key << "=" << typed << " is stored as " << key << "="
                << row.text << "\n";
        }
    }
    // A stored-differently warning neither stops the save nor changes the exit code.
    if (!changes.empty() && !SaveSettings()) {
        err << "pictavo-cli settings: the settings file could not be saved: " << SettingsFilePath()
            << "\n";
        return kExitFailed;
    }
    if (json)
        printJson(out);
    else
        printText(out);
    return kExitDone;
}

}  // namespace lanterra::pictavo
