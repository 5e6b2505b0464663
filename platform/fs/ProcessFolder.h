// A folder of one running process inside a folder that several processes
// share (the converter's work folder): names made inside it are unique across
// processes without any change to how they are numbered, and a folder whose
// process has ended, even killed, can be told from one still in use.
//
// Each folder is locked (flock on the folder itself) by its process for as
// long as it is in use; the kernel drops the lock when the process ends in
// any way. Making a folder and clearing away abandoned ones both run under a
// lock on the shared folder, so a clean-up never sees a folder whose owner
// has not locked it yet. Nothing but the caller's files lies in a folder.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace lanterra::fs {

class ProcessFolder {
  public:
    // Makes "<parent><prefix>XXXXXX" (a name no other folder has; created
    // exclusively) in the Windows folder parent and locks it. nullptr when
    // the folder cannot be made.
    static std::unique_ptr<ProcessFolder> create(std::string_view parent, std::string_view prefix);
    // Removes the folder with everything in it.
    ~ProcessFolder();
    ProcessFolder(const ProcessFolder&) = delete;
    ProcessFolder& operator=(const ProcessFolder&) = delete;

    // Windows form, ending in "\".
    const std::string& path() const { return path_; }
    // False in a child forked from the process that made it: the child needs
    // a folder of its own, and leaves this one alone when it ends.
    bool ownedByThisProcess() const;

  private:
    ProcessFolder(std::string path, std::string host, int lockFd);
    std::string path_;
    std::string host_;
    int lockFd_;
    int ownerPid_;
};

// Removes, with everything in them, the folders "<parent><prefix>*" whose
// process has ended; folders of running processes stay. Returns how many went.
int RemoveAbandonedProcessFolders(std::string_view parent, std::string_view prefix);

}  // namespace lanterra::fs
