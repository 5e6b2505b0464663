// Finding and opening the window module. The module stays loaded for the life
// of the process: Qt cannot be unloaded once its application object exists.
#include <dlfcn.h>

#include <mutex>
#include <stdexcept>

#include "platform/ui/QtEntry.h"
#include "platform/ui/Ui.h"

namespace lanterra::ui {
namespace {

// The office's window toolkit, in a merged build or on its own.
constexpr const char* kOfficeToolkitFiles[] = {"libmergedlo.so", "libvcllo.so"};

std::mutex gModuleMutex;
void* gModule = nullptr;
std::string gModuleError;

void anchor() {}

// The folder of the object this code is linked into (a library or a
// program), with its trailing slash.
std::string ownFolder() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&anchor), &info) == 0 || info.dli_fname == nullptr)
        return {};
    std::string path = info.dli_fname;
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

void* openModule(std::string& error) {
    constexpr int kFlags = RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE;
    if (insideOffice()) {
        // Only ever found, never loaded here: the extension loads it with the
        // office's context, and nothing else may be mapped in its place.
        void* handle = dlopen(kOfficeModuleFile, kFlags | RTLD_NOLOAD);
        if (handle == nullptr)
            error = std::string(kOfficeModuleFile) + " is not set up in this office";
        return handle;
    }
    std::string folder = ownFolder();
    if (!folder.empty()) {
        for (const std::string& candidate : {folder, folder + "../lib/"}) {
            std::string path = candidate + kQtModuleFile;
            if (void* handle = dlopen(path.c_str(), kFlags)) return handle;
        }
    }
    void* handle = dlopen(kQtModuleFile, kFlags);
    if (handle == nullptr) {
        const char* reason = dlerror();
        error = reason ? reason : kQtModuleFile;
    }
    return handle;
}

}  // namespace

bool insideOffice() {
    for (const char* file : kOfficeToolkitFiles) {
        if (void* handle = dlopen(file, RTLD_LAZY | RTLD_NOLOAD)) {
            dlclose(handle);
            return true;
        }
    }
    return false;
}

void* qtEntry(const char* name) {
    std::lock_guard lock(gModuleMutex);
    if (gModule == nullptr) gModule = openModule(gModuleError);
    if (gModule == nullptr) return nullptr;
    void* entry = dlsym(gModule, name);
    if (entry == nullptr) gModuleError = std::string("no entry ") + name + " in " + kQtModuleFile;
    return entry;
}

std::string qtModuleError() {
    std::lock_guard lock(gModuleMutex);
    return gModuleError;
}

std::shared_ptr<Ui> makeQtUi() {
    auto* make = qtEntry<Ui*()>(kMakeWindowedUiEntry);
    if (make == nullptr)
        throw std::runtime_error("cannot load the window module: " + qtModuleError());
    Ui* windowed = make();
    if (windowed == nullptr) throw std::runtime_error("the window module shows no windows here");
    return std::shared_ptr<Ui>(windowed);
}

}  // namespace lanterra::ui
