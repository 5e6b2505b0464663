/*
 * Implements the index helpers: names and paths derived from an "X:\name.idx" path, file checks
 * and folder creation on the target drive, temporary "~PVT" names in the run folder, the index
 * file's text, thumbnail geometry and the drive's folder index list. The item list is one
 * process-wide IndexItems reached through indexItems() and emptied by ResetIndexItems. Path
 * builders return upper case, while index lines and folder index entries are lowered.
 * MakeFolderPath records each folder it creates in the CardChanges it is given, and
 * UpdateFolderIndex rebuilds _master from the files still on the drive before removing the viewer
 * state file.
 */
#include "pictavo/IndexBase.h"

#include <algorithm>
#include <cmath>

#include "pictavo/AppState.h"
#include "pictavo/CardChanges.h"
#include "pictavo/IniFile.h"
#include "pictavo/Resource.h"
#include "pictavo/RunFolder.h"
#include "platform/fs/FileSystem.h"

namespace lanterra::pictavo {

namespace fsys = lanterra::fs;

// tablePages, tablePageCount and imagePrefix are left untouched; per-item entries below n are kept
// and those beyond n are dropped.
void IndexItems::resize(int n) {
    count = static_cast<int16_t>(n);
    destinations.resize(static_cast<size_t>(n));
    sources.resize(static_cast<size_t>(n));
    flags.resize(static_cast<size_t>(n));
}

// A function-local static, so every caller in the process shares the one list, built on first use.
IndexItems& indexItems() {
    static IndexItems items;
    return items;
}

void ResetIndexItems() {
    indexItems() = IndexItems{};
}

int IndexMessage(const std::string& text, lanterra::ui::Icon icon, lanterra::ui::Buttons buttons) {
    lanterra::ui::MessageBox box;
    box.caption = app().windowTitle;
    box.text = text;
    box.icon = icon;
    box.buttons = buttons;
    return lanterra::ui::ui().messageBox(box);
}

// Only ASCII letters change, so other bytes pass through whatever the locale; Lower below works
// the same way.
std::string Upper(std::string_view text) {
    std::string out(text);
    for (auto& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    return out;
}

std::string Lower(std::string_view text) {
    std::string out(text);
    for (auto& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    return out;
}

// Example: "E:\demo.idx" has 11 characters, so substr(3, 4) gives "demo" and the result is "DEMO".
// A path of 7 or fewer characters gives an empty name.
std::string IndexName(std::string_view indexPath) {
    if (indexPath.size() <= 7) return {};
    return Upper(indexPath.substr(3, indexPath.size() - 7));
}

std::string IndexFolderPath(std::string_view indexPath, bool withDrive) {
    std::string folder = "\\" + IndexName(indexPath);
    if (withDrive) folder = Upper(indexPath.substr(0, 2)) + folder;
    return folder;
}

// A name shorter than four characters is returned whole, e.g. "AB".
std::string ImagePrefix(std::string_view indexPath) {
    return IndexName(indexPath).substr(0, 4);
}

std::string DriveRoot(std::string_view indexPath) {
    return Upper(indexPath.substr(0, 3));
}

std::string ImageExtension(int formatCode) {
    switch (formatCode) {
        case 6:
        case 14:
        case 74:
            return ".BMP";
        case 75:
            return ".PNG";
        case 2:
            return ".GIF";
        default:
            return ".JPG";
    }
}

// Example: 7 gives "0007"; 12345 stays "12345", unpadded.
std::string ImageNumber(int number) {
    std::string digits = std::to_string(number);
    if (digits.size() < 4) digits.insert(0, 4 - digits.size(), '0');
    return digits;
}

namespace {

std::string extensionOrSaveFormat(std::string_view extension) {
    if (!extension.empty()) return std::string(extension);
    return ImageExtension(settings().formatCode);
}

// Temporary names pad one digit with "000", two with "00", more with "0".
std::string temporaryNumber(int number) {
    std::string digits = std::to_string(number);
    if (digits.size() == 1) return "000" + digits;
    if (digits.size() == 2) return "00" + digits;
    // Three or more digits all get one zero, so 12345 becomes "012345" where ImageNumber gives
    // "12345".
    return "0" + digits;
}

}  // namespace

// Example: folder "E:\DEMO", prefix "DEMO", item index 0 and save format 75 give
// "E:\DEMO\DEMO0001.PNG".
std::string NumberedImageName(std::string_view folder, std::string_view prefix, int itemIndex,
                              std::string_view extension) {
    return Upper(std::string(folder) + "\\" + std::string(prefix) + ImageNumber(itemIndex + 1) +
                 extensionOrSaveFormat(extension));
}

std::string ConvImageName(std::string_view folder, std::string_view extension) {
    auto& fs = fsys::fileSystem();
    const std::string base = Upper(folder) + "\\CONV";
    for (int number = 1; number <= 9999; ++number) {
        const std::string stem = base + ImageNumber(number);
        // A number counts as taken when any "CONVnnnn.*" exists or a file named by the bare stem
        // exists, so CONV0003.JPG also blocks CONV0003 for a PNG.
        if (fs.list(stem + ".*").empty() && !fs.fileExists(stem))
            return Upper(stem + extensionOrSaveFormat(extension));
    }
    return {};
}

std::string ChangeExtension(std::string_view path, std::string_view extension) {
    const auto dot = path.rfind('.');
    const auto slash = path.rfind('\\');
    std::string out;
    // A dot counts only after the last backslash, so "E:\A.B\FILE" with "JPG" becomes
    // "E:\A.B\FILE.JPG" instead of cutting into the folder name.
    if (dot != std::string_view::npos && (slash == std::string_view::npos || dot > slash))
        out = std::string(path.substr(0, dot + 1));
    else
        out = std::string(path) + ".";
    return Upper(out + std::string(extension));
}

std::string FileNameOf(std::string_view path) {
    const auto slash = path.rfind('\\');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string ParentFolderOf(std::string_view path) {
    const auto slash = path.rfind('\\');
    if (slash == std::string_view::npos) return {};
    // Example: "E:\PIC.JPG" has its slash at 2 after "E:" and gives "E:\"; "E:\DEMO\PIC.JPG" gives
    // "E:\DEMO".
    if (slash == 2 && path.size() > 1 && path[1] == ':') return std::string(path.substr(0, 3));
    return std::string(path.substr(0, slash));
}

bool SamePath(std::string_view a, std::string_view b) {
    return Upper(a) == Upper(b);
}

bool FileExists(std::string_view path) {
    // Names with wildcards name no file here, whatever a listing would match.
    if (path.find_first_of("*?") != std::string_view::npos) return false;
    return fsys::fileSystem().fileExists(path);
}

bool FolderExists(std::string_view path) {
    return fsys::fileSystem().folderExists(path);
}

bool IsReadOnly(std::string_view path) {
    const auto attributes = fsys::fileSystem().attributes(path);
    return attributes && (*attributes & fsys::kReadOnly);
}

bool DeleteUnlessReadOnly(std::string_view path) {
    auto& fs = fsys::fileSystem();
    const auto attributes = fs.attributes(path);
    // A missing file counts as success; folders are refused just like read-only files.
    if (!attributes) return true;
    if (*attributes & (fsys::kReadOnly | fsys::kDirectory)) return false;
    return fs.deleteFile(path);
}

bool MakeFolderPath(std::string_view filePath, CardChanges& changes) {
    auto& fs = fsys::fileSystem();
    const std::string folder = Lower(ParentFolderOf(filePath));
    // A parent of three characters or fewer is a drive root or empty; it is only checked, never
    // created.
    if (folder.size() <= 3) return fs.folderExists(folder);
    // Level by level from the drive root, so "e:\demo\table" makes "e:\demo" first.
    for (size_t pos = folder.find('\\', 3);; pos = folder.find('\\', pos + 1)) {
        const std::string level = folder.substr(0, pos);
        if (!fs.folderExists(level)) {
            if (!fs.createFolder(level)) return false;
            changes.madeFolder(level);
        }
        if (pos == std::string::npos) break;
    }
    return true;
}

std::string FreeTemporaryName(std::string_view extension) {
    const std::string work = RunFolder();
    const std::string ext = Upper(extension);
    for (int number = 1; number <= 99999; ++number) {
        std::string candidate = work + "~PVT" + temporaryNumber(number) + ext;
        // Any entry of that name, a folder included, makes the number taken; the search stops at
        // 99999 and gives an empty string.
        if (!fsys::fileSystem().attributes(candidate)) return candidate;
    }
    return {};
}

void DeleteTemporaryFiles(std::string_view extension) {
    auto& fs = fsys::fileSystem();
    const std::string work = RunFolder();
    for (const auto& entry : fs.list(work + "~PVT*" + std::string(extension)))
        if (!(entry.attributes & fsys::kDirectory)) fs.deleteFile(work + entry.name);
}

int64_t RoundUp4K(int64_t bytes) {
    // Examples: 1 and 4096 give 4096, 4097 gives 8192; zero and negative sizes also give 4096.
    if (bytes < 4097) return 4096;
    return (bytes + 4095) / 4096 * 4096;
}

int PageCount(int items) {
    if (items <= 0) return 0;
    return (items + kCellsPerPage - 1) / kCellsPerPage;
}

std::string TablePagePath(std::string_view indexPath, int page, bool withDrive) {
    return IndexFolderPath(indexPath, withDrive) + "\\TABLE\\TABLE" + std::to_string(page) + ".JPG";
}

std::string MultiFilePath(std::string_view indexPath, bool withDrive) {
    return IndexFolderPath(indexPath, withDrive) + "\\MULTI\\MULTI.JPG";
}

std::string IndexLine(std::string_view indexPath, int itemIndex, std::string_view destination,
                      bool tableMulti, int autoTimer) {
    // Example: index "E:\demo.idx", item 17, destination "...\DEMO0018.JPG", tableMulti and timer
    // 0 give "e:\demo\demo0018.jpg,\demo\table\table2.jpg,1,,,,,,,,0", page 17/16+1 and cell
    // 17%16.
    std::string line = std::string(indexPath.substr(0, 2)) + IndexFolderPath(indexPath, false) +
                       "\\" + FileNameOf(destination) + ",";
    if (tableMulti) {
        line += IndexFolderPath(indexPath, false) + "\\TABLE\\table" +
                std::to_string(itemIndex / kCellsPerPage + 1) + ".JPG,";
        line += std::to_string(itemIndex % kCellsPerPage) + ",";
    } else {
        line += ",,";
    }
    line += ",,,,,,,";
    line += std::to_string(autoTimer);
    return Lower(line);
}

std::string IndexFileText(std::string_view indexPath, const std::vector<std::string>& destinations,
                          bool tableMulti, int autoTimer) {
    std::string text(kIndexHeader);
    text += "\r\n";
    if (tableMulti) text += "#@" + Lower(MultiFilePath(indexPath, false)) + "\r\n";
    for (size_t i = 0; i < destinations.size(); ++i)
        text += IndexLine(indexPath, static_cast<int>(i), destinations[i], tableMulti, autoTimer) +
                "\r\n";
    return text;
}

Size ThumbnailSize(int width, int height, int displayWidth, int displayHeight) {
    // Halves round to even, as the control's integer arguments did.
    auto whole = [](double v) { return std::max(1, static_cast<int>(std::nearbyint(v))); };
    if (width <= 0 || height <= 0 || displayWidth <= 0 || displayHeight <= 0) return {0, 0};
    // An image within the display is scaled by box/display separately in each direction; a larger
    // one fills the box along the side that overshoots more and keeps its aspect on the other.
    // Example: 1600x900 on 1024x768 gives across 1.5625 against down 1.17, so {128, 72}.
    if (width <= displayWidth && height <= displayHeight)
        return {whole(static_cast<double>(width) * kThumbBoxWidth / displayWidth),
                whole(static_cast<double>(height) * kThumbBoxHeight / displayHeight)};
    const double across = static_cast<double>(width) / displayWidth;
    const double down = static_cast<double>(height) / displayHeight;
    if (across >= down)
        return {kThumbBoxWidth, whole(static_cast<double>(height) / width * kThumbBoxWidth)};
    return {whole(static_cast<double>(width) / height * kThumbBoxHeight), kThumbBoxHeight};
}

// Four cells per row on a 160 x 120 pitch with margins 16 and 12. Example: cell 5 with a 128 x 72
// thumbnail is row 1, column 1, giving (176, 144).
Offset ThumbnailPosition(int cell, Size thumbnail) {
    const int row = cell / 4;
    const int column = cell % 4;
    return {16.0 + 160.0 * column + (kThumbBoxWidth - thumbnail.width) / 2.0,
            12.0 + 120.0 * row + (kThumbBoxHeight - thumbnail.height) / 2.0};
}

std::vector<std::string> SplitLines(std::string_view text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r' && text[i] != '\n') continue;
        lines.emplace_back(text.substr(start, i - start));
        // CR LF is one break, while a lone CR or LF each ends a line, so "a\n\nb" gives "a", "",
        // "b".
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        start = i + 1;
    }
    if (start < text.size()) lines.emplace_back(text.substr(start));
    return lines;
}

std::string FolderIndexPath(std::string_view indexPath) {
    return Lower(DriveRoot(indexPath)) + std::string(kFolderIndexName);
}

std::vector<std::string> ReadFolderIndex(std::string_view driveRoot) {
    auto text =
        fsys::fileSystem().readFile(Lower(driveRoot.substr(0, 3)) + std::string(kFolderIndexName));
    if (!text) return {};
    return SplitLines(*text);
}

bool UpdateFolderIndex(std::string_view indexPath, bool removal) {
    namespace ui = lanterra::ui;
    auto& fs = fsys::fileSystem();
    const std::string root = DriveRoot(indexPath);
    const std::string master = FolderIndexPath(indexPath);
    const std::string entry = Lower(FileNameOf(indexPath));
    auto folderIndexError = [] {
        IndexMessage(GetText(msg::kFolderIndexNotUpdated), ui::Icon::Exclamation);
        return false;
    };

    // Without _master a removal has nothing to take out, and an addition starts the list with this
    // entry alone.
    if (!FileExists(master)) {
        if (removal) return true;
        if (!fs.writeFile(master, entry + "\r\n")) return folderIndexError();
    } else {
        // A read-only list is never replaced.
        if (IsReadOnly(master)) return folderIndexError();
        const auto old = fs.readFile(master);
        if (!old) return folderIndexError();
        // The new entry goes first, followed by the surviving old entries in their order.
        std::string list = removal ? std::string() : entry + "\r\n";
        for (const auto& line : SplitLines(*old)) {
            // Blank lines and old copies of this entry (compared in lower case) are dropped, so
            // re-adding an index moves it to the top rather than duplicating it.
            if (line.empty() || Lower(line) == entry) continue;
            if (line.find_first_of("\\/:") != std::string::npos) continue;  // not a root file
            // Entries whose index file no longer exists at the drive root are dropped on every
            // update.
            if (!FileExists(root + line)) continue;
            list += line + "\r\n";
        }
        // An empty list can only come from a removal; the pointer file's deletion result is not
        // checked.
        if (list.empty()) {
            if (!fs.deleteFile(master)) return folderIndexError();
            DeleteUnlessReadOnly(root + Upper(kPointerFileName));
        } else if (!fs.writeFile(master, list)) {
            // writeFile replaces the file through a temporary one and a rename,
            // so the old list stays whole until the new one is complete.
            return folderIndexError();
        }
    }

    // _VISIBLE is removed after every successful list update; a missing or read-only one is left
    // and the call still succeeds.
    const std::string visible = root + std::string(kViewerStateName);
    if (fs.attributes(visible) && !IsReadOnly(visible) && !fs.deleteFile(visible)) {
        IndexMessage(GetText(msg::kViewerStateNotDeleted), ui::Icon::Exclamation);
        return false;
    }
    return true;
}

}  // namespace lanterra::pictavo
