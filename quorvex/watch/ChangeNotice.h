// Change notifications for one folder (and optionally everything below it)
// over inotify, with a stop signal that wakes the waiting thread at once. The
// only part of the watcher that speaks to the kernel.
#pragma once

#include <filesystem>
#include <map>
#include <memory>

namespace lanterra::pjctl::watch {

class ChangeNotice {
  public:
    // Watches file and folder names, sizes and last writes: creation,
    // deletion, renames and modification. nullptr when folder is not a folder
    // that can be watched.
    static std::unique_ptr<ChangeNotice> create(const std::filesystem::path& folder, bool subtree);
    ~ChangeNotice();
    ChangeNotice(const ChangeNotice&) = delete;
    ChangeNotice& operator=(const ChangeNotice&) = delete;

    enum class Wake { Stop, Change, Failed };
    // Blocks until stop() is called or changes arrive. Changes that arrived
    // together make one Change; changes made before stop() make one more
    // Change before the Stop. Failed: the watch cannot go on (the folder
    // itself went away, or reading the notifications failed).
    Wake wait();
    // From any thread; the next or current wait() returns Stop.
    void stop();

  private:
    ChangeNotice(int inotifyFd, int stopFd, bool subtree);
    bool addTree(const std::filesystem::path& folder, bool required);
    // Reads every pending event; false when the watched folder is gone.
    bool drain(bool& changed);

    int inotifyFd_;
    int stopFd_;
    bool subtree_;
    int rootWatch_ = -1;
    bool failed_ = false;
    bool stopped_ = false;
    std::map<int, std::filesystem::path> folders_;  // watch descriptor -> folder
};

}  // namespace lanterra::pjctl::watch
