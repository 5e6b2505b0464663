// Windows live in the Qt module (liblanterra_qt.so), which the UI core loads
// only once a window is to be shown, so a process that never shows one never
// maps Qt. The module holds the Qt implementation of the port and the Qt views
// of every library with windows; a view factory is an extern "C" entry of the
// module, found by its name.
#pragma once

#include <string>

// Marks a function of the Qt module that the core or a library looks up.
#define LANTERRA_QT_ENTRY extern "C" __attribute__((visibility("default")))

namespace lanterra::ui {

// The module's file, looked for beside the object that asks, then in the lib/
// folder beside a program's bin/, then by the usual search.
inline constexpr const char* kQtModuleFile = "liblanterra_qt.so";

// The entry's address, loading the module on first use; nullptr when the
// module or the entry is missing (qtModuleError() says why).
void* qtEntry(const char* name);
template <typename Function>
Function* qtEntry(const char* name) {
    return reinterpret_cast<Function*>(qtEntry(name));
}
std::string qtModuleError();

}  // namespace lanterra::ui
