// The converter's help file of the display language, opened with the shell.
#pragma once

#include <string>

namespace pictavo {

// Program folder + help file (message 1024): "C:\...\bin\PictavoHelpE.chm".
// The build compiles both languages' help files there.
std::string HelpFilePath();

// Opens the help file with the shell's "open" verb; when the shell reports a
// failure, shows message 2013 with the stop icon. Returns true when it opened.
bool OpenHelpFile();

}  // namespace pictavo
