// Reads the "FileVersion" a Lanterra file carries: an ELF note named
// "Lanterra" of type 1 whose descriptor is the version text (see
// cmake/FileVersion.cmake for how a target gets one).
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace lanterra::pjctl {

constexpr const char* kFileVersionNoteName = "Lanterra";
constexpr unsigned kFileVersionNoteType = 1;

// The version text; nullopt when the file cannot be read, is no ELF file or
// carries no such note.
std::optional<std::string> readFileVersion(const std::filesystem::path& file);

// The same, from the bytes of an ELF file held in memory (fuzzing, tests).
std::optional<std::string> fileVersionFromImage(const unsigned char* bytes, size_t size);

}  // namespace lanterra::pjctl
