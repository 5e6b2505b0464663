// Start-up of the converter: display language, command line, the checks, the
// settings, the tidy work folder and the first dialog.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/Ui.h"

namespace lanterra::pictavo {

// Opens the converter's dialogs by name ("frmPptDialog", "frmIndexDialog").
// The program installs the real windows; a run without them records the request.
class DialogFactory {
  public:
    virtual ~DialogFactory() = default;
    // Opens the dialog without making it modal, centred, with the caption given.
    virtual void open(std::string_view dialog, const std::string& caption) = 0;
};

// Blanks and tabs separate words; at most 10 words; an empty line is "NULL".
std::vector<std::string> SplitCommandLine(std::string_view line);

struct LanguageChoice {
    int32_t offset;
    bool eastAsianFont;
};
LanguageChoice LanguageFromLangId(int32_t langId);
// Offset for a switch word ("/E", "-sp"), nullopt for anything else.
std::optional<int32_t> SwitchOffset(std::string_view word);

// The presentation programs, newest first; the LibreOffice row comes last.
struct PresentationProgram {
    const char* windowClass;
    const char* progId;
    const char* versionName;
};
const std::vector<PresentationProgram>& PresentationPrograms();
// Index of the newest registered program, -1 when none is registered.
int16_t DetectPresentationProgram();
// Detect; when nothing is registered shows messages 3501 and 3502.
bool CheckInstalled();

// Window font (messages 12 and 13) and the native font of the file-name
// controls, which only East Asian systems get.
lanterra::ui::Font WindowFont();
std::optional<lanterra::ui::Font> NativeFont();

// Runs start-up with the program's command line (the words after the program
// name). Returns true when the first dialog was opened and the program goes on
// from its events; false when start-up ended the program.
bool Startup(std::string_view commandLine, DialogFactory& dialogs);

// Saves the settings and deletes the work folder's temporary files; runs when
// the last dialog closes for good.
void Shutdown();

// Deletes the "~PVT*.*" files of this process's folder in the work folder.
void DeleteTemporaryFiles();

}  // namespace lanterra::pictavo
