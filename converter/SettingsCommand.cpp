/*
 * Runs the "settings" command. It parses --json and any number of --set KEY=VALUE changes, loads
 * the settings file, applies each change through ApplySettingRecord, saves only when changes were
 * given, and prints the resulting values. Text and JSON output both come from settingsJson, so
 * they list the same keys in the same order.
 */
#include "converter/SettingsCommand.h"

#include <ostream>

#include <nlohmann/json.hpp>

#include "converter/IniFile.h"

namespace pictavo {

namespace {

// ordered_json keeps insertion order, which fixes the printed key order.
nlohmann::ordered_json settingsJson() {
    const auto& s = settings();
    nlohmann::ordered_json j;
    j["ViewThumbnailBase"] = s.viewThumbnailBase;
    // The format is shown as one index computed from format code, bit depth and quality.
    j["SaveImageFormat"] = IndexFromFormat(s.formatCode, s.bitsPerPixel, s.qualityFactor);
    j["AutoTimer"] = s.autoTimer;
    j["PowerPointDirectory"] = s.powerPointDirectory;
    j["IndexDrive"] = s.indexDrive;
    j["AutoMode"] = s.autoMode;
    j["TableMultiFileMake"] = s.tableMultiFileMake;
    j["PowerPointPutDirectory"] = s.powerPointPutDirectory;
    j["AspectMode"] = s.aspectMode;
    return j;
}

void printText(std::ostream& out) {
    const auto& s = settings();
    const auto r = ResolutionForCode(s.viewThumbnailBase);
    for (const auto& [key, value] : settingsJson().items()) {
        // String values print bare, while numbers print through dump().
        out << key << "=" << (value.is_string() ? value.get<std::string>() : value.dump());
        // The text form adds the resolution's pixel size and the three format fields the index
        // stands for.
        if (key == "ViewThumbnailBase") out << "  (" << r.width << " x " << r.height << ")";
        if (key == "SaveImageFormat")
            out << "  (format " << s.formatCode << ", " << s.bitsPerPixel << " bits, quality "
                << s.qualityFactor << ")";
        out << "\n";
    }
    out << "; file: " << SettingsFilePath() << "\n";
}

}  // namespace

int RunSettingsCommand(const std::vector<std::string>& args, std::ostream& out,
                       std::ostream& err) {
    bool json = false;
    std::vector<std::string> changes;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--json") {
            json = true;
        } else if (args[i] == "--set" && i + 1 < args.size()) {
            changes.push_back(args[++i]);
        } else if (args[i].rfind("--set=", 0) == 0) {
            changes.push_back(args[i].substr(6));
        } else {
            err << "pictavo-cli settings: unexpected argument '" << args[i] << "'\n";
            return 2;
        }
    }

    LoadSettings();
    // Changes are checked in order, and the first bad one exits with 2 before saving, so earlier
    // valid changes are not written either.
    for (const auto& change : changes) {
        if (change.find('=') == std::string::npos) {
            err << "pictavo-cli settings: '" << change << "' is not KEY=VALUE\n";
            return 2;
        }
        bool known = false;
        // A value that fails to parse is rejected first. The known flag is then set false for a
        // key the parser doesn't recognise.
        if (!ApplySettingRecord(change, &known)) {
            err << "pictavo-cli settings: '" << change << "' is not a 16-bit number\n";
            return 2;
        }
        if (!known) {
            err << "pictavo-cli settings: unknown key in '" << change << "'\n";
            return 2;
        }
    }
    // The file is written only when a change was given, so a plain listing never rewrites it.
    if (!changes.empty() && !SaveSettings()) {
        err << "pictavo-cli settings: the settings file could not be saved: "
            << SettingsFilePath() << "\n";
        return 1;
    }
    if (json)
        out << settingsJson().dump(2) << "\n";
    else
        printText(out);
    return 0;
}

}  // namespace pictavo
