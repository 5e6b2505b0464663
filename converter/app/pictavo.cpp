// pictavo: the converter program.
#include <string>

#include "converter/DialogHost.h"
#include "converter/MainMod.h"
#include "converter/views/DialogViews.h"
#include "converter/views/IndexViews.h"
#include "imaging/LiqQuantizer.h"
#include "platform/version/ProgramVersion.h"

int main(int argc, char** argv) {
    // A version request is answered before any other setup.
    if (lanterra::version::versionAsked(argc, argv))
        return lanterra::version::printVersion("pictavo");
    // The quantizer is installed before any image can be saved.
    lanterra::imaging::setQuantizer(lanterra::imaging::makeLiqQuantizer());
    std::string commandLine;
    // Arguments are joined with single spaces, so an argument containing a space can't be told
    // from two.
    for (int i = 1; i < argc; ++i) {
        if (i > 1) commandLine += ' ';
        commandLine += argv[i];
    }
    // Windows when the UI port shows them; headless, the dialogs run from the
    // scripted answers.
    lanterra::pictavo::InstallIndexViews();
    lanterra::pictavo::InstallDialogViews();
    lanterra::pictavo::DialogHost dialogs(commandLine);
    int code = 0;
    // Dialogs run only when Startup succeeds. Otherwise the exit code stays 0.
    if (lanterra::pictavo::Startup(commandLine, dialogs)) code = dialogs.Run();
    // Views are removed in reverse order of installation.
    lanterra::pictavo::RemoveDialogViews();
    lanterra::pictavo::RemoveIndexViews();
    return code;
}
