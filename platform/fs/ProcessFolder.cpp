/*
 * Gives each process its own uniquely named, flock-held sub-folder of a shared Windows-form
 * folder, and clears away the sub-folders whose holder has ended. create and
 * RemoveAbandonedProcessFolders both take a FolderLock on the shared host folder first, so a
 * clean-up cannot meet a new folder before its creator holds the exclusive lock. The lock
 * descriptor lives in the object until the destructor. The process id recorded at construction
 * keeps a forked child from deleting the parent's folder.
 */
#include "platform/fs/ProcessFolder.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "platform/fs/Fd.h"
#include "platform/fs/FileSystem.h"
#include "platform/fs/FolderLock.h"

namespace lanterra::fs {

namespace stdfs = std::filesystem;

namespace {

std::string withBackslash(std::string path) {
    // Example: "E:\WORK" becomes "E:\WORK\", so a folder named cnvAb12Cd later gives the path
    // "E:\WORK\cnvAb12Cd\".
    if (path.empty() || path.back() != '\\') path += '\\';
    return path;
}

}  // namespace

ProcessFolder::ProcessFolder(std::string path, std::string host, int lockFd)
    : path_(std::move(path)), host_(std::move(host)), lockFd_(lockFd), ownerPid_(::getpid()) {}

bool ProcessFolder::ownedByThisProcess() const {
    return ownerPid_ == ::getpid();
}

ProcessFolder::~ProcessFolder() {
    if (ownedByThisProcess()) {
        std::error_code ec;
        stdfs::remove_all(host_, ec);
    }
    // In a forked child this closes the inherited descriptor only: the lock
    // stays with the parent's.
    ::close(lockFd_);
}

std::unique_ptr<ProcessFolder> ProcessFolder::create(std::string_view parent,
                                                     std::string_view prefix) {
    const std::string windowsParent = withBackslash(std::string(parent));
    const auto hostParent = fileSystem().toHost(windowsParent);
    if (!hostParent) return nullptr;
    FolderLock shared(*hostParent);
    if (!shared.locked()) return nullptr;
    std::string pattern = (*hostParent / (std::string(prefix) + "XXXXXX")).string();
    // mkdtemp rewrites the XXXXXX in place and creates the folder itself, failing instead of
    // reusing a name that exists.
    if (!::mkdtemp(pattern.data())) return nullptr;
    Fd own = openFolderForLock(pattern);
    // A folder that cannot be locked is deleted again, so only locked folders of this call stay.
    if (!own.ok() || !lockDescriptor(own.get(), LOCK_EX | LOCK_NB)) {
        std::error_code ec;
        stdfs::remove_all(pattern, ec);
        return nullptr;
    }
    const std::string name = stdfs::path(pattern).filename().string();
    return std::unique_ptr<ProcessFolder>(
        new ProcessFolder(windowsParent + name + "\\", pattern, own.release()));
}

int RemoveAbandonedProcessFolders(std::string_view parent, std::string_view prefix) {
    const auto hostParent = fileSystem().toHost(withBackslash(std::string(parent)));
    if (!hostParent) return 0;
    FolderLock shared(*hostParent);
    if (!shared.locked()) return 0;
    int removed = 0;
    std::error_code ec;
    for (const auto& entry : stdfs::directory_iterator(*hostParent, ec)) {
        const std::string name = entry.path().filename().string();
        // rfind(prefix, 0) tests for the prefix only; links and non-folders are never opened or
        // removed.
        if (name.rfind(prefix, 0) != 0 || entry.is_symlink(ec) || !entry.is_directory(ec)) continue;
        Fd folder = openFolderForLock(entry.path());
        // The non-blocking exclusive lock is granted only when no live process holds one; it stays
        // held through the removal and drops when folder closes at the end of the turn.
        if (!folder.ok() || !lockDescriptor(folder.get(), LOCK_EX | LOCK_NB)) continue;  // in use
        stdfs::remove_all(entry.path(), ec);
        // The error_code overload clears ec on success, so only folders that went completely are
        // counted.
        if (!ec) ++removed;
    }
    return removed;
}

}  // namespace lanterra::fs
