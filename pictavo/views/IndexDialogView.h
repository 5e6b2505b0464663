// The Qt window of the index output dialog. Controls carry the dialog's
// control names as object names ("drvList", "filList", "Text1", "Command1_0").
#pragma once

#include <memory>

#include "pictavo/frmIndexDialog.h"

namespace lanterra::pictavo {

std::shared_ptr<frmIndexDialog::View> MakeIndexDialogView();

}  // namespace lanterra::pictavo
