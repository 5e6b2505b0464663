// Qt windows of the presentation selection, index output and slide review
// dialogs. The logic classes drive them; InstallDialogViews() hands them to
// the logic when the program shows real windows.
#pragma once

namespace lanterra::pictavo {

// Installs the views; a no-op when the UI port is headless.
void InstallDialogViews();
// Takes them away again (before the QApplication goes).
void RemoveDialogViews();

}  // namespace lanterra::pictavo
