// Shell folders and the shell's "open" verb.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "platform/fs/FileSystem.h"

namespace lanterra::fs {

// Windows form without a trailing "\". With LANTERRA_ROOT: <root>/documents and
// <root>/appdata, created. Without: the XDG documents folder ($XDG_DOCUMENTS_DIR,
// then user-dirs.dirs, then ~/Documents) and $XDG_DATA_HOME or ~/.local/share
// (created). Empty when the folder is unknown.
std::string shellFolderPath(ShellFolder folder);

// Starts a program on the host path, without a shell and without waiting for
// it: $LANTERRA_OPENER when set; otherwise xdg-open when the desktop has a
// program for the file's type (xdg-mime names one), and for HTML pages the
// user's browser ($BROWSER, sensible-browser, x-www-browser) when it has not.
// An opener that ends in failure within a moment (it found no program for
// the file) counts as none, and the next one is tried. Returns 42 when one
// took the file, 2 when the file does not exist, 31 (kShellNoAssociation)
// when none did.
int openWithShell(std::string_view windowsPath);

// Whether program names an executable file: the path itself when it holds a
// "/", else looked up in the folders of PATH.
bool programFound(std::string_view program);
// The executable file programFound finds; empty when there is none.
std::filesystem::path programPath(std::string_view program);

}  // namespace lanterra::fs
