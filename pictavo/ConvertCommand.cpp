#include "pictavo/ConvertCommand.h"

#include <unistd.h>

#include <filesystem>
#include <iostream>
#include <map>
#include <optional>

#include "office/StopSignal.h"
#include "pictavo/AppState.h"
#include "pictavo/CliArgs.h"
#include "pictavo/ImageSaver.h"
#include "pictavo/IndexBase.h"
#include "pictavo/IndexCommands.h"
#include "pictavo/IndexCreate.h"
#include "pictavo/IniFile.h"
#include "pictavo/MainMod.h"
#include "pictavo/Resource.h"
#include "pictavo/RunFolder.h"
#include "pictavo/frmBar.h"
#include "pictavo/frmConvDialog.h"
#include "pictavo/frmIndexOwrite.h"
#include "pictavo/frmPptDialog.h"
#include "platform/fs/FileSystem.h"

namespace lanterra::pictavo {

namespace fsys = lanterra::fs;

namespace {

constexpr const char* kRunningSwitch = "--running";

constexpr const char* kUsage =
    "usage: pictavo-cli convert PRESENTATION|--running --drive X: --name NAME\n"
    "         [--overwrite ask|all|auto|skip] [--resolution CODE] [--format INDEX]\n"
    "         [--aspect 0|1] [--timer SECONDS] [--table 0|1]\n";

// Flags that stand in for keys of pictavo3.ini, read by the same rules.
const std::map<std::string, std::string>& settingFlags() {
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
    explicit TerminalProgress(std::ostream& err) : err_(err), tty_(::isatty(STDERR_FILENO)) {}
    ~TerminalProgress() { finish(); }

    void show(const std::string& line) {
        if (line == last_) return;
        last_ = line;
        if (tty_)
            err_ << "\r\033[K" << line << std::flush;
        else
            err_ << line << "\n";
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
    ConversionProgress(TerminalProgress& terminal, frmConvDialog& dialog)
        : terminal_(terminal), dialog_(dialog) {}
    void refresh(const frmConvDialog& dialog) override {
        // A stop asked for by a signal: the slide in hand is saved whole,
        // then the dialog stops as Escape and closes as Cancel would.
        if (lanterra::office::stopSignal() != 0 && !dialog_.closed()) {
            if (dialog_.running())
                dialog_.Escape();
            else
                dialog_.Cancel();
            return;
        }
        if (dialog.slideCount() <= 0 || dialog.label().empty()) return;
        terminal_.show("slide " + std::to_string(dialog.currentSlide()) + " of " +
                       std::to_string(dialog.slideCount()) + " (" +
                       std::to_string(dialog.savedCount()) + " saved)");
    }

  private:
    TerminalProgress& terminal_;
    frmConvDialog& dialog_;
};

class CreationProgress : public frmBar::View {
  public:
    explicit CreationProgress(TerminalProgress& terminal) : terminal_(terminal) {}
    void refresh(const frmBar& bar) override {
        if (bar.line1().empty() && bar.line2().empty()) return;
        std::string line = bar.line1();
        if (!bar.line2().empty()) line += " " + bar.line2();
        terminal_.show(line + " " + std::to_string(bar.percent()) + "%");
    }
    void hide() override {}

  private:
    TerminalProgress& terminal_;
};

std::string windowsPathOf(const std::string& arg) {
    if (arg.size() >= 3 && arg[1] == ':' && arg[2] == '\\') return arg;
    std::error_code ec;
    return fsys::fileSystem().toWindows(std::filesystem::absolute(arg, ec));
}

// This run's folder in the work folder, released when the command returns.
class RunFolderScope {
  public:
    RunFolderScope() = default;
    ~RunFolderScope() { ReleaseRunFolder(); }
    RunFolderScope(const RunFolderScope&) = delete;
    RunFolderScope& operator=(const RunFolderScope&) = delete;
};

// Export mode for the length of one command, as "pictavo 1" runs all along.
class ExportModeScope {
  public:
    explicit ExportModeScope(bool on) : was_(app().exportMode) { app().exportMode = on; }
    ~ExportModeScope() { app().exportMode = was_; }
    ExportModeScope(const ExportModeScope&) = delete;
    ExportModeScope& operator=(const ExportModeScope&) = delete;

  private:
    bool was_;
};

}  // namespace

int RunConvertCommand(const std::vector<std::string>& rawArgs, std::ostream& out,
                      std::ostream& err) {
    // "--running" is a switch, the only one of this command: taken out before
    // the options, which all have values.
    std::vector<std::string> args;
    bool running = false;
    for (const auto& a : rawArgs) {
        if (a == kRunningSwitch)
            running = true;
        else
            args.push_back(a);
    }
    const auto known = [](const std::string& key) {
        return key == "drive" || key == "name" || key == "overwrite" || settingFlags().count(key);
    };
    auto parsed = ParseCliArgs(args, "convert", known, err);
    if (!parsed) {
        err << kUsage;
        return kExitUsage;
    }
    if (parsed->help) {
        out << kUsage;
        return kExitDone;
    }
    auto& positional = parsed->positional;
    auto& named = parsed->named;
    if (positional.size() != (running ? 0u : 1u) || !named.count("drive") || !named.count("name")) {
        err << kUsage;
        return kExitUsage;
    }
    const auto overwrite = OverwriteArgument(*parsed, "convert", err);
    if (!overwrite) return kExitUsage;
    const OverwriteState start = *overwrite;

    TerminalProgress terminal(err);
    // Ctrl-C and SIGTERM stop the run where it can be left in order.
    lanterra::office::StopOnSignals stopOnSignals;
    const auto interrupted = [&]() -> int {
        const int signal = lanterra::office::stopSignal();
        if (signal == 0) return kExitDone;
        DeleteTemporaryFiles();
        terminal.finish();
        err << "pictavo-cli convert: interrupted by signal " << signal << "\n";
        return kExitSignalBase + signal;
    };
    auto echo = EchoMessagesTo(err);
    const ExportModeScope exportMode(running);
    // Export mode finds the running program by itself, as "pictavo 1" does.
    std::string presentation;
    if (!running) {
        if (!CheckInstalled()) return kExitFailed;
        // Before the presentation program starts, as the presentation dialog
        // checks it, so that a mistyped name gets the dialog's own message.
        presentation = windowsPathOf(positional[0]);
        frmPptDialog check;
        check.SetPath(presentation);
        if (!check.CheckPath()) return kExitFailed;
    }
    LoadSettings();
    for (const auto& [flag, key] : settingFlags()) {
        if (!named.count(flag)) continue;
        if (!ApplySettingRecord(key + "=" + named[flag])) {
            err << "pictavo-cli convert: --" << flag << " " << named[flag] << " is not a number\n";
            return kExitUsage;
        }
    }
    if (settings().tableMultiFileMake == 1 && !KitCheck()) {
        err << GetText(msg::kKitFileMissing) << " (" << KitFolder() << ")\n";
        return kExitFailed;
    }
    ResetIndexItems();
    StoredAutoFlag() = 0;
    ResolutionFromCode();
    // As the program's start does: leftovers of converters that have ended go,
    // and this run's files go with the run, whatever way it ends here.
    RemoveLeftoverRunFolders();
    const RunFolderScope runFolder;

    std::shared_ptr<void> driveGuard;
    const auto letter = OpenDriveArgument(named["drive"], err, driveGuard);
    if (!letter) return kExitUsage;
    const auto name = CheckIndexName(*letter, named["name"]);
    if (!name.error.empty()) {
        err << name.error << "\n";
        return kExitUsage;
    }
    if (!CheckDriveForWriting(*letter, "convert", err)) return kExitFailed;
    if (FolderExists(name.path)) {
        err << GetText(msg::kFolderOfIndexNameExists) << "\n";
        return kExitFailed;
    }

    const std::string outputPath = FreeConversionOutputPath();
    ConvertParams params = ParamsFromSettings(presentation, outputPath);
    params.autoFlag = true;

    std::string result;
    {
        frmConvDialog dialog;
        dialog.setView(std::make_shared<ConversionProgress>(terminal, dialog));
        result = dialog.GetImageFileList(params);
        terminal.finish();
        if (result.empty() && !dialog.link().lastError().empty() &&
            lanterra::office::stopSignal() == 0)
            err << "pictavo-cli convert: " << dialog.link().lastError() << "\n";
    }
    if (const int status = interrupted()) return status;
    if (result.empty()) {
        DeleteTemporaryFiles();
        err << "pictavo-cli convert: no slide was converted\n";
        if (parsed->json) PrintCreationJson(out, Lower(name.path), false, 0, {});
        return kExitFailed;
    }

    const std::vector<std::string> images = SplitImageList(result);
    auto& items = indexItems();
    items.resize(static_cast<int>(images.size()));
    items.sources = images;
    auto terminalQuestions = start.ask ? AskOverwriteOnTerminal() : nullptr;
    progressWindow().setView(std::make_shared<CreationProgress>(terminal));
    std::vector<NotRestored> notRestored;
    const bool created = CreateIndex(name.path, start, notRestored);
    terminal.finish();
    progressWindow().setView(nullptr);
    progressWindow().Unload();
    terminalQuestions.reset();
    // Images that index creation did not move stay in the work folder otherwise.
    DeleteTemporaryFiles();
    if (parsed->json) PrintCreationJson(out, Lower(name.path), created, images.size(), notRestored);
    // What a failed run left changed on the card is told whatever stopped it.
    if (!created) PrintCreationFailure(err, "convert", Lower(name.path), notRestored);
    // Creation, once begun, was finished: a stop in its middle would leave a
    // half-made index on the card.
    if (const int status = interrupted()) return status;
    if (!created) return kExitFailed;
    if (!parsed->json)
        out << Lower(name.path) << ": " << images.size()
            << (images.size() == 1 ? " slide" : " slides") << "\n";
    return kExitDone;
}

}  // namespace lanterra::pictavo
