/*
 * Loads libvistrel.so from the folder of the shared library that holds this code, resolves the
 * four exports it needs, and asks the library's class-object entry for the add-in object. Each
 * failing step records a reason in error_ and leaves addIn_ null, so loaded() is false. The
 * destructor releases the add-in object and clears the host pump but leaves the library mapped.
 * The pump methods only forward to the exports once they were found.
 */
#include "vistrel/impress/AddInLibrary.h"

#include <dlfcn.h>

#include <filesystem>

#include "vistrel/include/vistrel.h"

namespace lanterra::vistrel::impress {

namespace {

constexpr const char* kLibraryName = "libvistrel.so";

// dladdr on the address of a function in this library gives the path of the shared object that
// contains it. When that fails, the result is empty, no folder is searched, and the constructor
// reports the library as not found.
std::string ownFolder() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&addInLibraryFolders), &info) == 0 || !info.dli_fname)
        return {};
    return std::filesystem::path(info.dli_fname).parent_path().string();
}

// dlsym yields null for a missing export; the constructor checks every pointer it gets this way.
template <typename F>
F symbol(void* handle, const char* name) {
    return reinterpret_cast<F>(dlsym(handle, name));
}

}  // namespace

std::vector<std::string> addInLibraryFolders() {
    std::vector<std::string> folders;
    if (auto own = ownFolder(); !own.empty()) folders.push_back(own);
    return folders;
}

AddInLibrary::AddInLibrary() {
    // The first folder whose candidate exists and opens wins. A failed dlopen keeps its dlerror
    // text, and a later failure overwrites it.
    for (const auto& folder : addInLibraryFolders()) {
        const auto candidate = std::filesystem::path(folder) / kLibraryName;
        std::error_code ec;
        if (!std::filesystem::exists(candidate, ec)) continue;
        // RTLD_LOCAL: the add-in's ports stay its own, whatever else the office maps.
        handle_ = dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (handle_ != nullptr) {
            path_ = candidate.string();
            break;
        }
        error_ = dlerror();
    }
    // The error is still empty here only when no candidate file existed at all.
    if (handle_ == nullptr) {
        if (error_.empty()) error_ = std::string(kLibraryName) + " not found";
        return;
    }
    auto getObject = symbol<int (*)(const char*, void**)>(handle_, "DllGetClassObject");
    release_ = symbol<void (*)(void*)>(handle_, "VistrelReleaseObject");
    setPump_ = symbol<void (*)(void (*)(void*), void*)>(handle_, "VistrelSetHostPump");
    pumpMessages_ = symbol<void (*)()>(handle_, "VistrelPumpMessages");
    // All four exports are required. If any is missing, addIn_ stays null, so the destructor never
    // calls release_.
    if (!getObject || !release_ || !setPump_ || !pumpMessages_) {
        error_ = path_ + " lacks an export the extension uses";
        return;
    }
    void* object = nullptr;
    // A non-OK status and a null object both count as failure.
    if (getObject(VISTREL_PROG_ID, &object) != VISTREL_OK || object == nullptr) {
        error_ = path_ + " made no add-in object";
        return;
    }
    addIn_ = static_cast<AddIn*>(object);
}

AddInLibrary::~AddInLibrary() {
    // The pump is cleared after the release, so the library keeps no pointer to the host's pump or
    // context once this object ends.
    if (addIn_ != nullptr) release_(addIn_);
    if (setPump_ != nullptr) setPump_(nullptr, nullptr);
    // Never unmapped: the add-in's static objects (its UI, its bound
    // libraries) end with the process, not in the middle of Impress's run.
}

void AddInLibrary::setHostPump(void (*pump)(void*), void* context) {
    if (setPump_ != nullptr) setPump_(pump, context);
}

void AddInLibrary::pumpAddInMessages() {
    if (pumpMessages_ != nullptr) pumpMessages_();
}

}  // namespace lanterra::vistrel::impress
