// pictavo: the converter program.
#include <string>
#include <vector>

#include "imaging/LiqQuantizer.h"
#include "pictavo/DialogHost.h"
#include "pictavo/MainMod.h"
#include "pictavo/frmPptDialog.h"
#include "pictavo/views/DialogViews.h"
#include "pictavo/views/IndexViews.h"
#include "platform/version/ProgramVersion.h"

int main(int argc, char** argv) {
    if (lanterra::version::versionAsked(argc, argv))
        return lanterra::version::printVersion("pictavo");
    lanterra::imaging::setQuantizer(lanterra::imaging::makeLiqQuantizer());
    // The arguments are joined with single spaces into one command line for Startup and the dialog
    // host, while the list itself is kept for finding the presentation.
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    std::string commandLine;
    for (const auto& argument : arguments) {
        if (!commandLine.empty()) commandLine += ' ';
        commandLine += argument;
    }
    // Windows when the UI port shows them; headless, the dialogs run from the
    // scripted answers.
    lanterra::pictavo::InstallIndexViews();
    lanterra::pictavo::InstallDialogViews();
    lanterra::pictavo::DialogHost dialogs(commandLine,
                                          lanterra::pictavo::PresentationFromArguments(arguments));
    int code = 0;
    // When Startup returns false the dialogs never run and the exit code stays 0; either way the
    // views are removed in the reverse order of their installation.
    if (lanterra::pictavo::Startup(commandLine, dialogs)) code = dialogs.Run();
    lanterra::pictavo::RemoveDialogViews();
    lanterra::pictavo::RemoveIndexViews();
    return code;
}
