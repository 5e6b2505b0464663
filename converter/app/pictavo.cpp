// pictavo: the converter program.
#include <string>

#include "converter/MainMod.h"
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

int main(int argc, char** argv) {
    lanterra::imaging::setQuantizer(lanterra::imaging::makeLiqQuantizer());
    std::string commandLine;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) commandLine += ' ';
        commandLine += argv[i];
    }
    RecordingDialogs dialogs;
    if (!pictavo::Startup(commandLine, dialogs)) return 0;
    pictavo::Shutdown();
    return 0;
}
