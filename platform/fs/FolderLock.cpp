/*
 * Takes an exclusive flock on a folder, waiting for other holders. It opens a read-only descriptor
 * to the folder and locks it. The lock lasts as long as the Fd member and ends when it closes.
 */
#include "platform/fs/FolderLock.h"

#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>

#include "platform/fs/FileSystem.h"

namespace lanterra::fs {

Fd openFolderForLock(const std::filesystem::path& hostFolder) {
    return Fd(::open(hostFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW));
}

bool lockDescriptor(int fd, int operation) {
    while (::flock(fd, operation) != 0) {
        if (errno != EINTR) return false;
    }
    return true;
}

FolderLock::FolderLock(const std::filesystem::path& hostFolder)
    : fd_(openFolderForLock(hostFolder)) {
    // If either the open or the flock fails, locked_ stays false and no exception is thrown.
    locked_ = fd_.ok() && lockDescriptor(fd_.get(), LOCK_EX);
}

FolderLock::FolderLock(std::string_view windowsFolder)
    : FolderLock(fileSystem().toHost(windowsFolder).value_or(std::filesystem::path())) {}

}  // namespace lanterra::fs
