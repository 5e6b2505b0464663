/*
 * Loads the office module once, from the first add-in library folder whose copy loads, and hands
 * it the office's context through its install entry. It keeps the module's tick entry so that
 * tickOfficeWindows can drive the module's timers. Until setup has run, or when the module has no
 * tick entry, tickOfficeWindows does nothing.
 */
#include "vistrel/impress/OfficeWindows.h"

#include <dlfcn.h>

#include <filesystem>
#include <mutex>

#include "platform/ui/QtEntry.h"
#include "platform/ui/office/OfficeContext.h"
#include "vistrel/impress/AddInLibrary.h"

namespace lanterra::vistrel::impress {

namespace {

// Set only inside the once-only setup. It stays null when the load or the install fails, or when
// the module exports no tick entry.
ui::office::TickEntry* gTick = nullptr;

}  // namespace

std::string setUpOfficeWindows(const css::uno::Reference<css::uno::XComponentContext>& context) {
    // The static once_flag and error make every later call return the first call's outcome without
    // trying again, whatever context it passes.
    static std::once_flag once;
    static std::string error;
    std::call_once(once, [&] {
        void* module = nullptr;
        for (const auto& folder : addInLibraryFolders()) {
            const auto path = std::filesystem::path(folder) / ui::kOfficeModuleFile;
            std::error_code ec;
            // A folder without the file is skipped silently. A file that exists but fails to load
            // records dlerror's text, and the next folder is tried.
            if (!std::filesystem::exists(path, ec)) continue;
            // Never unloaded: the libraries keep its windows and entries.
            module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
            if (module != nullptr) break;
            error = dlerror();
        }
        if (module == nullptr) {
            // An empty error here means that no folder held the file at all.
            if (error.empty()) error = std::string(ui::kOfficeModuleFile) + " not found";
            return;
        }
        auto* install =
            reinterpret_cast<ui::office::InstallEntry*>(dlsym(module, ui::office::kInstallEntry));
        if (install == nullptr) {
            error = std::string(ui::kOfficeModuleFile) + " lacks " + ui::office::kInstallEntry;
            return;
        }
        // The context lives as long as the office; the module keeps its own
        // reference from here on.
        install(context.get());
        // A missing tick entry is not an error: setup still returns an empty string, and
        // tickOfficeWindows then does nothing.
        gTick = reinterpret_cast<ui::office::TickEntry*>(dlsym(module, ui::office::kTickEntry));
    });
    return error;
}

void tickOfficeWindows() {
    if (gTick != nullptr) gTick();
}

}  // namespace lanterra::vistrel::impress
