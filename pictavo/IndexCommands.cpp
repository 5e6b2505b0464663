/*
 * Provides the command-line index, delete and list subcommands. Each command parses its options
 * and turns --drive into a letter with DriveChoice, which can mount a host folder under a free
 * letter until the command returns. The index and delete commands also install EchoScope so
 * message boxes reach stderr. The index command validates the name and checks the drive, stages
 * every image into the work folder in the save format, fills the shared index items with the
 * staged copies and calls CreateIndex. It then deletes whatever copies were not moved. Guards
 * restore the file system, UI and overwrite view when they are destroyed, and the exported helpers
 * hand them out as shared_ptr<void>.
 */
#include "pictavo/IndexCommands.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>

#include "imaging/Image.h"
#include "office/StopSignal.h"
#include "pictavo/CliArgs.h"
#include "pictavo/IndexBase.h"
#include "pictavo/IndexCreate.h"
#include "pictavo/IndexDelete.h"
#include "pictavo/IniFile.h"
#include "pictavo/Resource.h"
#include "pictavo/frmIndexOwrite.h"
#include "platform/fs/FileSystem.h"
#include "platform/fs/FolderDrive.h"
#include "platform/fs/PathMap.h"
#include "platform/ui/CommandLineUi.h"
#include "platform/ui/Ui.h"

namespace lanterra::pictavo {

namespace fsys = lanterra::fs;
namespace ui = lanterra::ui;
namespace img = lanterra::imaging;

namespace {

constexpr const char* kIndexUsage =
    "usage: pictavo-cli index IMAGES... --drive X: --name NAME [--overwrite ask|all|auto|skip]\n";
constexpr const char* kDeleteUsage = "usage: pictavo-cli delete --drive X: --name NAME\n";
constexpr const char* kListUsage = "usage: pictavo-cli list --drive X: [--json]\n";

// The drive letter for --drive: "E", "E:", "E:\" or a folder. A folder that is
// not a drive root borrows a free letter for the length of the command.
class DriveChoice {
  public:
    // Accepts "E", "e:" or "E:\" when the first character is a letter and returns it uppercased.
    // Anything else must be an existing folder.
    std::optional<char> open(const std::string& arg, std::ostream& err) {
        if ((arg.size() == 1 || (arg.size() >= 2 && arg[1] == ':' &&
                                 (arg.size() == 2 || (arg.size() == 3 && arg[2] == '\\')))) &&
            std::isalpha(static_cast<unsigned char>(arg[0]))) {
            return static_cast<char>(std::toupper(static_cast<unsigned char>(arg[0])));
        }
        std::error_code ec;
        const auto folder = std::filesystem::absolute(arg, ec);
        if (ec || !std::filesystem::is_directory(folder, ec)) {
            err << "--drive: '" << arg << "' is neither a drive letter nor a folder\n";
            return std::nullopt;
        }
        auto& fs = fsys::fileSystem();
        const std::string windows = fs.toWindows(folder);
        // A folder that maps to a drive root such as "E:\" uses that drive's letter directly, and
        // nothing is installed.
        if (windows.size() == 3 && windows[1] == ':') return windows[0];
        const auto taken = fs.drives();
        // Free letters are searched from Z down to D. A folder with Z: and Y: taken is mounted as
        // X:, and if D through Z are all taken the command fails.
        for (char letter = 'Z'; letter >= 'D'; --letter) {
            const std::string name = std::string(1, letter) + ":";
            if (std::find(taken.begin(), taken.end(), name) != taken.end()) continue;
            // The current file system is taken out and wrapped by the FolderDrive. When none was
            // set, a host file system is made for it.
            previous_ = fsys::setFileSystem(nullptr);
            fsys::setFileSystem(std::make_shared<fsys::FolderDrive>(
                previous_ ? previous_ : fsys::makeHostFileSystem(), letter, windows));
            installed_ = true;
            return letter;
        }
        err << "--drive: no free drive letter for '" << arg << "'\n";
        return std::nullopt;
    }
    ~DriveChoice() {
        // Restores the previous file system only when open mounted a folder, so a plain letter
        // leaves everything untouched.
        if (installed_) fsys::setFileSystem(previous_);
    }

  private:
    std::shared_ptr<fsys::FileSystem> previous_;
    bool installed_ = false;
};

// ---- message boxes echoed to the terminal ------------------------------------

class EchoScope {
  public:
    explicit EchoScope(std::ostream& err) {
        ui::ui();  // the port is chosen on first use
        previous_ = ui::setUi(nullptr);
        // The command prints its own line for success; after a stop was asked
        // for, the failures it causes are no news.
        ui::setUi(ui::makeEchoingUi(previous_, err, [](const ui::MessageBox& box) {
            return (box.icon != ui::Icon::Information || box.buttons != ui::Buttons::Ok) &&
                   lanterra::office::stopSignal() == 0;
        }));
    }
    // Puts back the UI that was active before the echoing one was installed.
    ~EchoScope() { ui::setUi(previous_); }

  private:
    std::shared_ptr<ui::Ui> previous_;
};

// The overwrite question on a terminal.
class TerminalOverwrite final : public frmIndexOwrite::View {
  public:
    int showModal(const frmIndexOwrite& dialog) override {
        // The question goes to stderr so that stdout stays free for the command's result or JSON.
        std::cerr << dialog.question() << "\n" << dialog.fileLine() << "\n";
        // The typed line must equal a key exactly, and case selects the "all" variants. Each key
        // maps to the answer index the overwrite dialog uses.
        static const std::pair<const char*, int> kKeys[] = {{"o", 0}, {"O", 3}, {"a", 1}, {"A", 4},
                                                            {"s", 5}, {"S", 6}, {"c", 2}};
        for (;;) {
            std::cerr << "[o]verwrite, [O]verwrite all, [a]uto save, [A]uto save all, [s]kip, "
                         "[S]kip all, [c]ancel: ";
            std::string line;
            // End of input on stdin cancels the index instead of prompting forever.
            if (!std::getline(std::cin, line)) return frmIndexOwrite::kCancelIndex;
            for (const auto& [key, index] : kKeys)
                if (line == key) return index;
        }
    }
};

// ---- arguments -----------------------------------------------------------------

std::optional<CliArgs> parse(const std::vector<std::string>& args, const char* command,
                             std::initializer_list<const char*> known, std::ostream& err) {
    // Option names outside the given list are rejected by ParseCliArgs through the predicate
    // below.
    const std::vector<std::string> names(known.begin(), known.end());
    return ParseCliArgs(
        args, command,
        [&](const std::string& key) {
            return std::find(names.begin(), names.end(), key) != names.end();
        },
        err);
}

bool isNameCharacter(char c) {
    if (std::isalnum(static_cast<unsigned char>(c))) return true;
    // Letters, digits and these punctuation marks are allowed, including '.'. IsIndexNameCharacter
    // excludes the dot.
    return std::string_view("!#$%&'()-@^_`{}~.").find(c) != std::string_view::npos;
}

// Copies an image into the work folder in the save format, so that creation
// moves the copy and the user's file stays where it is.
std::optional<std::string> stageImage(const std::string& hostPath, std::ostream& err) {
    auto& fs = fsys::fileSystem();
    std::error_code ec;
    const std::string windows = fs.toWindows(std::filesystem::absolute(hostPath, ec));
    const auto data = fs.readFile(windows);
    if (!data) {
        err << hostPath << ": cannot be read\n";
        return std::nullopt;
    }
    img::ImageInfo info;
    if (img::GetFileInfo(std::string_view(*data), info) != img::kOk) {
        err << hostPath << ": not a BMP, JPEG, PNG or GIF image\n";
        return std::nullopt;
    }
    const auto& s = settings();
    const std::string extension = ImageExtension(s.formatCode);
    const std::string target = FreeTemporaryName(extension);
    // Bytes are copied unchanged only when the source's extension matches the save format. For
    // .JPG the source must also really be JPEG data.
    const bool sameFamily = ImageExtension(info.format) == extension &&
                            (extension != ".JPG" || info.format == img::kFormatJpeg);
    std::string bytes;
    if (sameFamily) {
        bytes = *data;
    } else {
        img::Image image;
        // Other images are decoded and re-encoded with the configured format, bit depth and
        // quality.
        if (image.LoadMemory(*data) != img::kOk ||
            image.SaveMemory(bytes, s.formatCode, s.bitsPerPixel, s.qualityFactor) != img::kOk) {
            err << hostPath << ": cannot be converted to " << extension << "\n";
            return std::nullopt;
        }
    }
    // An empty temporary name counts as a failed copy.
    if (target.empty() || !fs.writeFile(target, bytes)) {
        err << hostPath << ": cannot be copied into the work folder\n";
        return std::nullopt;
    }
    return target;
}

struct IndexEntry {
    // slides holds the line count of a valid index file, and listed marks names taken from the
    // folder index.
    std::string name;  // as the drive holds it
    int slides = -1;   // -1: not an index file
    bool listed = false;
};

std::vector<IndexEntry> indexesOf(char drive) {
    auto& fs = fsys::fileSystem();
    const std::string root = std::string(1, drive) + ":\\";
    std::vector<IndexEntry> entries;
    auto add = [&](const std::string& name, bool listed) {
        for (const auto& e : entries)
            if (fsys::equalsNoCase(e.name, name)) return;
        IndexEntry entry{name, -1, listed};
        if (const auto text = fs.readFile(root + name)) {
            const auto index = ReadIndexLines(*text);
            if (index.valid) entry.slides = static_cast<int>(index.lines.size());
        }
        entries.push_back(entry);
    };
    // Folder index lines come first in their own order. Empty lines, lines with path characters
    // and names with no file are skipped.
    for (const auto& line : ReadFolderIndex(root))
        if (!line.empty() && line.find_first_of("\\/:*?") == std::string::npos &&
            FileExists(root + line))
            add(line, true);
    auto rest = fs.list(root + "*.idx");
    // Unlisted *.idx files follow, newest modification time first.
    std::sort(rest.begin(), rest.end(),
              [](const auto& a, const auto& b) { return a.modified > b.modified; });
    for (const auto& e : rest)
        if (!(e.attributes & fsys::kDirectory)) add(e.name, false);
    return entries;
}

}  // namespace

bool IsIndexNameCharacter(char c) {
    return c != '.' && isNameCharacter(c);
}

IndexNameCheck CheckIndexName(char drive, const std::string& name) {
    IndexNameCheck check;
    // A name without a dot gets ".idx" appended. The whole path is uppercased, so "holiday"
    // becomes "X:\HOLIDAY.IDX".
    if (name.empty()) return {{}, GetText(msg::kEnterIndexName)};
    std::string typed = name;
    if (typed.find('.') == std::string::npos) typed += ".idx";
    const std::string path = Upper(std::string(1, drive) + ":\\" + typed);
    const std::string file = path.substr(3);
    if (file[0] == '_') return {{}, GetText(msg::kNoLeadingUnderscore)};
    // The extension check runs after uppercasing, so ".idx" and ".Idx" both pass.
    if (file.size() < 4 || file.substr(file.size() - 4) != ".IDX")
        return {{}, GetText(msg::kIndexExtensionOnly)};
    const auto dot = file.find('.');
    // The name needs exactly one dot, at least one character before it and at most eight.
    // "vacations1.idx" fails because its dot sits at position 10.
    const bool charactersOk = std::all_of(file.begin(), file.end(), isNameCharacter) &&
                              std::count(file.begin(), file.end(), '.') == 1 && dot != 0 &&
                              dot <= 8;
    if (!charactersOk)
        return {{}, GetText(msg::kIndexNameTooLong) + "\n" + GetText(msg::kLongNameNotUsable)};
    const std::string stem = file.substr(0, dot);
    static const char* kReserved[] = {"AUX", "CON", "NUL", "PRN"};
    bool reserved = std::find_if(std::begin(kReserved), std::end(kReserved),
                                 [&](const char* r) { return stem == r; }) != std::end(kReserved);
    // COM1 to COM9 and LPT1 to LPT9 are refused along with AUX, CON, NUL and PRN. COM0 and COM10
    // are allowed.
    if (stem.size() == 4 && (stem.rfind("COM", 0) == 0 || stem.rfind("LPT", 0) == 0) &&
        stem[3] >= '1' && stem[3] <= '9')
        reserved = true;
    if (reserved) return {{}, GetText(msg::kNameNotUsable)};
    // A valid result has the uppercased full path and an empty error.
    return {path, {}};
}

int RunIndexCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    auto options = parse(args, "index", {"drive", "name", "overwrite"}, err);
    if (!options) return kExitUsage;
    if (options->help) {
        out << kIndexUsage;
        return kExitDone;
    }
    if (options->positional.empty() || !options->named.count("drive") ||
        !options->named.count("name")) {
        err << kIndexUsage;
        return kExitUsage;
    }
    // The --overwrite choice becomes the overwrite state that CreateIndex starts from.
    const auto overwrite = OverwriteArgument(*options, "index", err);
    if (!overwrite) return kExitUsage;
    const OverwriteState start = *overwrite;

    // Echoing is installed before LoadSettings so messages raised while loading also reach stderr.
    EchoScope echo(err);
    LoadSettings();
    // When table and multi files are enabled, the kit must be present before anything is staged.
    if (settings().tableMultiFileMake == 1 && !KitCheck()) {
        err << GetText(msg::kKitFileMissing) << " (" << KitFolder() << ")\n";
        return kExitFailed;
    }
    DriveChoice drive;
    const auto letter = drive.open(options->named["drive"], err);
    if (!letter) return kExitUsage;
    const auto name = CheckIndexName(*letter, options->named["name"]);
    if (!name.error.empty()) {
        err << name.error << "\n";
        return kExitUsage;
    }
    if (!CheckDriveForWriting(*letter, "index", err)) return kExitFailed;
    // A folder already holding the index's full name blocks creation.
    if (FolderExists(name.path)) {
        err << GetText(msg::kFolderOfIndexNameExists) << "\n";
        return kExitFailed;
    }

    std::vector<std::string> staged;
    auto cleanUp = [&] {
        for (const auto& file : staged) fsys::fileSystem().deleteFile(file);
    };
    // One unreadable or unconvertible image aborts the command and deletes the copies already
    // staged.
    for (const auto& image : options->positional) {
        auto file = stageImage(image, err);
        if (!file) {
            cleanUp();
            return kExitFailed;
        }
        staged.push_back(*file);
    }

    std::shared_ptr<TerminalOverwrite> terminal;
    // Terminal prompts are used only when asking is on, the UI is headless and stdin is a
    // terminal. Otherwise the dialog keeps its own view.
    if (start.ask && ui::ui().headless() && ::isatty(STDIN_FILENO)) {
        terminal = std::make_shared<TerminalOverwrite>();
        overwriteDialog().setView(terminal);
    }
    auto& items = indexItems();
    // The shared items are reset and then sized and filled with the staged copies, so CreateIndex
    // moves the copies and not the user's files.
    ResetIndexItems();
    items.resize(static_cast<int>(staged.size()));
    items.sources = staged;
    std::vector<NotRestored> notRestored;
    const bool created = CreateIndex(name.path, start, notRestored);
    if (terminal) overwriteDialog().setView(nullptr);
    cleanUp();  // what was not moved
    if (options->json)
        PrintCreationJson(out, Lower(name.path), created, staged.size(), notRestored);
    if (!created) {
        PrintCreationFailure(err, "index", Lower(name.path), notRestored);
        return kExitFailed;
    }
    if (!options->json) out << Lower(name.path) << ": " << staged.size() << " slides\n";
    return kExitDone;
}

std::optional<char> OpenDriveArgument(const std::string& arg, std::ostream& err,
                                      std::shared_ptr<void>& guard) {
    // The DriveChoice is handed to guard even when open fails. Its destructor then restores
    // nothing.
    auto choice = std::make_shared<DriveChoice>();
    auto letter = choice->open(arg, err);
    guard = choice;
    return letter;
}

bool CheckDriveForWriting(char letter, const char* command, std::ostream& err) {
    auto& fs = fsys::fileSystem();
    const std::string root = std::string(1, letter) + ":\\";
    if (!fs.folderExists(root)) {
        err << GetText(msg::kDriveNotReady) << "\n";
        return false;
    }
    if (!fs.writable(root)) {
        // A write-protected root prints the drive-not-ready text followed by a line naming the
        // command and root.
        err << GetText(msg::kDriveNotReady) << "\n"
            << "pictavo-cli " << command << ": " << root << " is write-protected\n";
        return false;
    }
    return true;
}

std::shared_ptr<void> EchoMessagesTo(std::ostream& err) {
    return std::make_shared<EchoScope>(err);
}

void PrintCreationJson(std::ostream& out, const std::string& index, bool created, size_t slides,
                       const std::vector<NotRestored>& notRestored) {
    nlohmann::json result;
    result["index"] = index;
    result["created"] = created;
    // A failed creation reports zero slides. notRestored is always an array, possibly empty.
    result["slides"] = created ? slides : 0;
    result["notRestored"] = nlohmann::json::array();
    for (const auto& file : notRestored)
        result["notRestored"].push_back({{"path", file.path}, {"reason", file.reason}});
    out << result.dump(2) << "\n";
}

void PrintCreationFailure(std::ostream& err, const char* command, const std::string& index,
                          const std::vector<NotRestored>& notRestored) {
    err << "pictavo-cli " << command << ": " << index << " was not created";
    if (notRestored.empty()) {
        err << "\n";
        return;
    }
    // Files that could not be put back are listed one per line with their reasons.
    err << " and the card could not be put back as it was:\n";
    for (const auto& file : notRestored) err << "  " << file.path << ": " << file.reason << "\n";
}

std::shared_ptr<void> AskOverwriteOnTerminal() {
    // Returns null when prompts would not be answered on a terminal, leaving the dialog's view as
    // it was.
    if (!ui::ui().headless() || !::isatty(STDIN_FILENO)) return nullptr;
    overwriteDialog().setView(std::make_shared<TerminalOverwrite>());
    // The shared_ptr holds null but still owns the deleter, which clears the terminal view when
    // the last copy is released.
    return std::shared_ptr<void>(nullptr, [](void*) { overwriteDialog().setView(nullptr); });
}

int RunDeleteCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    auto options = parse(args, "delete", {"drive", "name"}, err);
    if (!options) return kExitUsage;
    if (options->help) {
        out << kDeleteUsage;
        return kExitDone;
    }
    // The delete command takes no image arguments, and both --drive and --name are required.
    if (!options->positional.empty() || !options->named.count("drive") ||
        !options->named.count("name")) {
        err << kDeleteUsage;
        return kExitUsage;
    }
    EchoScope echo(err);
    LoadSettings();
    DriveChoice drive;
    const auto letter = drive.open(options->named["drive"], err);
    if (!letter) return kExitUsage;
    std::string typed = options->named["name"];
    if (typed.empty()) {
        err << GetText(msg::kEnterIndexName) << "\n";
        return kExitUsage;
    }
    // The name gets the same ".idx" default and uppercasing as CheckIndexName, but no character or
    // length rules.
    if (typed.find('.') == std::string::npos) typed += ".idx";
    const std::string path = Upper(std::string(1, *letter) + ":\\" + typed);
    // A name containing path characters is reported as not found, as is a missing file.
    if (typed.find_first_of("\\/:*?") != std::string::npos || !FileExists(path)) {
        err << Lower(path) << GetText(msg::kCannotBeFound) << "\n";
        return kExitFailed;
    }
    if (!DeleteIndex(path)) return kExitFailed;
    out << Lower(path) << ": deleted\n";
    return kExitDone;
}

int RunListCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    auto options = parse(args, "list", {"drive"}, err);
    if (!options) return kExitUsage;
    if (options->help) {
        out << kListUsage;
        return kExitDone;
    }
    if (!options->positional.empty() || !options->named.count("drive")) {
        err << kListUsage;
        return kExitUsage;
    }
    // Listing installs no echo scope and loads no settings, so only the drive mapping is set up.
    DriveChoice drive;
    const auto letter = drive.open(options->named["drive"], err);
    if (!letter) return kExitUsage;
    if (!fsys::fileSystem().folderExists(std::string(1, *letter) + ":\\")) {
        err << GetText(msg::kDriveNotReady) << "\n";
        return kExitFailed;
    }
    const auto entries = indexesOf(*letter);
    if (options->json) {
        nlohmann::json list = nlohmann::json::array();
        for (const auto& e : entries) {
            nlohmann::json j;
            j["name"] = e.name;
            j["slides"] = e.slides;
            // inFolderIndex is false for *.idx files found only by scanning the drive.
            j["inFolderIndex"] = e.listed;
            list.push_back(j);
        }
        out << list.dump(2) << "\n";
        return kExitDone;
    }
    for (const auto& e : entries) {
        out << e.name << "\t";
        // Files that fail to parse as an index print a note in place of a slide count.
        if (e.slides < 0)
            out << "not an index file";
        else
            out << e.slides << (e.slides == 1 ? " slide" : " slides");
        if (!e.listed) out << "\t(not in _master)";
        out << "\n";
    }
    return kExitDone;
}

}  // namespace lanterra::pictavo
