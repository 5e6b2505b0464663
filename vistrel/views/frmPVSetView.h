// The Qt window of the settings form. Only this folder sees Qt.
#pragma once

#include <memory>

#include "vistrel/frmPVSet.h"

namespace lanterra::vistrel {

// Hands a settings form (the connected add-in's) its window; a no-op when the
// UI port is headless. Call once the QApplication exists.
void InstallSettingsFormView(frmPVSet& form);
// Takes the window away again (before the QApplication goes).
void RemoveSettingsFormView(frmPVSet& form);

// A window for any form (tests).
std::shared_ptr<frmPVSet::View> MakeSettingsFormView();

}  // namespace lanterra::vistrel
