// The add-in's work folder, where the slide images of a show are kept: a
// folder only the user can read, never one another user made or linked, and
// the one place the add-in writes or deletes files.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace lanterra::fs {
class ProcessFolder;
}

namespace lanterra::vistrel {

// The slide images one show may keep: the runtime folder is a RAM disk of a
// tenth of the memory or so, and a 1024 x 768 image takes 1.77 MB of it.
inline constexpr uint64_t kWorkFolderBound = uint64_t{64} << 20;

struct WorkFolderState {
    WorkFolderState() = default;
    WorkFolderState(std::string folder_, bool ready_) : folder(std::move(folder_)), ready(ready_) {}

    std::string folder;  // Windows form, no trailing "\"; empty when not ready
    bool ready = false;
    // File names of the images sent as shown, the least recently shown first.
    std::vector<std::string> shown;
    uint64_t bound = kWorkFolderBound;
    // Outside a sandbox the folder is this process's own, locked while it
    // lives, so another office of the user neither uses nor empties it.
    std::shared_ptr<lanterra::fs::ProcessFolder> owner;
};

inline constexpr std::string_view kWorkFolderName = "Vistrel";

// Readies the work folder (only when not ready), mode 0700: in a sandbox its
// temporary folder + "Vistrel"; else a fresh "Vistrel-XXXXXX" of this
// process in $XDG_RUNTIME_DIR when that is the user's own folder, else in
// $TMPDIR or /tmp (two offices of one user each have their own; the folders
// of offices that ended without removing theirs go on the way). A link, or a folder of
// another user, is refused: then the folder stays empty and not ready, and
// nothing falls back to a shared folder.
void CreateWorkFolder(WorkFolderState& work);
// Deletes the files inside the work folder, never following a link, and then
// the folder; errors are ignored; not ready.
void RemoveWorkFolder(WorkFolderState& work);

// After a slide step: shownFile (a path in the work folder) is now the most
// recently shown image, and the least recently shown images are deleted
// until the images left, with room for the two the next step may write, fit
// within work.bound. The images of shownFile and aheadFile (may be empty)
// are never deleted.
void KeepWithinBound(WorkFolderState& work, std::string_view shownFile, std::string_view aheadFile);
// The bytes of the slide images in the work folder.
uint64_t WorkFolderImageBytes(const WorkFolderState& work);

// True when path (Windows form) names a file directly inside the ready work
// folder. Every file the add-in writes is checked with this first.
bool InWorkFolder(const WorkFolderState& work, std::string_view path);

// name with every character that separates or is reserved in a Windows path
// (\ / : * ? " < > | and control characters) replaced by "_"; a name of only
// dots becomes as many "_".
std::string SafeNamePart(std::string_view name);

}  // namespace lanterra::vistrel
