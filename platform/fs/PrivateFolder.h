// Folders that no other local user can read, plant files in or redirect:
// made with mode 0700, taken only when they are real folders (no links) of
// the calling user, and emptied without following any link inside.
#pragma once

#include <filesystem>
#include <string_view>

namespace lanterra::fs {

// True when path is a folder itself (not a link to one) owned by this user.
bool isOwnFolder(const std::filesystem::path& path);

// Makes folder (one level) with mode 0700, or takes an existing one when
// isOwnFolder says so and sets its mode to 0700. False for anything else: a
// link, a file, a folder of another user, a folder that cannot be made.
bool ensurePrivateFolder(const std::filesystem::path& folder);

// A fresh folder parent/<prefix>XXXXXX of mode 0700; empty on failure.
std::filesystem::path makeFreshPrivateFolder(const std::filesystem::path& parent,
                                             std::string_view prefix);

// Deletes every entry directly inside folder except sub-folders (a link is
// deleted, never what it points to), then the folder itself when that left
// it empty. Nothing is touched when folder is not an own folder. True when
// the folder is gone afterwards.
bool removePrivateFolder(const std::filesystem::path& folder);

// True when path, once "." and ".." are applied to its text, names an entry
// directly inside folder (not the folder itself, nothing deeper).
bool namesEntryDirectlyInside(const std::filesystem::path& folder,
                              const std::filesystem::path& path);

}  // namespace lanterra::fs
