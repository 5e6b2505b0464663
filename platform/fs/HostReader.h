// The host port's FileReader over a POSIX file.
#pragma once

#include <filesystem>
#include <memory>

#include "platform/fs/FileSystem.h"

namespace lanterra::fs {

// nullptr when the file cannot be opened or is not a regular file.
std::unique_ptr<FileReader> openHostReader(const std::filesystem::path& file);

}  // namespace lanterra::fs
