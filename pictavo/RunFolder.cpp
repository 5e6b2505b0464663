/*
 * Keeps one temporary folder per process inside the work folder, in a mutex-guarded static, so
 * every call returns the same path until the work folder changes, the folder vanishes or the
 * process is a forked copy.
 */
#include "pictavo/RunFolder.h"

#include <memory>
#include <mutex>

#include "pictavo/IniFile.h"
#include "platform/fs/FileSystem.h"
#include "platform/fs/ProcessFolder.h"

namespace lanterra::pictavo {

namespace fsys = lanterra::fs;

namespace {

constexpr const char* kRunFolderPrefix = "run-";

struct Held {
    std::mutex lock;
    std::string parent;
    std::unique_ptr<fsys::ProcessFolder> folder;
};

Held& held() {
    static Held h;
    return h;
}

}  // namespace

std::string RunFolder() {
    const std::string work = WorkFolder();
    auto& h = held();
    std::lock_guard guard(h.lock);
    // All four tests must pass to reuse the folder; otherwise a new one is made, and a failed
    // create leaves no folder, so the work folder itself is returned.
    const bool current = h.folder && h.parent == work && h.folder->ownedByThisProcess() &&
                         fsys::fileSystem().folderExists(h.folder->path());
    if (!current) {
        // A forked child's copy belongs to its parent: let it go untouched.
        if (h.folder && !h.folder->ownedByThisProcess()) h.folder.reset();
        h.folder = fsys::ProcessFolder::create(work, kRunFolderPrefix);
        h.parent = work;
    }
    return h.folder ? h.folder->path() : work;
}

void ReleaseRunFolder() {
    auto& h = held();
    std::lock_guard guard(h.lock);
    h.folder.reset();
    h.parent.clear();
}

void RemoveLeftoverRunFolders() {
    fsys::RemoveAbandonedProcessFolders(WorkFolder(), kRunFolderPrefix);
}

}  // namespace lanterra::pictavo
