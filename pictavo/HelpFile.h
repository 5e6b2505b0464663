// The converter's help file of the display language, opened with the shell.
#pragma once

#include <string>

namespace lanterra::pictavo {

// Program folder + help file (message 1024): "C:\...\bin\PictavoHelpE.chm".
// The build compiles both languages' help files there.
std::string HelpFilePath();

// The same help as HTML pages beside it, for a desktop without a CHM viewer:
// "C:\...\bin\PictavoHelpE\index.html".
std::string HelpPagesPath();

// Opens the help file with the shell's "open" verb, or its pages in the
// browser when no program is registered for CHM files; when that fails too,
// shows message 2013 with the stop icon. Returns true when it opened.
bool OpenHelpFile();

}  // namespace lanterra::pictavo
