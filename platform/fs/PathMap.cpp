/*
 * Maps Windows drive paths to host paths and back. windowsToHost looks up the root for the drive
 * letter and walks the components, matching each one case-insensitively against the host folder
 * until one is missing; after that, the rest are appended as typed. hostToWindows goes the other
 * way, choosing among the current drives the one whose root holds the path at the greatest depth,
 * and falls back to C: for a path outside every drive.
 */
#include "platform/fs/PathMap.h"

#include <dirent.h>
#include <sys/stat.h>

#include <memory>
#include <system_error>
#include <vector>

#include "platform/fs/Drives.h"
#include "platform/fs/FolderListings.h"

namespace lanterra::fs {

namespace stdfs = std::filesystem;

namespace {

bool existsNoFollow(const stdfs::path& p) {
    struct stat st {};
    // lstat, so a dangling link still counts as present.
    return ::lstat(p.c_str(), &st) == 0;
}

// The host spelling of `name` inside `folder`; the exact spelling wins, then the
// first case-insensitive match in byte order so the choice does not depend on
// the order readdir happens to return.
std::optional<std::string> findNoCase(const stdfs::path& folder, const std::string& name) {
    if (existsNoFollow(folder / name)) return name;
    return findInFolderNoCase(folder, name);
}

// Both separators split. Empty parts and "." are dropped, and ".." removes the last part but never
// goes above the root, so "a\..\..\b" gives ["b"].
std::vector<std::string> splitComponents(std::string_view text) {
    std::vector<std::string> parts;
    size_t start = 0;
    // Uses <= so that a final part without a trailing separator is still taken; once start passes
    // the end, the loop ends.
    while (start <= text.size()) {
        size_t end = text.find_first_of("\\/", start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view part = text.substr(start, end - start);
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();  // never above the drive root
        } else if (!part.empty() && part != ".") {
            parts.emplace_back(part);
        }
        start = end + 1;
    }
    return parts;
}

// Component-wise prefix test on lexically normal absolute paths; returns the
// remaining components when `root` holds `p`.
std::optional<stdfs::path> relativeInside(const stdfs::path& p, const stdfs::path& root) {
    // For p = /media/card/DCIM/x.jpg and root = /media/card/, the loop consumes media and card and
    // returns DCIM/x.jpg.
    auto pi = p.begin();
    for (auto ri = root.begin(); ri != root.end(); ++ri) {
        if (ri->empty()) continue;  // trailing separator of the root
        if (pi == p.end() || *pi != *ri) return std::nullopt;
        ++pi;
    }
    stdfs::path rest;
    for (; pi != p.end(); ++pi) {
        if (!pi->empty()) rest /= *pi;
    }
    return rest;
}

stdfs::path normalAbsolute(const stdfs::path& p) {
    std::error_code ec;
    stdfs::path abs = stdfs::absolute(p, ec);
    // If the absolute path cannot be formed, p is kept; lexically_normal then folds "." and ".."
    // without touching the disk.
    if (ec) abs = p;
    return abs.lexically_normal();
}

}  // namespace

char driveLetterOf(std::string_view windowsPath) {
    // Only the letter and the colon are checked: "e:" gives 'E', and anything else gives 0.
    if (windowsPath.size() < 2 || windowsPath[1] != ':') return 0;
    const char letter = foldCase(windowsPath[0]);
    return (letter >= 'A' && letter <= 'Z') ? letter : 0;
}

std::optional<stdfs::path> windowsToHost(std::string_view windowsPath) {
    const char letter = driveLetterOf(windowsPath);
    if (!letter) return std::nullopt;
    auto root = driveRoot(letter);
    if (!root) return std::nullopt;

    stdfs::path host = *root;
    bool resolving = true;
    // substr(2) drops the drive letter and colon.
    for (const auto& part : splitComponents(windowsPath.substr(2))) {
        if (resolving) {
            if (auto found = findNoCase(host, part)) {
                host /= *found;
                continue;
            }
            resolving = false;  // the folder does not exist: nothing below it does
        }
        host /= part;
    }
    return host;
}

bool namesDriveRoot(std::string_view windowsPath) {
    // "E:", "E:\" and "E:\x\.." all name the root, because their components reduce to nothing.
    return driveLetterOf(windowsPath) && splitComponents(windowsPath.substr(2)).empty();
}

std::string hostToWindows(const stdfs::path& hostPath) {
    const std::string text = hostPath.native();
    // Recorded before normalizing and resolving, which may not keep it.
    const bool trailingSeparator = text.size() > 1 && text.back() == '/';
    const stdfs::path lexical = normalAbsolute(hostPath);
    std::error_code ec;
    // Resolves symlinks, tolerating a tail that does not exist yet.
    stdfs::path resolved = stdfs::weakly_canonical(lexical, ec);
    if (ec) resolved = lexical;

    char bestLetter = 0;
    size_t bestDepth = 0;
    stdfs::path bestRest;
    auto consider = [&](char letter, const stdfs::path& root, const stdfs::path& p) {
        auto rest = relativeInside(p, root);
        if (!rest) return;
        size_t depth = 0;
        for (const auto& part : root) depth += part.empty() ? 0 : 1;
        // The deepest root wins and ties keep the first match, so the unresolved form is
        // preferred. For example, with E: at /media and F: at /media/card, /media/card/a maps to
        // F:\a.
        if (!bestLetter || depth > bestDepth) {
            bestLetter = letter;
            bestDepth = depth;
            bestRest = *rest;
        }
    };
    for (const auto& drive : currentDrives()) {
        const stdfs::path root = normalAbsolute(drive.root);
        stdfs::path rootResolved = stdfs::weakly_canonical(root, ec);
        if (ec) rootResolved = root;
        // The unresolved form first so a symlink inside a drive keeps its own name.
        consider(drive.letter, root, lexical);
        consider(drive.letter, rootResolved, lexical);
        consider(drive.letter, rootResolved, resolved);
    }

    std::string out;
    if (bestLetter) {
        out = std::string(1, bestLetter) + ":";
    } else {
        // A path outside every drive is shown under C: with its full host components.
        out = "C:";
        bestRest = lexical.relative_path();
    }
    for (const auto& part : bestRest) {
        if (part.empty()) continue;
        out += '\\';
        out += part.native();
    }
    // A bare "E:" becomes the root "E:\", and a trailing separator in the host path is kept.
    if (out.size() == 2 || trailingSeparator) out += '\\';
    return out;
}

}  // namespace lanterra::fs
