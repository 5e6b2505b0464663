#include "converter/HelpFile.h"

#include "converter/AppState.h"
#include "converter/IniFile.h"
#include "converter/Resource.h"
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
