// The Qt window of the settings form. Only this folder sees Qt.
#pragma once

#include <memory>

#include "addin/frmPVSet.h"

namespace lanterra::vistrel {

// Hands the add-in's settings form its window; a no-op when the UI port is
// headless. Call once the QApplication exists.
void InstallSettingsFormView();
// Takes the window away again (before the QApplication goes).
void RemoveSettingsFormView();

// A window for any form (tests).
std::shared_ptr<frmPVSet::View> MakeSettingsFormView();

}  // namespace lanterra::vistrel
