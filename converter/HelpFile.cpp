/*
 * Builds the help file path from the program folder and message 1024, and opens it with the shell.
 * On a shell failure it shows message 2013 with a stop icon under the window title and returns
 * false.
 */
#include "converter/HelpFile.h"

#include "converter/AppState.h"
#include "converter/IniFile.h"
#include "converter/Resource.h"
#include "platform/fs/FileSystem.h"
#include "platform/ui/Ui.h"

namespace pictavo {

std::string HelpFilePath() { return ProgramFolder() + GetText(1024); }

bool OpenHelpFile() {
    // ShellExecute reports failure with 32 or less.
    if (lanterra::fs::fileSystem().shellOpen(HelpFilePath()) > 32) return true;
    lanterra::ui::MessageBox box;
    box.caption = app().windowTitle;
    box.text = GetText(2013);
    box.icon = lanterra::ui::Icon::Stop;
    lanterra::ui::ui().messageBox(box);
    return false;
}

}  // namespace pictavo
