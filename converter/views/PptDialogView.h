// The Qt window of the presentation selection dialog. Controls carry the
// dialog's control names as object names ("Text2", "Command1", ...).
#pragma once

#include <memory>

#include "converter/frmPptDialog.h"

namespace pictavo {

std::shared_ptr<frmPptDialog::View> MakePptDialogView();

// "description|*.a;*.b" -> "description (*.a *.b *.A *.B)": Qt matches the
// patterns with case, the system's dialog without.
std::string QtFileFilter(const std::string& windowsFilter);

}  // namespace pictavo
