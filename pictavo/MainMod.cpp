/*
 * Starts and ends the converter. Startup splits the command line, takes the display language from
 * the user's language id and lets switch words override it, then checks for a presentation program
 * (or for an export-mode window already open), loads the settings, checks the kit and clears
 * temporary files before it opens the first dialog. Shutdown saves the settings, deletes this
 * process's temporary files and releases its run folder. PptLink in PptConvert.cpp uses the same
 * program table and detection.
 */
#include "pictavo/MainMod.h"

#include <algorithm>
#include <cctype>
#include <limits>

#include "pictavo/AppState.h"
#include "pictavo/HelpFile.h"
#include "pictavo/IndexBase.h"
#include "pictavo/IniFile.h"
#include "pictavo/Resource.h"
#include "pictavo/RunFolder.h"
#include "pictavo/frmConvDialog.h"
#include "platform/fs/FileSystem.h"
#include "platform/registry/Registry.h"

namespace lanterra::pictavo {

namespace ui = lanterra::ui;
namespace fsys = lanterra::fs;

std::vector<std::string> SplitCommandLine(std::string_view line) {
    constexpr size_t kMaxWords = 10;
    std::vector<std::string> words;
    size_t i = 0;
    // Words past the tenth are dropped; for example "a b c d e f g h i j k" gives ten words, and
    // "k" is lost.
    while (i < line.size() && words.size() < kMaxWords) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
        if (i > start) words.emplace_back(line.substr(start, i - start));
    }
    // The "NULL" word matches neither a switch nor "1" or "2" in Startup, so an empty line starts
    // the normal import mode.
    if (words.empty()) words.emplace_back("NULL");
    return words;
}

LanguageChoice LanguageFromLangId(int32_t langId) {
    // The offsets line up with SwitchOffset: 0 here is the same as "/J", and 4000 is the same as
    // "/E". The eastAsianFont flag decides whether NativeFont returns a font at all.
    switch (langId) {
        case 1041:
            return {0, true};
        case 1028:
        case 1042:
        case 2052:
        case 2066:
        case 3076:
        case 4100:
        case 5124:
            return {4000, true};
        default:
            return {4000, false};
    }
}

namespace {

std::string upper(std::string_view s) {
    std::string out(s);
    for (auto& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

}  // namespace

std::optional<int32_t> SwitchOffset(std::string_view word) {
    if (word.empty() || (word[0] != '/' && word[0] != '-')) return std::nullopt;
    static constexpr std::pair<std::string_view, int32_t> kSwitches[] = {
        {"J", 0},     {"E", 4000},   {"G", 8000},   {"F", 12000},
        {"I", 16000}, {"SP", 20000}, {"SW", 24000},
    };
    // The name is upper-cased, so "-sp" and "/SP" both give 20000. A bare "/" gives "", which
    // matches no row, and so does "/EX".
    const std::string name = upper(word.substr(1));
    for (const auto& [letter, offset] : kSwitches)
        if (name == letter) return offset;
    return std::nullopt;
}

const std::vector<PresentationProgram>& PresentationPrograms() {
    // The order is part of the rule, because DetectPresentationProgram takes the first row that
    // resolves. A newer PowerPoint row therefore wins over an older one, and the LibreOffice row
    // is used only when no PowerPoint row resolves.
    static const std::vector<PresentationProgram> kPrograms = {
        {"PP12FrameClass", "PowerPoint.Application.12", "PowerPoint 2007"},
        {"PP11FrameClass", "PowerPoint.Application.11", "PowerPoint 2003"},
        {"PP10FrameClass", "PowerPoint.Application.10", "PowerPoint 2002"},
        {"PP9FrameClass", "PowerPoint.Application.9", "PowerPoint 2000"},
        {"PP97FrameClass", "PowerPoint.Application.8", "PowerPoint 97"},
        {"PP7FrameClass", "PowerPoint.Application.7", "PowerPoint 95"},
        {"PPApplicationClass", "PowerPoint.Application", "PowerPoint"},
        {"SALFRAME", "com.sun.star.ServiceManager", "LibreOffice Impress"},
    };
    return kPrograms;
}

int16_t DetectPresentationProgram() {
    const auto& programs = PresentationPrograms();
    // A row counts as installed when its ProgID resolves to a class id. The program does not have
    // to be running.
    for (size_t i = 0; i < programs.size(); ++i)
        if (lanterra::reg::classIdFromProgId(programs[i].progId)) return static_cast<int16_t>(i);
    return -1;
}

namespace {

void showBox(const std::string& text, ui::Icon icon) {
    ui::MessageBox box;
    box.caption = app().windowTitle;
    box.text = text;
    box.icon = icon;
    ui::ui().messageBox(box);
}

}  // namespace

bool CheckInstalled() {
    if (DetectPresentationProgram() != -1) return true;
    // The wait cursor is cleared before the box is shown, because Startup's own return-false paths
    // clear it themselves and this one does not.
    ui::ui().setWaitCursor(false);
    showBox(GetText(msg::kPresentationProgramMissing) + "\r" + GetText(msg::kImportCannotRun),
            ui::Icon::Exclamation);
    return false;
}

ui::Font WindowFont() {
    ui::Font font;
    font.face = GetText(msg::kDialogFontFace);
    font.size = std::atoi(GetText(msg::kDialogFontSize).c_str());
    font.bold = false;
    return font;
}

std::optional<ui::Font> NativeFont() {
    if (!app().eastAsianFont) return std::nullopt;
    ui::Font font;
    // The default size of 9 stays for every case except 1041, which reads both the face and the
    // size from the dialog-font messages with 0 as the second argument.
    font.size = 9;
    switch (app().userLangId) {
        case 2052:
            font.face = "SimSun";
            break;
        case 1041:
            font.face = GetText(msg::kDialogFontFace, 0);
            font.size = std::atoi(GetText(msg::kDialogFontSize, 0).c_str());
            break;
        case 1042:
        case 2066:
            font.face = "Gulim";
            break;
        case 1028:
        case 3076:
        case 4100:
        case 5124:
            font.face = "MingLiU";
            break;
        default:
            // Each id that LanguageFromLangId marks for the East Asian font has a case above, so
            // this branch is taken only for other ids.
            return std::nullopt;
    }
    return font;
}

namespace {

void deleteTemporaryFilesIn(const std::string& folder) {
    auto& fs = fsys::fileSystem();
    // The pattern is appended directly to the folder, so the folder must end with a separator.
    // Directories that match the pattern are skipped.
    for (const auto& entry : fs.list(folder + "~PVT*.*"))
        if (!(entry.attributes & fsys::kDirectory)) fs.deleteFile(folder + entry.name);
}

}  // namespace

void DeleteTemporaryFiles() {
    deleteTemporaryFilesIn(RunFolder());
}

bool Startup(std::string_view commandLine, DialogFactory& dialogs) {
    auto& state = app();
    auto& window = ui::ui();
    window.setWaitCursor(true);

    const auto words = SplitCommandLine(commandLine);

    // The system language is set first. A switch word in the loop below replaces it, and when
    // there are several switches the last one wins.
    state.userLangId = ui::userDefaultLangId();
    const auto language = LanguageFromLangId(state.userLangId);
    state.languageOffset = language.offset;
    state.eastAsianFont = language.eastAsianFont;

    bool openHelp = false;
    for (const auto& word : words) {
        if (!word.empty() && (word[0] == '/' || word[0] == '-')) {
            if (auto offset = SwitchOffset(word)) state.languageOffset = *offset;
        } else if (word == "1") {
            state.exportMode = true;
        } else if (word == "2") {
            openHelp = true;
        }
    }
    state.pptDialogFirst = !state.exportMode;

    // The title also identifies the window: findWindow below and registerWindow at the end both
    // use it.
    state.windowTitle = state.exportMode
                            ? Format(GetText(msg::kExportTo), 1, {GetText(msg::kViewer)})
                            : std::string(kProgramTitle);

    if (!state.exportMode) {
        // CheckInstalled has already cleared the wait cursor on this path.
        if (!CheckInstalled()) return false;
    } else if (window.findWindow(state.windowTitle)) {
        window.bringToFront(state.windowTitle);
        window.setWaitCursor(false);
        return false;
    }

    // Help is opened before the settings are loaded, so a help-only start never reads the file.
    if (openHelp) {
        OpenHelpFile();
        window.setWaitCursor(false);
        return false;
    }

    // The result is not checked. After a read error, the values read so far stay and the rest take
    // their defaults, and start-up goes on.
    LoadSettings();

    // The kit is checked only when tableMultiFileMake is 1.
    if (settings().tableMultiFileMake == 1 && !KitCheck()) {
        window.setWaitCursor(false);
        showBox(GetText(msg::kKitFileMissing), ui::Icon::Stop);
        return false;
    }

    ResetIndexItems();
    StoredAutoFlag() = 0;
    ResolutionFromCode();
    // Leftovers of converters that have ended; those of one still running
    // (another window, a command-line run) are its own business.
    RemoveLeftoverRunFolders();
    deleteTemporaryFilesIn(WorkFolder());  // loose ones, from before the run folders
    DeleteTemporaryFiles();

    window.registerWindow(state.windowTitle, [] {});
    dialogs.open(state.exportMode ? "frmIndexDialog" : "frmPptDialog", state.windowTitle);
    window.setWaitCursor(false);
    return true;
}

void Shutdown() {
    // A failed save shows its own message, and shut-down still goes on.
    SaveSettings();
    DeleteTemporaryFiles();
    ReleaseRunFolder();
    ui::ui().unregisterWindow(app().windowTitle);
}

}  // namespace lanterra::pictavo
