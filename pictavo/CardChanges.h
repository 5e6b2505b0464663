// What one index creation run changes on the card, kept so that a run that
// fails can take its changes back and leave the card as it found it: files
// the run made go again (a moved image back to the folder it came from), files
// it replaced or deleted get their old bytes back, folders it made go again
// once empty.
//
// Images the user chose to overwrite are the exception: they are replaced
// whole (never left half-written or missing), and a failed run leaves the new
// picture in them. Keeping every overwritten image's bytes would take as much
// memory, or room on a card the checks found just big enough, as the images
// themselves; the index that names them stays valid either way.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "platform/fs/FileSystem.h"

namespace lanterra::pictavo {

// A change a rollback could not take back: the file or folder, and why.
struct NotRestored {
    std::string path;
    std::string reason;
    friend bool operator==(const NotRestored&, const NotRestored&) = default;
};

class CardChanges {
  public:
    // Starts recording (and forgets an earlier run's record).
    void begin();
    // The run has finished: nothing is taken back any more.
    void commit();
    // Takes back every recorded change, newest first, and stops recording.
    // Returns what could not be taken back (empty: the card is as it was).
    std::vector<NotRestored> rollBack();
    bool recording() const { return recording_; }

    // Before the file at path is written, replaced or deleted: remembers
    // whether it is there and, when it is, its bytes. Only the first call for
    // a path counts.
    void before(std::string_view path);
    // An image moved from source to destination, a file new on the card:
    // taken back, it returns to source.
    void movedIn(std::string_view destination, std::string_view source);
    // A folder this run created.
    void madeFolder(std::string_view folder);

  private:
    struct Change {
        enum class Kind { File, MovedIn, Folder } kind;
        std::string path;
        std::string source;                // MovedIn: where the image came from
        std::optional<std::string> bytes;  // File: the old content; nullopt: it was not there
        // File: there, but its content could not be read. Its size and time
        // tell whether the run changed it after all.
        std::optional<fs::DirEntry> unreadable;
    };
    // True when path was recorded already; records it otherwise.
    bool known(std::string_view path);

    bool recording_ = false;
    std::vector<Change> changes_;
    std::unordered_set<std::string> paths_;  // upper case
};

}  // namespace lanterra::pictavo
