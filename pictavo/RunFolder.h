// The converter's temporary files live in a folder of the running process's
// own inside the work folder, so that two converters at once (two windows,
// the add-in's export mode beside a command-line run) never take or delete
// each other's files, while the names inside keep their "~PVT" numbering.
// A converter that ended without tidying up (killed, crashed) leaves its
// folder; the next start removes it, but never one whose process still runs.
#pragma once

#include <string>

namespace lanterra::pictavo {

// This process's folder in the work folder, ending with "\"; made on first
// use (again after the work folder changed). The work folder itself when no
// folder can be made there.
std::string RunFolder();
// Removes this process's folder with everything in it; the next RunFolder()
// makes a new one.
void ReleaseRunFolder();
// Removes the folders of converters that have ended.
void RemoveLeftoverRunFolders();

}  // namespace lanterra::pictavo
