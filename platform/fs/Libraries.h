// Where the running code lives, and libraries loaded by file name from there.
#pragma once

#include <filesystem>
#include <memory>
#include <string_view>

#include "platform/fs/FileSystem.h"

namespace lanterra::fs {

// The host folder of the running program; empty when it cannot be told.
std::filesystem::path hostProgramFolder();

// See FileSystem::loadLibrary.
std::unique_ptr<LoadedLibrary> loadHostLibrary(std::string_view fileName);

}  // namespace lanterra::fs
