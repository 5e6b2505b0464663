// Shell folders and the shell's "open" verb.
#pragma once

#include <string>
#include <string_view>

#include "platform/fs/FileSystem.h"

namespace lanterra::fs {

// Windows form without a trailing "\". With LANTERRA_ROOT: <root>/documents and
// <root>/appdata, created. Without: the XDG documents folder ($XDG_DOCUMENTS_DIR,
// then user-dirs.dirs, then ~/Documents) and $XDG_DATA_HOME or ~/.local/share
// (created). Empty when the folder is unknown.
std::string shellFolderPath(ShellFolder folder);

// Starts the opener ($LANTERRA_OPENER, default xdg-open) on the host path,
// without a shell and without waiting for it. Returns 42 when it started,
// 2 when the file does not exist, 31 when the opener cannot be started.
int openWithShell(std::string_view windowsPath);

}  // namespace lanterra::fs
