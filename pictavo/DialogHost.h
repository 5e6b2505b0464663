// The converter's dialogs as the program runs them: start-up opens the first
// one by name, the dialogs lead from one to the next, and the program's loop
// runs until the last one is unloaded; then the shutdown saves the settings.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "pictavo/MainMod.h"
#include "pictavo/frmIndexDialog.h"

namespace lanterra::pictavo {

class DialogHost final : public DialogFactory {
  public:
    // presentation: the path the program was given as one argument, which
    // the presentation dialog opens with (the command line's word otherwise).
    explicit DialogHost(std::string commandLine, std::string presentation = {});

    // "frmPptDialog" or "frmIndexDialog", centred, with the caption given.
    void open(std::string_view dialog, const std::string& caption) override;

    // Runs the UI loop until the last dialog is unloaded, then the shutdown.
    // Returns the loop's exit code (0 when no dialog was opened).
    int Run();

    // The conversion entry that Start in the index output dialog calls.
    void setConverter(frmIndexDialog::Converter converter);

  private:
    std::string commandLine_;
    std::string presentation_;
    bool opened_ = false;
};

// The conversion entry of the program: GetImageFileList of a conversion dialog
// made for the call (with the installed view), unloaded when it returns.
std::string ConvertPresentation(const ConvertParams& params);

// The window each conversion dialog gets; none: the dialog runs windowless.
using ConvDialogViewMaker = std::function<std::shared_ptr<frmConvDialog::View>()>;
void SetConvDialogView(ConvDialogViewMaker makeView);

}  // namespace lanterra::pictavo
