#include "platform/fs/SharedLibrary.h"

#include <dlfcn.h>

namespace lanterra::fs {

std::filesystem::path objectFolder(const void* address) {
    Dl_info info{};
    if (address == nullptr || dladdr(address, &info) == 0 || info.dli_fname == nullptr) return {};
    std::filesystem::path file = info.dli_fname;
    // The main program reports the name it was started by, which may be relative.
    std::error_code ec;
    const auto absolute = std::filesystem::absolute(file, ec);
    return ec ? file.parent_path() : absolute.parent_path();
}

void* openLibrary(std::string_view fileName, const void* besideAddress) {
    const std::string name(fileName);
    const auto folder = objectFolder(besideAddress);
    if (!folder.empty()) {
        for (const auto& candidate : {folder / name, folder.parent_path() / "lib" / name}) {
            if (void* handle = dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL)) return handle;
        }
    }
    return dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
}

void* libraryEntry(void* library, const char* name) {
    return library != nullptr && name != nullptr ? dlsym(library, name) : nullptr;
}

void closeLibrary(void* library) {
    if (library != nullptr) dlclose(library);
}

}  // namespace lanterra::fs
