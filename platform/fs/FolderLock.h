// An exclusive lock on a folder (flock on the folder itself), waited for and
// held for the life of this object: processes that lock the same folder take
// turns. A file system that cannot lock (some network mounts) gives no lock
// rather than an error; locked() tells.
#pragma once

#include <filesystem>
#include <string_view>

#include "platform/fs/Fd.h"

namespace lanterra::fs {

class FolderLock {
  public:
    explicit FolderLock(const std::filesystem::path& hostFolder);
    // A folder by its Windows path.
    explicit FolderLock(std::string_view windowsFolder);
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    bool locked() const { return locked_; }

  private:
    Fd fd_;  // closing it drops the lock
    bool locked_ = false;
};

// Opens a folder for locking; the descriptor is not handed to programs this
// process starts.
Fd openFolderForLock(const std::filesystem::path& hostFolder);
// flock(operation) on fd, again after a signal; false when it cannot be had.
bool lockDescriptor(int fd, int operation);

}  // namespace lanterra::fs
