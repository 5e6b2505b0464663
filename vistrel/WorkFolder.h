// The add-in's work folder, where the slide images of a show are kept: a
// folder only the user can read, never one another user made or linked, and
// the one place the add-in writes or deletes files.
#pragma once

#include <string>
#include <string_view>

namespace lanterra::vistrel {

struct WorkFolderState {
    std::string folder;  // Windows form, no trailing "\"; empty when not ready
    bool ready = false;
};

inline constexpr std::string_view kWorkFolderName = "Vistrel";

// Readies the work folder (only when not ready), mode 0700: in a sandbox its
// temporary folder + "Vistrel"; else $XDG_RUNTIME_DIR/Vistrel when that is the
// user's own folder; else a fresh "Vistrel-XXXXXX" in $TMPDIR or /tmp. A link,
// or a folder of another user, is refused: then the folder stays empty and
// not ready, and nothing falls back to a shared folder.
void CreateWorkFolder(WorkFolderState& work);
// Deletes the files inside the work folder, never following a link, and then
// the folder; errors are ignored; not ready.
void RemoveWorkFolder(WorkFolderState& work);

// True when path (Windows form) names a file directly inside the ready work
// folder. Every file the add-in writes is checked with this first.
bool InWorkFolder(const WorkFolderState& work, std::string_view path);

// name with every character that separates or is reserved in a Windows path
// (\ / : * ? " < > | and control characters) replaced by "_"; a name of only
// dots becomes as many "_".
std::string SafeNamePart(std::string_view name);

}  // namespace lanterra::vistrel
