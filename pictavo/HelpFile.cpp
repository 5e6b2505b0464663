#include "pictavo/HelpFile.h"

#include "pictavo/AppState.h"
#include "pictavo/IniFile.h"
#include "pictavo/Resource.h"
#include "platform/fs/FileSystem.h"
#include "platform/ui/Ui.h"

namespace lanterra::pictavo {

namespace {

// ShellExecute reports success with a value above this.
constexpr int kShellFailedAtMost = 32;

}  // namespace

std::string HelpFilePath() {
    return DataFolder() + GetText(msg::kHelpFileName);
}

std::string HelpPagesPath() {
    return lanterra::fs::helpPagesPath(HelpFilePath());
}

bool OpenHelpFile() {
    // The pages serve too where the CHM file was not built.
    if (lanterra::fs::openHelpFile(HelpFilePath()) > kShellFailedAtMost) return true;
    lanterra::ui::MessageBox box;
    box.caption = app().windowTitle;
    box.text = GetText(msg::kHelpOpenFailed);
    box.icon = lanterra::ui::Icon::Stop;
    lanterra::ui::ui().messageBox(box);
    return false;
}

}  // namespace lanterra::pictavo
