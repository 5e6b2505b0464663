/*
 * Creates, checks and removes folders of mode 0700 that belong to the effective user, doing each
 * check on an open descriptor rather than on a name where that matters. ensurePrivateFolder makes
 * or takes a folder through openOwnFolder, which refuses a link or another user's folder.
 * removePrivateFolder opens the folder the same way and lists it through a duplicate descriptor.
 * It then deletes relative to the held descriptor, so no link inside is followed.
 * namesEntryDirectlyInside works on path text alone.
 */
#include "platform/fs/PrivateFolder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "platform/fs/Fd.h"

namespace lanterra::fs {

namespace stdfs = std::filesystem;

namespace {

constexpr mode_t kPrivateMode = 0700;

// Ownership is compared with the effective user id, the one the process runs as.
bool ownedFolder(const struct stat& st) {
    return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid();
}

// The folder opened without following a link in its last component, and only
// when it is this user's own; the checks run on the open descriptor so the
// name cannot be swapped between the check and the use.
Fd openOwnFolder(const stdfs::path& folder) {
    Fd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd.ok()) return Fd();
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0 || !ownedFolder(st)) return Fd();
    return fd;
}

}  // namespace

bool isOwnFolder(const stdfs::path& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && ownedFolder(st);
}

bool ensurePrivateFolder(const stdfs::path& folder) {
    if (folder.empty()) return false;
    // EEXIST is accepted so an existing folder goes on to the ownership check; mkdir leaves an
    // existing folder's mode alone and the umask may narrow a new one, so fchmod below sets
    // exactly 0700.
    if (::mkdir(folder.c_str(), kPrivateMode) != 0 && errno != EEXIST) return false;
    const Fd fd = openOwnFolder(folder);
    return fd.ok() && ::fchmod(fd.get(), kPrivateMode) == 0;
}

stdfs::path makeFreshPrivateFolder(const stdfs::path& parent, std::string_view prefix) {
    std::string pattern = (parent / std::string(prefix)).native() + "XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) return {};
    return pattern;
}

bool removePrivateFolder(const stdfs::path& folder) {
    Fd fd = openOwnFolder(folder);
    if (!fd.ok()) return false;
    // fdopendir takes over the descriptor it is given and closedir closes it, while fd must stay
    // open for fstatat and unlinkat.
    const int listFd = ::dup(fd.get());
    if (listFd < 0) return false;
    DIR* dir = ::fdopendir(listFd);
    if (dir == nullptr) {
        ::close(listFd);
        return false;
    }
    // Names are gathered first and deleted only after the stream is closed, so nothing is removed
    // while the folder is being read.
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..") names.emplace_back(name);
    }
    ::closedir(dir);
    for (const auto& name : names) {
        struct stat st {};
        // AT_SYMLINK_NOFOLLOW reports a link as a link, so the link is unlinked and not its
        // target; an entry gone meanwhile is skipped, and a sub-folder that stays makes rmdir
        // fail.
        if (::fstatat(fd.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (!S_ISDIR(st.st_mode)) ::unlinkat(fd.get(), name.c_str(), 0);
    }
    fd.reset();
    return ::rmdir(folder.c_str()) == 0;
}

// Example: folder "/t/a/" and path "/t/a/x/../y" normalise to "/t/a/" and "/t/a/y"; the parent
// "/t/a" equals the folder without its empty last part, so true.
bool namesEntryDirectlyInside(const stdfs::path& folder, const stdfs::path& path) {
    const stdfs::path base = folder.lexically_normal();
    const stdfs::path target = path.lexically_normal();
    if (!target.has_filename()) return false;
    const stdfs::path name = target.filename();
    if (name == "." || name == "..") return false;
    stdfs::path parent = target.parent_path();
    stdfs::path expected = base;
    if (!expected.has_filename()) expected = expected.parent_path();
    return !parent.empty() && parent == expected;
}

}  // namespace lanterra::fs
