// Windows live in a window module, which the UI core loads only once a window
// is to be shown, so a process that never shows one never maps a toolkit. Our
// own programs get the Qt module (liblanterra_qt.so). Inside the office's
// process a second window toolkit must never be loaded (under GTK 3 it aborts
// the office), so there the windows come from the office toolkit module
// (liblanterra_awt.so), drawn with the office's own toolkit; the office
// extension loads and sets it up when it starts, and the core only ever finds
// it loaded, never loads Qt. A module holds its implementation of the port and
// the views of every library with windows; a view factory is an extern "C"
// entry of the module, found by its name, the same in both modules.
#pragma once

#include <string>

// Marks a function of a window module that the core or a library looks up.
#define LANTERRA_QT_ENTRY extern "C" __attribute__((visibility("default")))

namespace lanterra::ui {

// The module's file, looked for beside the object that asks, then in the lib/
// folder beside a program's bin/, then by the usual search.
inline constexpr const char* kQtModuleFile = "liblanterra_qt.so";
// Its file name is also its soname, by which the core finds it loaded.
inline constexpr const char* kOfficeModuleFile = "liblanterra_awt.so";
// The entry of a window module that makes its implementation of the port;
// nullptr when the module cannot show windows (the office module before the
// extension set it up).
inline constexpr const char* kMakeWindowedUiEntry = "lanterra_make_windowed_ui";

// Whether this process runs the office's window toolkit (its VCL is mapped).
bool insideOffice();

// The entry's address in this process's window module, loading the Qt module
// on first use; nullptr when the module or the entry is missing
// (qtModuleError() says why).
void* qtEntry(const char* name);
template <typename Function>
Function* qtEntry(const char* name) {
    return reinterpret_cast<Function*>(qtEntry(name));
}
std::string qtModuleError();

}  // namespace lanterra::ui
