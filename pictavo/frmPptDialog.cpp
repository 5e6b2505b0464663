/*
 * Holds the logic of the presentation selection dialog, plus helpers for finding the presentation
 * on the command line, spotting device names and converting host paths. Show fills the captions,
 * version text and path, then either hands over to the view or starts the scripted loop. In that
 * loop each timer callback takes one answer, records it and dispatches to SetPath, Browse, Next,
 * Help or Unload. It then queues the next step while the dialog stays loaded and visible. Next
 * converts and checks the path, runs onNext_ and only then hides. Unload runs onUnload_ once.
 */
#include "pictavo/frmPptDialog.h"

#include <cctype>
#include <cstdio>

#include "pictavo/AppState.h"
#include "pictavo/HelpFile.h"
#include "pictavo/IniFile.h"
#include "pictavo/MainMod.h"
#include "pictavo/Resource.h"
#include "platform/fs/FileSystem.h"
#include "platform/ui/Ui.h"

#ifndef PICTAVO_VERSION_MAJOR
#define PICTAVO_VERSION_MAJOR 3
#endif
#ifndef PICTAVO_VERSION_MINOR
#define PICTAVO_VERSION_MINOR 9
#endif

namespace lanterra::pictavo {

namespace ui = lanterra::ui;
namespace fsys = lanterra::fs;

namespace {

std::string upper(std::string_view text) {
    std::string out(text);
    // The cast through unsigned char keeps bytes above 127 from reaching toupper as negative
    // values, which is undefined behaviour.
    for (auto& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

bool endsWithNoCase(std::string_view text, std::string_view tail) {
    // The size test comes first so substr never starts past the end; for example, "Deck.PPTX" ends
    // with ".pptx".
    return text.size() >= tail.size() &&
           upper(text.substr(text.size() - tail.size())) == upper(tail);
}

void showBox(const std::string& text, ui::Icon icon) {
    ui::MessageBox box;
    box.caption = app().windowTitle;
    box.text = text;
    box.icon = icon;
    ui::ui().messageBox(box);
}

// The backend opens these as well as the presentation program's own files.
constexpr std::string_view kPresentationExtensions[] = {".ppt", ".pptm", ".pptx",
                                                        ".odp", ".fodp", ".pdf"};

}  // namespace

frmPptDialog& pptDialog() {
    static frmPptDialog dialog;
    return dialog;
}

std::string VersionText(int major, int minor) {
    char text[48];
    // "%02d" pads only the minor number: (3, 9) gives "Version 3.09" and (3, 12) gives "Version
    // 3.12".
    std::snprintf(text, sizeof text, "Version %d.%02d", major, minor);
    return text;
}

std::string ProgramVersionText() {
    return VersionText(PICTAVO_VERSION_MAJOR, PICTAVO_VERSION_MINOR);
}

std::string PresentationFromArguments(const std::vector<std::string>& arguments) {
    // Words are the outer loop, so the earliest matching word wins: {"a.pdf", "b.ppt"} gives
    // "a.pdf". ".ppt" is not a suffix of "x.pptx", but ".pptx" is.
    for (const auto& word : arguments) {
        for (auto extension : kPresentationExtensions)
            if (endsWithNoCase(word, extension)) return word;
    }
    return {};
}

std::string PresentationFromCommandLine(std::string_view commandLine) {
    return PresentationFromArguments(SplitCommandLine(commandLine));
}

bool IsReservedDeviceName(std::string_view name) {
    const std::string word = upper(name);
    if (word == "CON" || word == "AUX" || word == "NUL" || word == "PRN") return true;
    // "com1" and "LPT9" match; "COM0" and "COM10" do not.
    return word.size() == 4 && (word.starts_with("COM") || word.starts_with("LPT")) &&
           word[3] >= '1' && word[3] <= '9';
}

std::string DriveFormPath(std::string_view text) {
    // Only text that starts with '/' is converted; "E:\deck.ppt" and the empty string come back
    // unchanged.
    if (text.empty() || text.front() != '/') return std::string(text);
    return fsys::fileSystem().toWindows(std::filesystem::path(std::string(text)));
}

bool AnswerIs(std::string_view answer, std::string_view word) {
    auto plain = [](std::string_view text) {
        std::string out;
        for (char c : text)
            if (c != '&') out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return out;
    };
    // Both sides lose their '&' and are lowercased, so "&Next >" equals "next >". An empty word
    // never matches anything.
    return !word.empty() && plain(answer) == plain(word);
}

std::string frmPptDialog::BrowseCaption() const {
    return GetText(msg::kBrowse);
}
std::string frmPptDialog::NextCaption() const {
    return GetText(msg::kNextButton);
}
std::string frmPptDialog::HelpCaption() const {
    return GetText(msg::kHelp);
}
std::string frmPptDialog::ExitCaption() const {
    return GetText(msg::kExitButton);
}
std::string frmPptDialog::FrameCaption() const {
    return GetText(msg::kTypePresentationName);
}

void frmPptDialog::Show(std::string_view caption, std::string_view commandLine, WindowPosition at) {
    caption_ = caption;
    version_ = ProgramVersionText();
    path_ = DriveFormPath(PresentationFromCommandLine(commandLine));
    loaded_ = true;
    visible_ = true;
    recordState("open");
    if (view_) {
        view_->show(*this, at);
    } else {
        scheduleScriptedStep();
    }
}

void frmPptDialog::SetPath(std::string_view text) {
    path_ = text;
    if (view_) view_->refresh(*this);
}

bool frmPptDialog::CheckPath() {
    if (path_.empty()) {
        showBox(GetText(msg::kTypePresentationName), ui::Icon::Information);
        return false;
    }
    // Only backslashes separate folders here. The name is cut at its first dot, so
    // "E:\x\con.a.ppt" is checked as "con".
    const size_t slash = path_.rfind('\\');
    std::string name = path_.substr(slash == std::string::npos ? 0 : slash + 1);
    name = name.substr(0, name.find('.'));
    if (IsReservedDeviceName(name)) {
        showBox(GetText(msg::kNameNotUsable), ui::Icon::Exclamation);
        return false;
    }
    // A path that ends like a folder or a drive cannot name a file; the disk is
    // not asked.
    const char last = path_.back();
    // The empty case has already returned, so back() is valid here.
    const bool namesFile = last != '/' && last != '.' && last != '\\' && last != ':' && last != '*';
    if (!namesFile || !fsys::fileSystem().fileExists(path_)) {
        showBox(path_ + GetText(msg::kCannotBeFound), ui::Icon::Exclamation);
        return false;
    }
    return true;
}

FileOpenRequest frmPptDialog::BrowseRequest() const {
    FileOpenRequest request;
    request.title = GetText(msg::kOpeningPresentation);
    // The system's own filter first, showing what it names; the files the
    // presentation program here opens as well under a name of their own.
    request.filter =
        "PowerPoint (*.PPT, *.PPTM, *.PPTX)|*.ppt;*.pptm;*.pptx|"
        "Presentations (*.PPT, *.PPTM, *.PPTX, *.ODP, *.FODP, *.PDF)|"
        "*.ppt;*.pptm;*.pptx;*.odp;*.fodp;*.pdf";
    request.initialFolder = settings().powerPointDirectory;
    return request;
}

void frmPptDialog::Browse() {
    const FileOpenRequest request = BrowseRequest();
    std::optional<std::string> chosen =
        view_ ? view_->openFile(request) : scriptedOpenFile(request);
    // A cancel or an empty choice leaves both the path and the remembered folder as they were.
    if (!chosen || chosen->empty()) return;
    SetPath(*chosen);
    const size_t slash = chosen->rfind('\\');
    // "E:\deck.ppt" has its slash at 2 and stores "E:\", while "E:\talks\deck.ppt" stores
    // "E:\talks". A choice with no backslash leaves the folder unchanged.
    if (slash != std::string::npos) {
        // A drive root keeps its backslash ("E:\"), any other folder loses it.
        settings().powerPointDirectory = chosen->substr(0, slash == 2 ? 3 : slash);
    }
}

void frmPptDialog::Next() {
    // After Unload, a late Next does nothing.
    if (!loaded_) return;
    const std::string drivePath = DriveFormPath(path_);
    // The drive form is stored first, so the view shows it and CheckPath tests that form.
    if (drivePath != path_) SetPath(drivePath);
    if (!CheckPath()) return;
    auto& port = ui::ui();
    // The wait cursor is only switched on once the checks pass, and it stays on during onNext_.
    port.setWaitCursor(true);
    // The position is read before hiding. Without a view it is {-1, -1}, so the next window is
    // centred.
    const WindowPosition here = view_ ? view_->position() : WindowPosition{};
    // The next window shows before this one hides, so the program never has
    // no window at all.
    if (onNext_) onNext_(here);
    visible_ = false;
    recordState("hide");
    if (view_) view_->hide();
    port.setWaitCursor(false);
}

void frmPptDialog::Help() {
    OpenHelpFile();
}

void frmPptDialog::Unload() {
    // A second Unload is a no-op, so onUnload_ runs once per Show.
    if (!loaded_) return;
    loaded_ = false;
    visible_ = false;
    recordState("close");
    if (view_) view_->close();
    if (onUnload_) onUnload_();
}

void frmPptDialog::recordState(std::string_view event) const {
    ui::Event record;
    record.kind = "dialog";
    record.caption = caption_;
    record.text = path_;
    record.buttons = {BrowseCaption(), NextCaption(), HelpCaption(), ExitCaption()};
    record.extra = {{"dialog", "frmPptDialog"},
                    {"event", std::string(event)},
                    {"frame", FrameCaption()},
                    {"version", version_}};
    ui::ui().record(record);
}

void frmPptDialog::scheduleScriptedStep() {
    // The flag keeps the timer from being queued twice while a step is pending. Each step runs
    // from the event loop instead of calling itself.
    if (stepPending_) return;
    stepPending_ = true;
    ui::ui().startTimer(0, false, [this] {
        // The flag is cleared before the step runs, so the step can queue the next one.
        stepPending_ = false;
        scriptedStep();
    });
}

void frmPptDialog::scriptedStep() {
    // Next or Unload may have happened between queuing the step and running it.
    if (!loaded_ || !visible_) return;
    auto& port = ui::ui();
    bool defaulted = false;
    // When the answers run out, "Exit" is used with defaulted set, so the dialog closes.
    const std::string answer = port.takeAnswer("Exit", &defaulted);

    ui::Event action;
    action.kind = "dialog";
    action.caption = caption_;
    action.answer = answer;
    action.defaulted = defaulted;
    action.extra = {{"dialog", "frmPptDialog"}, {"event", "action"}};
    port.record(action);

    // The prefix test is case-sensitive. Everything after "Path:" is kept, including leading
    // blanks.
    if (answer.starts_with("Path:")) {
        SetPath(answer.substr(5));
    } else if (AnswerIs(answer, "Browse") || AnswerIs(answer, BrowseCaption()) ||
               AnswerIs(answer, "Browse...")) {
        Browse();
    } else if (AnswerIs(answer, "Next") || AnswerIs(answer, "Enter") ||
               AnswerIs(answer, NextCaption()) ||
               AnswerIs(answer, GetText(msg::kNextButton, 4000))) {
        Next();
    } else if (AnswerIs(answer, "Help") || AnswerIs(answer, "F1") ||
               AnswerIs(answer, HelpCaption())) {
        Help();
    } else if (AnswerIs(answer, "Exit") || AnswerIs(answer, "Close") ||
               AnswerIs(answer, ExitCaption())) {
        Unload();
    }
    // The loop stops once Next has hidden the dialog or Unload has closed it. An unrecognised
    // answer just records the state and asks again.
    if (loaded_ && visible_) {
        recordState("state");
        scheduleScriptedStep();
    }
}

std::optional<std::string> frmPptDialog::scriptedOpenFile(const FileOpenRequest& request) {
    auto& port = ui::ui();
    bool defaulted = false;
    // With no answer left this counts as Cancel; only "Open:<path>" can choose a file.
    const std::string answer = port.takeAnswer("Cancel", &defaulted);
    ui::Event event;
    event.kind = "filedialog";
    event.caption = request.title;
    event.buttons = {"Open", "Cancel"};
    event.defaulted = defaulted;
    event.extra = {{"filter", request.filter}, {"folder", request.initialFolder}};
    std::optional<std::string> chosen;
    if (answer.starts_with("Open:")) {
        // The scripted path is converted to drive form before the existence check.
        std::string file = DriveFormPath(answer.substr(5));
        // The file must exist, as the real dialog insists; otherwise it stays
        // open, which a script cannot continue, so it counts as cancelled.
        if (fsys::fileSystem().fileExists(file)) {
            chosen = file;
        } else {
            // The rejected path is recorded in the event, and nothing is chosen.
            event.extra.emplace_back("refused", file);
        }
    }
    event.text = chosen.value_or("");
    event.answer = chosen ? "Open" : "Cancel";
    port.record(event);
    return chosen;
}

}  // namespace lanterra::pictavo
