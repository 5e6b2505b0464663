/*
 * Hosts the windowed dialogs. It wires the presentation dialog and the index output dialog so that
 * Next on the first shows the second and closing the last open one ends the UI loop. Conversion
 * runs through a frmConvDialog, whose view a caller may supply with SetConvDialogView. open shows
 * one dialog by name, and Run then runs the loop, unloads the progress window and shuts down.
 */
#include "pictavo/DialogHost.h"

#include "pictavo/AppState.h"
#include "pictavo/frmBar.h"
#include "pictavo/frmPptDialog.h"
#include "platform/ui/Ui.h"

namespace lanterra::pictavo {

namespace ui = lanterra::ui;

namespace {

ConvDialogViewMaker& convDialogView() {
    static ConvDialogViewMaker makeView;
    return makeView;
}

}  // namespace

void SetConvDialogView(ConvDialogViewMaker makeView) {
    convDialogView() = std::move(makeView);
}

std::string ConvertPresentation(const ConvertParams& params) {
    frmConvDialog dialog;
    // A view is set only when a maker has been given.
    if (convDialogView()) dialog.setView(convDialogView()());
    return dialog.GetImageFileList(params);
}

DialogHost::DialogHost(std::string commandLine, std::string presentation)
    : commandLine_(std::move(commandLine)), presentation_(std::move(presentation)) {
    indexDialog().setConverter(ConvertPresentation);
}

void DialogHost::setConverter(frmIndexDialog::Converter converter) {
    indexDialog().setConverter(std::move(converter));
}

void DialogHost::open(std::string_view dialog, const std::string& caption) {
    auto& ppt = pptDialog();
    auto& index = indexDialog();
    ppt.setOnNext([](WindowPosition at) { indexDialog().Show(app().windowTitle, at); });
    ppt.setOnUnload([] { ui::ui().quit(0); });
    // The hidden presentation dialog goes with the index output dialog.
    index.setOnUnload([] {
        if (pptDialog().loaded()) {
            pptDialog().Unload();
        } else {
            ui::ui().quit(0);
        }
    });
    if (dialog == "frmPptDialog") {
        ppt.Show(caption, commandLine_);
        // A presentation named at start is filled in after the dialog is shown, in drive form.
        if (!presentation_.empty()) ppt.SetPath(DriveFormPath(presentation_));
        opened_ = true;
    } else if (dialog == "frmIndexDialog") {
        index.Show(caption);
        opened_ = true;
    }
}

int DialogHost::Run() {
    // An unrecognised dialog name in open leaves this false, so no loop runs and 0 is returned.
    if (!opened_) return 0;
    const int code = ui::ui().runLoop();
    progressWindow().Unload();
    Shutdown();
    return code;
}

}  // namespace lanterra::pictavo
