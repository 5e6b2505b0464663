/*
 * Drives the index output dialog. Show picks a start drive, lending a letter again to a folder
 * chosen earlier, lists that drive's .idx files and proposes a name made from the deck. The drive,
 * file, name and review setters update this state and refresh the view. Start and Delete first
 * pass Validate and a question, then run the conversion and index creation, or the deletion, while
 * busy_ blocks other input; storeDrive writes the drive used back to the settings. Without a view,
 * every state is recorded through the UI port, and scriptedStep, run from a zero-delay timer,
 * takes one scripted answer at a time and sends it to the same methods.
 */
#include "pictavo/frmIndexDialog.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "office/OfficeFactory.h"
#include "pictavo/AppState.h"
#include "pictavo/HelpFile.h"
#include "pictavo/ImageSaver.h"
#include "pictavo/IndexBase.h"
#include "pictavo/IndexCommands.h"
#include "pictavo/IndexCreate.h"
#include "pictavo/IndexDelete.h"
#include "pictavo/IniFile.h"
#include "pictavo/MainMod.h"
#include "pictavo/Resource.h"
#include "pictavo/frmIndexOption.h"
#include "platform/fs/FileSystem.h"
#include "platform/fs/PathMap.h"
#include "platform/ui/Ui.h"

namespace lanterra::pictavo {

namespace ui = lanterra::ui;
namespace fsys = lanterra::fs;

namespace {

// Shows a message box captioned with the window title and returns the button id the UI port
// reports; callers compare it with IdYes or IdOk.
int ask(const std::string& text, ui::Icon icon, ui::Buttons buttons = ui::Buttons::Ok) {
    ui::MessageBox box;
    box.caption = app().windowTitle;
    box.text = text;
    box.icon = icon;
    box.buttons = buttons;
    return ui::ui().messageBox(box);
}

// A warning with an OK button only, whose answer nobody needs.
void refuse(const std::string& text) {
    ask(text, ui::Icon::Exclamation);
}

// "E:" for a drive's letter; a host folder (a card mounted at /media/me/CARD)
// stands for the drive whose root it is. Anything else is given back as it is.
std::string DriveLetterOf(std::string_view choice) {
    // Only host paths, those with a leading '/', are converted; empty text and drive forms such as
    // "E:" come back unchanged.
    if (choice.empty() || choice.front() != '/') return std::string(choice);
    std::error_code ec;
    // weakly_canonical resolves "." and ".." and links for the parts that exist; on any error the
    // choice is returned as given.
    const auto folder = std::filesystem::weakly_canonical(std::string(choice), ec);
    if (ec) return std::string(choice);
    const std::string windows = fsys::fileSystem().toWindows(folder);
    // Only a drive root, exactly three characters such as "E:\", is cut to its letter "E:"; a
    // folder below a root maps to a longer path, and then the host path is kept.
    if (windows.size() == 3 && windows[1] == ':' && windows[2] == '\\') return windows.substr(0, 2);
    return std::string(choice);
}

// The deck to be converted: the presentation dialog's, or in the export mode
// the one open in the presentation program (asked only while it runs).
std::string PresentationToConvert() {
    // Outside export mode the presentation dialog's path is used, and no presentation program is
    // asked.
    if (!app().exportMode) return pptDialog().path();
    // A negative index means no known presentation program was detected; this and each later
    // failure (window not open, no application, no active presentation, no name) yield an empty
    // string, which IndexStemForDeck turns into no stem.
    const int16_t index = DetectPresentationProgram();
    if (index < 0) return {};
    const PresentationProgram& program = PresentationPrograms()[index];
    if (!lanterra::office::isMainWindowOpen(program.progId, program.windowClass)) return {};
    auto application = lanterra::office::getApplication(program.progId);
    if (!application.ok() || !application.value) return {};
    auto presentation = application.value->activePresentation();
    if (!presentation.ok() || !presentation.value) return {};
    auto name = presentation.value->name();
    return name.ok() ? name.value : std::string();
}

bool IsDriveForm(std::string_view text) {
    // Exactly a letter and a colon, with a letter that driveLetterOf accepts; "E:\" or "E:foo"
    // fail here, so ChooseFolder treats them as folders.
    return text.size() == 2 && text[1] == ':' && fsys::driveLetterOf(text) != 0;
}

}  // namespace

// Splits at the last '\' or '/' and drops the extension, e.g. "/home/me/__slides.odp" gives
// "__slides.odp", then "__slides"; after the character filter, leading '_' go and at most
// kIndexStemMax characters stay.
std::string IndexStemForDeck(std::string_view presentation) {
    const size_t slash = presentation.find_last_of("\\/");
    std::string_view file =
        slash == std::string_view::npos ? presentation : presentation.substr(slash + 1);
    const size_t dot = file.rfind('.');
    // dot > 0 keeps a name that starts with its only dot (".deck") whole instead of emptying it.
    if (dot != std::string_view::npos && dot > 0) file = file.substr(0, dot);
    std::string stem;
    for (char c : file)
        if (IsIndexNameCharacter(c)) stem += c;
    const size_t first = stem.find_first_not_of('_');
    // substr(first, kIndexStemMax) strips the leading underscores and cuts to 8 characters in one
    // step; a name made only of underscores becomes empty.
    stem = first == std::string::npos ? std::string() : stem.substr(first, kIndexStemMax);
    // A device name ("con") is no file name.
    if (stem.empty() || !CheckIndexName('C', stem).error.empty()) return {};
    return stem;
}

// One dialog for the whole program, built on first use.
frmIndexDialog& indexDialog() {
    static frmIndexDialog dialog;
    return dialog;
}

// Each caption here is fetched through GetText on every call, not kept.
std::string frmIndexDialog::DriveLabel() const {
    return GetText(msg::kCardDrive);
}
std::string frmIndexDialog::NameLabel() const {
    return GetText(msg::kIndexNameLabel);
}
std::string frmIndexDialog::Instruction() const {
    return GetText(msg::kTypeIndexNameAndPlace);
}
std::string frmIndexDialog::ExportCaption() const {
    return GetText(msg::kExport);
}
std::string frmIndexDialog::DeleteCaption() const {
    return GetText(msg::kDeleteButton);
}
std::string frmIndexDialog::CancelCaption() const {
    return GetText(msg::kCancelButton);
}
std::string frmIndexDialog::OptionsCaption() const {
    return GetText(msg::kOptionsButton);
}
std::string frmIndexDialog::HelpCaption() const {
    return GetText(msg::kHelp);
}
std::string frmIndexDialog::ReviewCaption() const {
    return GetText(msg::kConfirmSlideView);
}
std::string frmIndexDialog::BrowseCaption() const {
    return GetText(msg::kBrowse);
}

// Only the first two characters of lastUsed count, upper-cased, so a stored "e:\" matches "E:".
// Example: drives {"C:", "D:", "E:"} and lastUsed "c:\": "C:" is there but is the system drive, so
// the first other drive "D:" is chosen; with only {"C:"} it falls back to "C:".
std::string StartDrive(const std::vector<std::string>& drives, std::string_view lastUsed) {
    const std::string last = Upper(lastUsed.substr(0, 2));
    const bool lastThere = std::find(drives.begin(), drives.end(), last) != drives.end();
    auto isCard = [](const std::string& drive) { return drive != kSystemDrive; };
    if (lastThere && isCard(last)) return last;
    auto card = std::find_if(drives.begin(), drives.end(), isCard);
    if (card != drives.end()) return *card;
    if (lastThere) return last;
    return drives.empty() ? std::string() : drives.front();
}

// The order matters: the lent letter must exist before readDrives lists the drives, the drive must
// be set before readFiles, and the files must be read before DefaultName avoids their names.
void frmIndexDialog::Show(std::string_view caption, WindowPosition at) {
    caption_ = caption;
    // An installed deck source is used before the presentation dialog or program is asked.
    deckStem_ = IndexStemForDeck(deckSource_ ? deckSource_() : PresentationToConvert());
    // When IndexDrive holds a folder chosen earlier, it is lent a letter again, and the dialog
    // starts on that letter, not on the stored path.
    const std::string lent = restoreChosenFolder(settings().indexDrive);
    readDrives();
    drive_ = StartDrive(drives_, lent.empty() ? settings().indexDrive : lent);
    readFiles();
    name_ = DefaultName();
    // The review box is on only when AutoMode is exactly 1.
    review_ = settings().autoMode == 1;
    loaded_ = true;
    visible_ = true;
    position_ = at;
    recordState("open");
    // Without a view, the first scripted step is queued instead of a window being shown.
    if (view_) {
        view_->show(*this, at);
    } else {
        scheduleScriptedStep();
    }
}

void frmIndexDialog::readDrives() {
    drives_ = fsys::fileSystem().drives();
}

// A folder chosen in an earlier run is lent its letter again. Only a chosen
// folder: a drive's root is that drive, and the program folder is where the
// setting starts before any index was written.
std::string frmIndexDialog::restoreChosenFolder(const std::string& stored) {
    // Paths of three characters or fewer ("E:\") are drive roots already; a folder that no longer
    // exists is skipped, so an unplugged card gets no letter.
    if (stored.size() <= 3 || fsys::namesDriveRoot(stored) ||
        fsys::equalsNoCase(stored, ProgramFolder()) || !fsys::fileSystem().folderExists(stored))
        return {};
    return card_.lend(stored);
}

// The drive in IndexDrive, or the folder a lent letter stands for.
void frmIndexDialog::storeDrive() {
    // When the selected drive is the lent letter, the folder behind it is stored, so the next Show
    // can lend it again; a backslash is added either way, e.g. "E:" becomes "E:\".
    settings().indexDrive =
        (!card_.letter().empty() && drive_ == card_.letter() ? card_.folder() : drive_) + "\\";
}

// Lists only non-folder entries matching *.idx in the drive root; with no drive the list stays
// empty.
void frmIndexDialog::readFiles() {
    files_.clear();
    if (drive_.empty()) return;
    for (const auto& entry : fsys::fileSystem().list(drive_ + "\\*.idx"))
        if (!(entry.attributes & fsys::kDirectory)) files_.push_back(entry.name);
}

void frmIndexDialog::refresh() {
    if (view_) view_->refresh(*this);
}

void frmIndexDialog::SelectDrive(std::string_view drive) {
    // The drive list is read again so a card inserted since the dialog opened can be chosen; a
    // drive missing from the list only refreshes the view.
    const std::string wanted = Upper(DriveLetterOf(drive).substr(0, 2));
    readDrives();
    if (std::find(drives_.begin(), drives_.end(), wanted) == drives_.end()) {
        refresh();
        return;
    }
    // The proposal is worked out for the old drive and files before they change, so the check
    // below can tell a proposed name from a typed one.
    const std::string proposal = DefaultName();
    drive_ = wanted;
    // Selecting a drive already stores it as IndexDrive.
    storeDrive();
    readFiles();
    // A name the dialog proposed is proposed again for the new drive; a name
    // the user typed stays.
    if (name_.empty() || name_ == proposal) name_ = DefaultName();
    refresh();
}

std::string frmIndexDialog::DriveTitle(const std::string& drive) const {
    // Trailing slashes are trimmed but a lone "/" stays, e.g. host "/media/me/CARD/" for "E:"
    // gives "E:  /media/me/CARD"; a drive with no host folder shows its letter alone.
    const auto host = fsys::fileSystem().toHost(drive + "\\");
    if (!host) return drive;
    std::string folder = host->string();
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    return drive + "  " + folder;
}

void frmIndexDialog::ChooseFolder(std::string_view folder) {
    // Ignored while busy, before Show, or for empty text.
    if (busy_ || !loaded_ || folder.empty()) return;
    if (IsDriveForm(folder)) return SelectDrive(folder);
    // A host path is first reduced to a letter when it is a drive root, then put into drive form.
    std::string windows = DriveFormPath(DriveLetterOf(folder));
    // A folder inside the one lent a letter: the letter goes to it instead.
    if (!card_.letter().empty() && fsys::driveLetterOf(windows) == card_.letter()[0])
        windows = card_.folder() + windows.substr(2);
    while (windows.size() > 3 && windows.back() == '\\') windows.pop_back();
    // After the trailing backslashes are trimmed (down to "E:\"), a drive root selects its drive
    // without lending a letter.
    if (fsys::namesDriveRoot(windows)) return SelectDrive(windows.substr(0, 2));
    // A missing folder and a failed lend both give the same not-ready message.
    if (!fsys::fileSystem().folderExists(windows + "\\")) {
        refuse(GetText(msg::kDriveNotReady));
        return;
    }
    // The letter must be lent before SelectDrive, which reads the drive list again and only
    // accepts drives it finds there.
    const std::string letter = card_.lend(windows);
    if (letter.empty()) {
        refuse(GetText(msg::kDriveNotReady));
        return;
    }
    SelectDrive(letter);
}

void frmIndexDialog::Browse() {
    if (busy_ || !loaded_) return;
    // The folder of the drive shown; for the system's own drive the user's
    // home, where a card is sooner found than at "/".
    std::string start;
    // start stays empty, meaning the user's home, for C: and for a drive with no host folder.
    if (drive_ != kSystemDrive) {
        if (const auto host = fsys::fileSystem().toHost(drive_ + "\\")) start = host->string();
    }
    // A cancelled or empty answer changes nothing; a chosen folder goes through all of
    // ChooseFolder's checks.
    const auto chosen = view_ ? view_->chooseFolder(DriveLabel(), start)
                              : scriptedChooseFolder(DriveLabel(), start);
    if (chosen && !chosen->empty()) ChooseFolder(*chosen);
}

// Takes the next scripted answer, "Cancel" when none is left, and records it as a folder dialog
// event; only "Folder:<path>" yields a folder, with its 7-character prefix removed.
std::optional<std::string> frmIndexDialog::scriptedChooseFolder(const std::string& title,
                                                                const std::string& startFolder) {
    auto& port = ui::ui();
    bool defaulted = false;
    const std::string answer = port.takeAnswer("Cancel", &defaulted);
    ui::Event event;
    event.kind = "folderdialog";
    event.caption = title;
    event.answer = answer;
    event.buttons = {"OK", "Cancel"};
    event.defaulted = defaulted;
    event.extra = {{"folder", startFolder}};
    port.record(event);
    if (answer.starts_with("Folder:")) return answer.substr(7);
    return std::nullopt;
}

void frmIndexDialog::SelectFile(std::string_view name) {
    name_ = name;
    refresh();
}

void frmIndexDialog::SetName(std::string_view text) {
    name_ = text;
    refresh();
}

// The box is kept in AutoMode at once, before any Start.
void frmIndexDialog::SetReview(bool on) {
    review_ = on;
    settings().autoMode = on ? 1 : 0;
    refresh();
}

// The whole path is upper-cased, e.g. drive "E:" and name "deck" give "E:\DECK.IDX"; a name with
// any dot, such as "my.v2", gets no extension.
std::string frmIndexDialog::IndexFilePath() const {
    std::string text = name_;
    if (text.find('.') == std::string::npos) text += ".idx";
    return Upper(drive_.substr(0, 2) + "\\" + text);
}

// Tries the base, then the base with the numbers 1 to 9999, and takes the first name free both in
// the list and on disk. Example: base "lectures" (8 characters) with number 1: 8 + 1 exceeds 8, so
// it becomes "lectur" + "~" + "1"; base "deck" gives "deck1".
std::string frmIndexDialog::DefaultName() const {
    auto& fs = fsys::fileSystem();
    const std::string base = deckStem_.empty() ? std::string("noname") : deckStem_;
    for (int number = 0; number < 10000; ++number) {
        std::string stem = base;
        if (number > 0) {
            // "deck1"; where the number does not fit, the short form of long
            // names, "Lectur~1", so the name stays one the checks accept.
            const std::string digits = std::to_string(number);
            stem = base.size() + digits.size() <= kIndexStemMax
                       ? base + digits
                       : base.substr(0, kIndexStemMax - 1 - digits.size()) + "~" + digits;
        }
        const std::string candidate = stem + ".idx";
        const bool listed = std::any_of(files_.begin(), files_.end(), [&](const std::string& file) {
            return fsys::equalsNoCase(file, candidate);
        });
        // The disk is checked too, since the list leaves out folders and files added after it was
        // read.
        if (!listed && !fs.attributes(drive_ + "\\" + candidate)) return candidate;
    }
    // When all 10000 candidates are taken, the plain fallback is returned even though it exists.
    return "noname.idx";
}

bool frmIndexDialog::Validate(Mode mode) {
    if (name_.empty()) {
        refuse(GetText(msg::kEnterIndexName));
        return false;
    }
    // Holds for both modes: a drive whose root no longer exists, such as a removed card, stops
    // here.
    if (drive_.empty() || !fsys::fileSystem().folderExists(drive_ + "\\")) {
        refuse(GetText(msg::kDriveNotReady));
        return false;
    }
    // A write-protected card: said now, not after the whole deck was
    // converted and the first image could not be moved onto it.
    if (mode == Mode::Create && !fsys::fileSystem().writable(drive_ + "\\")) {
        refuse(GetText(msg::kDriveNotReady));
        return false;
    }
    if (mode == Mode::Delete) {
        const std::string path = IndexFilePath();
        // Indexes lie in the drive root, where the file list shows them; a name
        // that reaches into a folder or another drive names none of them.
        const bool inRoot = name_.find_first_of("\\/:") == std::string::npos;
        // inRoot rejects names such as "sub\x" or "D:x" even when such a file exists.
        if (!inRoot || !FileExists(path)) {
            refuse(path + GetText(msg::kCannotBeFound));
            return false;
        }
        return true;
    }
    // For Create, CheckIndexName gives either an error text or the full path to write; that path,
    // not IndexFilePath, is used for the questions below.
    const IndexNameCheck check = CheckIndexName(drive_[0], name_);
    if (!check.error.empty()) {
        refuse(check.error);
        return false;
    }
    const std::string& path = check.path;
    // Answering No to replacing an existing index stops without another message.
    if (FileExists(path) && ask(Lower(path) + "\r\n" + GetText(msg::kReplaceExistingFile),
                                ui::Icon::Exclamation, ui::Buttons::YesNo) != ui::IdYes)
        return false;
    // A folder bearing the index file's own name blocks creation outright.
    if (FolderExists(path)) {
        refuse(GetText(msg::kFolderOfIndexNameExists));
        return false;
    }
    // The transfer-folder question is asked only for a new index; for an existing file the replace
    // question above already covered it.
    if (FolderExists(IndexFolderPath(path)) && !FileExists(path) &&
        ask("\r\n" + GetText(msg::kTransferFolderHoldsFile), ui::Icon::Exclamation,
            ui::Buttons::YesNo) != ui::IdYes)
        return false;
    return true;
}

ConvertParams frmIndexDialog::conversionCall() const {
    // In export mode the path is left empty for ParamsFromSettings; each call makes a fresh
    // temporary .PIC name, and autoFlag is the opposite of the review box.
    ConvertParams params = ParamsFromSettings(app().exportMode ? std::string() : pptDialog().path(),
                                              FreeTemporaryName(".PIC"));
    params.autoFlag = !review_;
    return params;
}

void frmIndexDialog::Start() {
    if (busy_ || !loaded_) return;
    if (!Validate(Mode::Create)) return;
    // Cancelling the confirmation stops before busy_ is set.
    if (ask(GetText(msg::kStartIndexOutput), ui::Icon::Information, ui::Buttons::OkCancel) !=
        ui::IdOk)
        return;
    // busy_ makes the other actions and closing ignore input while the conversion runs.
    busy_ = true;
    const std::string path = IndexFilePath();
    // Without a converter the list is empty and nothing more happens.
    const std::string list = converter_ ? converter_(conversionCall()) : std::string();
    const std::vector<std::string> sources = SplitImageList(list);
    // An empty image list leaves the dialog shown and IndexDrive unchanged.
    if (!sources.empty()) {
        hide();
        ResetIndexItems();
        auto& items = indexItems();
        // The index items are sized to the image count before their sources are set; CreateIndex
        // then writes the index at path.
        items.resize(static_cast<int>(sources.size()));
        items.sources = sources;
        CreateIndex(path);
        // The drive an index went to is the one used last.
        storeDrive();
        // reappear reads the file list again, so the new index shows.
        reappear();
    }
    busy_ = false;
}

void frmIndexDialog::Delete() {
    if (busy_ || !loaded_) return;
    if (!Validate(Mode::Delete)) return;
    const std::string path = IndexFilePath();
    // The question names the index and the folder of its files, both in lower case.
    const std::string question =
        GetText(msg::kIndexLabel) + Lower(path) + GetText(msg::kDeleteSuffix) + "\r\n\r\n" +
        ReplaceMarker(GetText(msg::kFilesUnderWillBeDeleted), Lower(IndexFolderPath(path)));
    if (ask(question, ui::Icon::Exclamation, ui::Buttons::OkCancel) != ui::IdOk) return;
    busy_ = true;
    // The file list is read again and the name cleared, so the deleted index is neither listed nor
    // still named in the box.
    DeleteIndex(path);
    storeDrive();
    readFiles();
    name_.clear();
    refresh();
    busy_ = false;
}

void frmIndexDialog::Options() {
    if (busy_ || !loaded_) return;
    // The options dialog's result is not used here.
    optionsDialog().ShowDialog();
}

void frmIndexDialog::Help() {
    OpenHelpFile();
}

bool frmIndexDialog::RequestClose() {
    // Returns false without asking while busy or not loaded.
    if (busy_ || !loaded_) return false;
    if (ask(GetText(msg::kConfirmExit), ui::Icon::Question, ui::Buttons::YesNo) != ui::IdYes)
        return false;
    DeleteTemporaryFiles();
    unload();
    return true;
}

void frmIndexDialog::hide() {
    // The window position is kept so reappear shows the window at the same place.
    if (view_) position_ = view_->position();
    visible_ = false;
    recordState("hide");
    if (view_) view_->hide();
}

void frmIndexDialog::reappear() {
    readFiles();
    visible_ = true;
    recordState("show");
    if (view_) {
        view_->show(*this, position_);
    } else {
        scheduleScriptedStep();
    }
}

void frmIndexDialog::unload() {
    // loaded_ is cleared first, so a pending scripted step and every action become no-ops;
    // onUnload_ runs last.
    loaded_ = false;
    visible_ = false;
    recordState("close");
    if (view_) view_->close();
    if (onUnload_) onUnload_();
}

// Each record holds the captions, the drive, the ';'-joined file list and the review state, a full
// snapshot for each event.
void frmIndexDialog::recordState(std::string_view event) const {
    ui::Event record;
    record.kind = "dialog";
    record.caption = caption_;
    record.text = name_;
    record.buttons = {ExportCaption(), DeleteCaption(), CancelCaption(), OptionsCaption(),
                      HelpCaption()};
    std::string files;
    for (const auto& file : files_) files += (files.empty() ? "" : ";") + file;
    record.extra = {{"dialog", "frmIndexDialog"},
                    {"event", std::string(event)},
                    {"drive", drive_},
                    {"files", files},
                    {"review", review_ ? "1" : "0"}};
    ui::ui().record(record);
}

void frmIndexDialog::scheduleScriptedStep() {
    // stepPending_ keeps one queued step at most, even when Show, reappear and scriptedStep all
    // schedule.
    if (stepPending_) return;
    stepPending_ = true;
    // A zero-delay, one-shot timer runs the step from the event loop after the current call has
    // returned.
    ui::ui().startTimer(0, false, [this] {
        stepPending_ = false;
        scriptedStep();
    });
}

void frmIndexDialog::scriptedStep() {
    // The cycle stops when the dialog is closed, hidden (Start hides it and reappear schedules
    // again) or busy.
    if (!loaded_ || !visible_ || busy_) return;
    auto& port = ui::ui();
    bool defaulted = false;
    // Running out of answers gives "Close", which leads to the exit question.
    const std::string answer = port.takeAnswer("Close", &defaulted);

    ui::Event action;
    action.kind = "dialog";
    action.caption = caption_;
    action.answer = answer;
    action.defaulted = defaulted;
    action.extra = {{"dialog", "frmIndexDialog"}, {"event", "action"}};
    port.record(action);

    // An action matches its word or either catalogue text of its caption; a caption id of 0 means
    // the word alone.
    auto is = [&](std::string_view word, int32_t captionId) {
        return AnswerIs(answer, word) ||
               (captionId != 0 && (AnswerIs(answer, GetText(captionId)) ||
                                   AnswerIs(answer, GetText(captionId, 4000))));
    };
    // The prefix forms are tested first, and the order of the tests decides which action an answer
    // starts.
    if (answer.starts_with("Drive:")) {
        SelectDrive(answer.substr(6));
    } else if (answer.starts_with("Folder:")) {
        ChooseFolder(answer.substr(7));
    } else if (is("Browse", msg::kBrowse)) {
        Browse();
    } else if (answer.starts_with("File:")) {
        SelectFile(answer.substr(5));
    } else if (answer.starts_with("Name:")) {
        SetName(answer.substr(5));
    } else if (answer.starts_with("Review:")) {
        // Review is on for "on" or "1"; anything else turns it off.
        SetReview(AnswerIs(answer.substr(7), "on") || answer.substr(7) == "1");
    } else if (is("Export", msg::kExport) || is("Start", 0) || is("Enter", 0)) {
        Start();
    } else if (is("Delete", msg::kDeleteButton)) {
        Delete();
    } else if (is("Options", msg::kOptionsButton)) {
        Options();
    } else if (is("Help", msg::kHelp) || is("F1", 0)) {
        Help();
    } else if (is("Cancel", msg::kCancelButton) || is("Close", 0) || is("Exit", 0)) {
        RequestClose();
    }
    // After each action the state is recorded and the next step queued, unless the action closed
    // or hid the dialog.
    if (loaded_ && visible_) {
        recordState("state");
        scheduleScriptedStep();
    }
}

}  // namespace lanterra::pictavo
