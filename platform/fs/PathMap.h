// Translation between the Windows paths the core composes and host paths.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/fs/NoCase.h"

namespace lanterra::fs {

// Upper-case drive letter of "X:..." paths, 0 when the path has none.
char driveLetterOf(std::string_view windowsPath);

// "E:\DEMO\DEMO0001.JPG" -> <drive E folder>/demo/demo0001.jpg. Each existing
// component is found without regard to case; the rest keep their spelling.
// "/" separates like "\", "." and ".." are applied to the text and stop at the
// drive root. nullopt: no drive letter, or a drive that does not exist.
std::optional<std::filesystem::path> windowsToHost(std::string_view windowsPath);

// True for "E:", "E:\" and anything that comes back to the root ("E:\DEMO\..").
bool namesDriveRoot(std::string_view windowsPath);

// The drive form of a host path: the drive whose folder holds it (the longest
// one, symlinks of drive folders resolved), "C:\<path>" when none does.
// A trailing "/" is kept as a trailing "\".
std::string hostToWindows(const std::filesystem::path& hostPath);

}  // namespace lanterra::fs
