// Drive letters and the host folders that stand for them.
#pragma once

#include <filesystem>
#include <optional>
#include <vector>

namespace lanterra::fs {

struct Drive {
    char letter;                 // 'C', 'E', ...
    std::filesystem::path root;  // host folder (may be a symlink)
};

// Every drive that exists now, in letter order. With LANTERRA_ROOT: drives/<x>
// folders (or symlinks to folders), and C: as "/" unless drives/c exists.
// Without it: C: = "/", then the mounted volumes under /media/<user>,
// /run/media/<user> and /mnt as D:, E:, ... in that order, names sorted.
std::vector<Drive> currentDrives();

// Host folder of one drive letter (either case); nullopt when it does not exist.
std::optional<std::filesystem::path> driveRoot(char letter);

}  // namespace lanterra::fs
