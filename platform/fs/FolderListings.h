// Case-folded listings of the folders the path translation has searched, so
// that finding a name without regard to case (a name that does not exist in
// the spelling asked for, a new file most often) is a lookup, not a read of
// the whole folder: writing an index of n images would otherwise read its
// folder n times over.
//
// A listing is kept up to date by inotify: every change to a listed folder,
// by this process through the port or by anyone else, is queued by the
// kernel before the call that made it returns, and the queue is applied
// before each lookup. So a lookup sees every change made before it, without
// depending on time stamps. Folders on network file systems (whose remote
// changes inotify does not see) are never listed; nor is anything when
// inotify is not available: the lookup then reads the folder as before.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace lanterra::fs {

// The host spelling of name in folder when one matches without regard to case
// (the first in byte order when several do); nullopt when none does.
// Nothing at all when the folder cannot be read.
std::optional<std::string> findInFolderNoCase(const std::filesystem::path& folder,
                                              const std::string& name);

// Reads of whole folders so far (tests and benchmarks show with it that a
// lookup in a listed folder reads nothing).
uint64_t folderReads();

}  // namespace lanterra::fs
