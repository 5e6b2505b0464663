// pictavo: the converter program.
#include <string>

#include "converter/DialogHost.h"
#include "converter/MainMod.h"
<<<<<<< HEAD
#include "converter/views/DialogViews.h"
#include "converter/views/IndexViews.h"
=======
#include "imaging/LiqQuantizer.h"
#include "platform/ui/Ui.h"

namespace {

// Until a dialog has a window of its own, opening it is recorded and it closes
// at once, which ends the program as closing the last dialog does.
class RecordingDialogs : public pictavo::DialogFactory {
public:
    void open(std::string_view dialog, const std::string& caption) override {
        lanterra::ui::Event event;
        event.kind = "dialog";
        event.caption = caption;
        event.extra = {{"dialog", std::string(dialog)}, {"event", "open"}};
        lanterra::ui::ui().record(event);
    }
};

}  // namespace
>>>>>>> conversion

int main(int argc, char** argv) {
    lanterra::imaging::setQuantizer(lanterra::imaging::makeLiqQuantizer());
    std::string commandLine;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) commandLine += ' ';
        commandLine += argv[i];
    }
    // Windows when the UI port shows them; headless, the dialogs run from the
    // scripted answers.
    pictavo::InstallIndexViews();
    pictavo::InstallDialogViews();
    pictavo::DialogHost dialogs(commandLine);
    int code = 0;
    if (pictavo::Startup(commandLine, dialogs)) code = dialogs.Run();
    pictavo::RemoveDialogViews();
    pictavo::RemoveIndexViews();
    return code;
}
