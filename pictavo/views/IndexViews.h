// Qt windows for the progress bar, the overwrite question, the splash and the
// index options. The logic classes drive them; InstallIndexViews() hands them
// to the logic when the program shows real windows.
#pragma once

namespace lanterra::pictavo {

// Installs the four views; a no-op when the UI port is headless.
void InstallIndexViews();
// Takes them away again (before the QApplication goes).
void RemoveIndexViews();

}  // namespace lanterra::pictavo
