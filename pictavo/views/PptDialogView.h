// The Qt window of the presentation selection dialog. Controls carry the
// dialog's control names as object names ("Text2", "Command1", ...).
#pragma once

#include <memory>

#include "pictavo/frmPptDialog.h"

class QFileDialog;

namespace lanterra::pictavo {

std::shared_ptr<frmPptDialog::View> MakePptDialogView();

// The file dialog in detail view, its size, type and date columns as wide as
// their entries.
void FitColumns(QFileDialog& files);

// "description|*.a;*.b|..." -> "description (*.a *.b *.A *.B);;...": Qt
// matches the patterns with case, the system's dialog without.
std::string QtFileFilter(const std::string& windowsFilter);

}  // namespace lanterra::pictavo
