/*
 * Maps drive letters to host folders in one of two modes, chosen by whether sandboxRoot() gives a
 * root. With a root, each single-letter folder under <root>/drives is a drive, and C: falls back
 * to "/" when none exists for it. Without one, C: is "/" and the mount points found under
 * /media/<user>, /run/media/<user> and /mnt take D: onward. driveRoot answers one letter: in the
 * sandbox it looks only at that letter's two spellings, otherwise it searches the full
 * currentDrives() list, so both agree on which letters exist.
 */
#include "platform/fs/Drives.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>
#include <optional>
#include <string>
#include <system_error>

#include "platform/fs/FileSystem.h"

namespace lanterra::fs {

namespace {

namespace stdfs = std::filesystem;

// Any error, such as a missing path, reads as not a folder; is_directory follows symlinks, so a
// link to a folder counts.
bool isFolder(const stdfs::path& p) {
    std::error_code ec;
    return stdfs::is_directory(p, ec);
}

// USER wins when set and non-empty, then the passwd entry of the real user id; empty when neither
// gives a name, and then the per-user bases are skipped.
std::string userName() {
    if (const char* user = std::getenv("USER"); user && *user) return user;
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_name) return pw->pw_name;
    return {};
}

// A folder that holds a different file system than its parent, so an empty
// /mnt/cdrom left behind by an installer is not taken for a card.
bool isMountPoint(const stdfs::path& p) {
    // stat follows symlinks on both paths; a path that is not a directory, or whose parent cannot
    // be stat'ed, is never a mount point.
    struct stat self {};
    struct stat parent {};
    if (::stat(p.c_str(), &self) != 0 || !S_ISDIR(self.st_mode)) return false;
    if (::stat(p.parent_path().c_str(), &parent) != 0) return false;
    return self.st_dev != parent.st_dev;
}

std::vector<stdfs::path> mountedVolumes() {
    std::vector<stdfs::path> bases;
    const std::string user = userName();
    if (!user.empty()) {
        bases.push_back(stdfs::path("/media") / user);
        bases.push_back(stdfs::path("/run/media") / user);
    }
    bases.push_back("/mnt");

    // Bases keep their fixed order and each one's mount points are sorted by path, so letters stay
    // stable while the same volumes are mounted: /run/media/<user>/B, /run/media/<user>/A and
    // /mnt/sd become A, B, sd, later D:, E:, F:. A missing or unreadable base sets ec and adds
    // nothing.
    std::vector<stdfs::path> volumes;
    for (const auto& base : bases) {
        std::vector<stdfs::path> here;
        std::error_code ec;
        for (stdfs::directory_iterator it(base, ec), end; !ec && it != end; it.increment(ec)) {
            if (isMountPoint(it->path())) here.push_back(it->path());
        }
        std::sort(here.begin(), here.end());
        volumes.insert(volumes.end(), here.begin(), here.end());
    }
    return volumes;
}

std::optional<stdfs::path> sandboxDrive(const stdfs::path& root, char letter) {
    // Setting bit 0x20 lowers an ASCII letter and clearing it raises it, so 'E' or 'e' tries
    // drives/e first, then drives/E, the same preference currentDrives gives.
    const char lower = static_cast<char>(letter | 0x20);
    const char upper = static_cast<char>(lower & ~0x20);
    for (char spelling : {lower, upper}) {
        stdfs::path candidate = root / "drives" / std::string(1, spelling);
        if (isFolder(candidate)) return candidate;
    }
    return std::nullopt;
}

}  // namespace

std::vector<Drive> currentDrives() {
    std::vector<Drive> drives;
    if (auto root = sandboxRoot()) {
        // One listing of the drives folder rather than a look for each of
        // 52 spellings: every path handed in from the host asks for this.
        std::array<std::optional<stdfs::path>, 26> folders;
        std::error_code ec;
        for (stdfs::directory_iterator it(*root / "drives", ec), end; !ec && it != end;
             it.increment(ec)) {
            const std::string name = it->path().filename().string();
            const unsigned char c = name.empty() ? 0 : static_cast<unsigned char>(name[0]);
            // Only single-letter names that are folders (or links to folders) count; anything else
            // under drives is ignored.
            if (name.size() != 1 || !std::isalpha(c) || !isFolder(it->path())) continue;
            // Slots are indexed by the upper-case letter; whichever of drives/e and drives/E is
            // listed first fills the slot, and a lower-case one then replaces it, so the result
            // does not depend on listing order.
            auto& slot = folders[static_cast<size_t>(std::toupper(c) - 'A')];
            if (!slot || std::islower(c)) slot = it->path();  // the lower spelling wins
        }
        for (char letter = 'A'; letter <= 'Z'; ++letter) {
            const auto& folder = folders[static_cast<size_t>(letter - 'A')];
            if (folder) {
                drives.push_back({letter, *folder});
            } else if (letter == 'C') {
                drives.push_back({letter, "/"});
            }
        }
        return drives;
    }
    drives.push_back({'C', "/"});
    char next = 'D';
    for (const auto& volume : mountedVolumes()) {
        // Only 23 letters remain after C:, so any further volumes get no drive.
        if (next > 'Z') break;
        drives.push_back({next++, volume});
    }
    return drives;
}

std::optional<stdfs::path> driveRoot(char letter) {
    // Lower-case letters are raised by arithmetic; anything still outside A–Z afterwards has no
    // drive.
    if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
    if (letter < 'A' || letter > 'Z') return std::nullopt;
    if (auto root = sandboxRoot()) {
        if (auto folder = sandboxDrive(*root, letter)) return folder;
        if (letter == 'C') return stdfs::path("/");
        return std::nullopt;
    }
    for (const auto& drive : currentDrives()) {
        if (drive.letter == letter) return drive.root;
    }
    return std::nullopt;
}

}  // namespace lanterra::fs
