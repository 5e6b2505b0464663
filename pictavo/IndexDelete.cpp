/*
 * Deletes an index in a fixed order: DeleteIndex reads the index file's lines and deletes the
 * files each names, then empties and removes the index folder's sub-folders and the folder itself,
 * then deletes the index file, and only then updates the folder index. The steps are chained with
 * &&, so a failing step stops every later one. Each named path must pass two filters before
 * deletion: staysOnDrive on its text and insideDriveFolder on its resolved host location. Files
 * that are missing or read-only are passed over rather than counted as failures.
 */
#include "pictavo/IndexDelete.h"

#include <filesystem>

#include "pictavo/IndexBase.h"
#include "pictavo/Resource.h"
#include "platform/fs/FileSystem.h"

namespace lanterra::pictavo {

namespace fsys = lanterra::fs;
namespace ui = lanterra::ui;

// The header is matched as a prefix, so text after the magic on the first line is allowed. A line
// that is empty is kept, and a lone LF stays inside a line. For example,
// "MAGIC\r\nA\r\n#c\r\n\r\nB" gives "A" and "", and "B" is dropped because no CR follows it.
IndexFileLines ReadIndexLines(std::string_view text) {
    IndexFileLines result;
    // The first line ends at CR or LF, whichever comes first.
    const auto end = text.find_first_of("\r\n");
    const std::string_view first = text.substr(0, end);
    if (first.substr(0, kIndexMagic.size()) != kIndexMagic) return result;
    result.valid = true;
    // Without any line end there is nothing after the header, and the loop does not run.
    size_t pos = end == std::string_view::npos ? text.size() : end;
    if (pos < text.size() && text[pos] == '\r') ++pos;
    if (pos < text.size() && text[pos] == '\n') ++pos;

    std::string line;
    for (; pos < text.size(); ++pos) {
        if (text[pos] != '\r') {
            line += text[pos];
            continue;
        }
        if (line.empty() || line[0] != '#') result.lines.push_back(line);
        line.clear();
        if (pos + 1 < text.size() && text[pos + 1] == '\n') ++pos;
    }
    return result;
}

namespace {

// A drive path that stays on its drive: "X:\" then components that are
// neither empty, "." nor "..", without "/" or ":".
bool staysOnDrive(std::string_view path) {
    // Shorter than four characters means at least "X:\" plus one character is missing. Wildcards
    // are refused as well as "/" and ":".
    if (path.size() < 4 || path[1] != ':' || path[2] != '\\') return false;
    std::string_view rest = path.substr(3);
    if (rest.find_first_of("/:*?") != std::string_view::npos) return false;
    size_t start = 0;
    // The "<=" lets a trailing backslash produce one empty last part, so "X:\A\" is refused.
    while (start <= rest.size()) {
        const size_t slash = rest.find('\\', start);
        const std::string_view part =
            rest.substr(start, slash == std::string_view::npos ? rest.npos : slash - start);
        if (part.empty() || part == "." || part == "..") return false;
        if (slash == std::string_view::npos) break;
        start = slash + 1;
    }
    return true;
}

// The host file must lie inside the drive's folder once links are resolved:
// a folder link on the card must not carry a deletion elsewhere.
bool insideDriveFolder(std::string_view path) {
    auto& fs = fsys::fileSystem();
    // Only the file's parent is resolved, because the file may already be gone. The drive root is
    // mapped the same way so both sides are compared in host terms.
    const auto host = fs.toHost(path);
    const auto root = fs.toHost(path.substr(0, 3));
    if (!host || !root) return false;
    std::error_code ec;
    const auto realRoot = std::filesystem::weakly_canonical(*root, ec);
    if (ec) return false;
    const auto realParent = std::filesystem::weakly_canonical(host->parent_path(), ec);
    if (ec) return false;
    auto r = realRoot.begin();
    auto p = realParent.begin();
    // The parent must start with every component of the resolved root. For example, a card link
    // that resolves outside the root differs at some component and is refused.
    for (; r != realRoot.end(); ++r, ++p) {
        if (r->empty()) continue;  // a trailing separator
        if (p == realParent.end() || *p != *r) return false;
    }
    return true;
}

bool deleteNamedFiles(std::string_view line, std::string_view indexPath) {
    for (const auto& path : FilesNamedByLine(line, indexPath)) {
        if (!FileExists(path) || IsReadOnly(path)) continue;
        if (!insideDriveFolder(path)) continue;
        // Only a failed deletion of an existing, writable file inside the drive stops the run.
        if (!fsys::fileSystem().deleteFile(path)) return false;
    }
    return true;
}

bool deleteListedFiles(std::string_view indexPath) {
    const auto text = fsys::fileSystem().readFile(indexPath);
    // An unreadable file returns false with no message of its own; DeleteIndex then shows its
    // general failure.
    if (!text) return false;
    const auto index = ReadIndexLines(*text);
    if (!index.valid) {
        IndexMessage(GetText(msg::kNotAnIndexFile), ui::Icon::Information);
        return false;
    }
    for (const auto& line : index.lines)
        if (!deleteNamedFiles(line, indexPath)) return false;
    return true;
}

bool deleteFolders(std::string_view indexPath) {
    auto& fs = fsys::fileSystem();
    const std::string folder = IndexFolderPath(indexPath, true);
    // The sub-folders come before the index folder itself, the empty suffix, so the index folder
    // can be empty when its turn comes.
    for (const char* sub : {"\\TABLE", "\\POINTER", "\\MULTI", "\\AUDIO", ""}) {
        const std::string path = folder + sub;
        if (!fs.folderExists(path)) continue;
        for (const auto& entry : fs.list(path + "\\*.*")) {
            if (entry.attributes & (fsys::kDirectory | fsys::kReadOnly)) continue;
            if (!fs.deleteFile(path + "\\" + entry.name)) {
                IndexMessage(GetText(msg::kFileDeletionFailed), ui::Icon::Exclamation);
                return false;
            }
        }
        // A folder is removed only when its listing is empty and it is not read-only. A failure to
        // remove it does not fail the step.
        if (fs.list(path + "\\*.*").empty() && !IsReadOnly(path)) fs.removeFolder(path);
    }
    return true;
}

bool deleteIndexFile(std::string_view indexPath) {
    if (IsReadOnly(indexPath)) return false;
    if (!fsys::fileSystem().deleteFile(indexPath)) {
        IndexMessage(GetText(msg::kFileDeletionFailed), ui::Icon::Exclamation);
        return false;
    }
    return true;
}

}  // namespace

std::vector<std::string> FilesNamedByLine(std::string_view line, std::string_view indexPath) {
    std::vector<std::string> files;
    // Lines shorter than five characters name nothing.
    if (line.size() < 5) return files;
    // Twelve fields at most; the twelfth keeps any commas that follow.
    std::vector<std::string_view> fields;
    size_t start = 0;
    while (fields.size() < 11) {
        const size_t comma = line.find(',', start);
        if (comma == std::string_view::npos) break;
        fields.push_back(line.substr(start, comma - start));
        start = comma + 1;
    }
    fields.push_back(line.substr(start));

    const std::string drive = Upper(indexPath.substr(0, 2));
    for (size_t field : {0u, 1u, 11u}) {
        if (field >= fields.size()) continue;
        const std::string_view name = fields[field];
        // "0" in a name field means no file.
        if (name.empty() || name == "0") continue;
        std::string path;
        if (name[0] == '\\')
            path = drive + std::string(name);
        else
            path = drive + std::string(name.size() > 2 ? name.substr(2) : std::string_view());
        path = Upper(path);
        if (staysOnDrive(path)) files.push_back(path);
    }
    return files;
}

bool DeleteIndex(std::string_view indexPath) {
    auto& window = ui::ui();
    // The wait cursor is turned off on every path before a message box appears.
    window.setWaitCursor(true);
    const bool removed =
        deleteListedFiles(indexPath) && deleteFolders(indexPath) && deleteIndexFile(indexPath);
    if (!removed) {
        window.setWaitCursor(false);
        IndexMessage(GetText(msg::kIndexDeletionFailed), ui::Icon::Exclamation);
        return false;
    }
    // The folder index is touched only after all files are gone, with true where creation passes
    // false. If it fails, the deleted message is not shown.
    const bool listed = UpdateFolderIndex(indexPath, true);
    window.setWaitCursor(false);
    if (!listed) return false;
    IndexMessage(Lower(indexPath) + " : " + GetText(msg::kIndexDeleted), ui::Icon::Information);
    return true;
}

}  // namespace lanterra::pictavo
