/*
 * Runs the "convert" command, which turns a presentation into a viewer index on a drive. It splits
 * arguments into one positional presentation path and named flags, then loads the settings file
 * and applies the setting flags over it for this run only, without saving. It checks the drive and
 * index name, and converts the slides to images through frmConvDialog. Those images go to
 * CreateIndex as the index items. Both stages report progress on standard error through one
 * TerminalProgress, and the function returns 0 on success, 1 when an operation fails and 2 for bad
 * arguments.
 */
#include "converter/ConvertCommand.h"

#include <unistd.h>

#include <filesystem>
#include <iostream>
#include <map>
#include <optional>

#include "converter/AppState.h"
#include "converter/ImageSaver.h"
#include "converter/IndexBase.h"
#include "converter/IndexCommands.h"
#include "converter/IndexCreate.h"
#include "converter/IniFile.h"
#include "converter/MainMod.h"
#include "converter/Resource.h"
#include "converter/frmBar.h"
#include "converter/frmConvDialog.h"
#include "converter/frmIndexOwrite.h"
#include "platform/fs/FileSystem.h"

namespace pictavo {

namespace fsys = lanterra::fs;

namespace {

// Printed after every argument error, so the user sees the accepted flags.
constexpr const char* kUsage =
    "usage: pictavo-cli convert PRESENTATION --drive X: --name NAME\n"
    "         [--overwrite ask|all|auto|skip] [--resolution CODE] [--format INDEX]\n"
    "         [--aspect 0|1] [--timer SECONDS] [--table 0|1]\n";

// Flags that stand in for keys of pictavo3.ini, read by the same rules.
const std::map<std::string, std::string>& settingFlags() {
    // Maps flag name to ini key. Because std::map iterates in key order, the records are applied
    // as aspect, format, resolution, table, timer.
    static const std::map<std::string, std::string> kFlags = {
        {"resolution", "ViewThumbnailBase"},
        {"format", "SaveImageFormat"},
        {"aspect", "AspectMode"},
        {"timer", "AutoTimer"},
        {"table", "TableMultiFileMake"},
    };
    return kFlags;
}

// Progress on the terminal: one line rewritten in place on a terminal, one
// line per step otherwise.
class TerminalProgress {
  public:
    // tty_ is fixed once and follows the process's standard error, even when err is another
    // stream.
    explicit TerminalProgress(std::ostream& err) : err_(err), tty_(::isatty(STDERR_FILENO)) {}
    // Ends a line left open on a terminal, so later output does not join the progress line.
    ~TerminalProgress() { finish(); }

    void show(const std::string& line) {
        // A refresh that yields the same text prints nothing, so repeated refreshes on a pipe
        // don't repeat lines.
        if (line == last_) return;
        last_ = line;
        if (tty_)
            err_ << "\r\033[K" << line << std::flush;
        else
            err_ << line << "\n";
        // Only a terminal line is left without its newline, and finish() supplies it.
        open_ = tty_;
    }
    void finish() {
        if (open_) err_ << "\n";
        open_ = false;
    }

  private:
    std::ostream& err_;
    bool tty_;
    bool open_ = false;
    std::string last_;
};

class ConversionProgress : public frmConvDialog::View {
  public:
    explicit ConversionProgress(TerminalProgress& terminal) : terminal_(terminal) {}
    void refresh(const frmConvDialog& dialog) override {
        // Refreshes come before the slide count and label are known and are skipped. Example
        // output: "slide 2 of 3 (1 saved)".
        if (dialog.slideCount() <= 0 || dialog.label().empty()) return;
        terminal_.show("slide " + std::to_string(dialog.currentSlide()) + " of " +
                       std::to_string(dialog.slideCount()) + " (" +
                       std::to_string(dialog.savedCount()) + " saved)");
    }

  private:
    TerminalProgress& terminal_;
};

class CreationProgress : public frmBar::View {
  public:
    explicit CreationProgress(TerminalProgress& terminal) : terminal_(terminal) {}
    void refresh(const frmBar& bar) override {
        // With line1 "A", line2 "B" and 40 percent the line is "A B 40%". An empty line2 adds no
        // space.
        if (bar.line1().empty() && bar.line2().empty()) return;
        std::string line = bar.line1();
        if (!bar.line2().empty()) line += " " + bar.line2();
        terminal_.show(line + " " + std::to_string(bar.percent()) + "%");
    }
    // Nothing to hide, because the caller ends the line with terminal.finish() after CreateIndex.
    void hide() override {}

  private:
    TerminalProgress& terminal_;
};

// A drive-letter path such as "E:\deck.pptx" is kept as typed. Any other path is made absolute on
// the host and converted, and an error leaves the path empty.
std::string windowsPathOf(const std::string& arg) {
    if (arg.size() >= 3 && arg[1] == ':' && arg[2] == '\\') return arg;
    std::error_code ec;
    return fsys::fileSystem().toWindows(std::filesystem::absolute(arg, ec));
}

}  // namespace

int RunConvertCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    std::vector<std::string> positional;
    std::map<std::string, std::string> named;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Anything not starting with "--" is positional. Flag values are consumed below and never
        // land here.
        if (a.rfind("--", 0) != 0) {
            positional.push_back(a);
            continue;
        }
        std::string key = a.substr(2), value;
        // Takes "--key=value" or "--key value". In the second form the next argument is the value
        // even if it starts with "--".
        if (const auto eq = key.find('='); eq != std::string::npos) {
            value = key.substr(eq + 1);
            key.resize(eq);
        } else if (i + 1 < args.size()) {
            value = args[++i];
        } else {
            err << "pictavo-cli convert: --" << key << " needs a value\n" << kUsage;
            return 2;
        }
        // Unknown flags are refused before any setting, drive or program is touched.
        if (key != "drive" && key != "name" && key != "overwrite" && !settingFlags().count(key)) {
            err << "pictavo-cli convert: unknown option --" << key << "\n" << kUsage;
            return 2;
        }
        // A repeated flag keeps its last value.
        named[key] = value;
    }
    // Exactly one presentation plus --drive and --name are required.
    if (positional.size() != 1 || !named.count("drive") || !named.count("name")) {
        err << kUsage;
        return 2;
    }
    OverwriteState start;
    const std::string mode = named.count("overwrite") ? named["overwrite"] : "ask";
    // "all", "auto" and "skip" set the first field to 0, 1 and 2 with the second false. "ask"
    // keeps the default-constructed state.
    if (mode == "all")
        start = {0, false};
    else if (mode == "auto")
        start = {1, false};
    else if (mode == "skip")
        start = {2, false};
    else if (mode != "ask") {
        err << "pictavo-cli convert: --overwrite takes ask, all, auto or skip\n";
        return 2;
    }

    // The returned object is held until the function returns.
    auto echo = EchoMessagesTo(err);
    if (!CheckInstalled()) return 1;
    LoadSettings();
    // Flags go in after LoadSettings so they override the file. Each flag runs through the same
    // parser as an ini record, as "Key=value".
    for (const auto& [flag, key] : settingFlags()) {
        if (!named.count(flag)) continue;
        if (!ApplySettingRecord(key + "=" + named[flag])) {
            err << "pictavo-cli convert: --" << flag << " " << named[flag] << " is not a number\n";
            return 2;
        }
    }
    // This comes after the flags, so "--table 0" avoids the kit check.
    if (settings().tableMultiFileMake == 1 && !KitCheck()) {
        err << GetText(3000) << " (" << KitFolder() << ")\n";
        return 1;
    }
    // Index items, the stored auto flag and the resolution are reset only after the flags are
    // applied, so "--resolution" takes effect.
    ResetIndexItems();
    StoredAutoFlag() = 0;
    ResolutionFromCode();

    // Keeps whatever OpenDriveArgument holds open for the drive until the function returns.
    std::shared_ptr<void> driveGuard;
    const auto letter = OpenDriveArgument(named["drive"], err, driveGuard);
    if (!letter) return 2;
    const auto name = CheckIndexName(*letter, named["name"]);
    if (!name.error.empty()) {
        err << name.error << "\n";
        return 2;
    }
    auto& fs = fsys::fileSystem();
    // The drive root must exist before the index name is used.
    if (!fs.folderExists(std::string(1, *letter) + ":\\")) {
        err << GetText(2000) << "\n";
        return 1;
    }
    // An existing index folder refuses the run (message 1016) rather than overwriting it.
    if (FolderExists(name.path)) {
        err << GetText(1016) << "\n";
        return 1;
    }

    const std::string outputPath = FreeConversionOutputPath();
    ConvertParams params = ParamsFromSettings(windowsPathOf(positional[0]), outputPath);
    // Marks the conversion as unattended.
    params.autoFlag = true;

    TerminalProgress terminal(err);
    std::string result;
    {
        frmConvDialog dialog;
        dialog.setView(std::make_shared<ConversionProgress>(terminal));
        result = dialog.GetImageFileList(params);
        // Ends the progress line so the error text below starts on its own line.
        terminal.finish();
        if (result.empty() && !dialog.link().lastError().empty())
            err << "pictavo-cli convert: " << dialog.link().lastError() << "\n";
    }
    // An empty list means no image came out. The work files are still removed before returning.
    if (result.empty()) {
        DeleteTemporaryFiles();
        err << "pictavo-cli convert: no slide was converted\n";
        return 1;
    }

    const std::vector<std::string> images = SplitImageList(result);
    auto& items = indexItems();
    // One index item per converted image, in list order.
    items.resize(static_cast<int>(images.size()));
    items.sources = images;
    // Terminal questions are installed only in "ask" mode and released once creation ends.
    auto terminalQuestions = mode == "ask" ? AskOverwriteOnTerminal() : nullptr;
    progressWindow().setView(std::make_shared<CreationProgress>(terminal));
    const bool created = CreateIndex(name.path, start);
    terminal.finish();
    // The view refers to terminal, so it is removed before terminal is destroyed.
    progressWindow().setView(nullptr);
    progressWindow().Unload();
    terminalQuestions.reset();
    // Images that index creation did not move stay in the work folder otherwise.
    DeleteTemporaryFiles();
    if (!created) {
        err << "pictavo-cli convert: " << Lower(name.path) << " was not created\n";
        return 1;
    }
    // Prints the lower-cased index path and count, e.g. "e:\demo.idx: 3 slides" or "…: 1 slide".
    out << Lower(name.path) << ": " << images.size() << (images.size() == 1 ? " slide" : " slides")
        << "\n";
    return 0;
}

}  // namespace pictavo
