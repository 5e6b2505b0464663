#include "pictavo/views/DialogViews.h"

#include <QApplication>

#include "pictavo/DialogHost.h"
#include "pictavo/frmIndexDialog.h"
#include "pictavo/frmPptDialog.h"
#include "pictavo/views/ConvDialogView.h"
#include "pictavo/views/IndexDialogView.h"
#include "pictavo/views/PptDialogView.h"
#include "platform/ui/Ui.h"

namespace lanterra::pictavo {

void InstallDialogViews() {
    if (lanterra::ui::ui().headless()) return;
    // The dialogs end the program themselves; hiding one to show the next
    // must not look like the last window closing.
    QApplication::setQuitOnLastWindowClosed(false);
    pptDialog().setView(MakePptDialogView());
    indexDialog().setView(MakeIndexDialogView());
    SetConvDialogView(MakeConvDialogView);
}

void RemoveDialogViews() {
    pptDialog().setView(nullptr);
    indexDialog().setView(nullptr);
    SetConvDialogView(nullptr);
}

}  // namespace lanterra::pictavo
