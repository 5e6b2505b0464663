#include "pjctl/RuntimeLibrary.h"

#include <dlfcn.h>

namespace lanterra::pjctl {

namespace {
void anchor() {}
}  // namespace

std::string ownFolder() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&anchor), &info) == 0 || info.dli_fname == nullptr)
        return {};
    std::string path = info.dli_fname;
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Beside this library, then in the lib/ folder beside a program's bin/ (the
// build layout, where a program linking the code statically lives), then by
// the usual search. The folders are tried by path: the search by name alone
// depends on which object calls dlopen, and an interposing tool changes that.
void* openBesideLibrary(const char* fileName) {
    std::string folder = ownFolder();
    if (!folder.empty()) {
        for (std::string candidate : {folder, folder + "../lib/"}) {
            std::string path = candidate + fileName;
            if (void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) return handle;
        }
    }
    return dlopen(fileName, RTLD_NOW | RTLD_LOCAL);
}

void closeLibrary(void* handle) {
    if (handle != nullptr) dlclose(handle);
}

void* findEntry(void* handle, const char* name) {
    return handle ? dlsym(handle, name) : nullptr;
}

}  // namespace lanterra::pjctl
