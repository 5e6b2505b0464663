/*
 * Finds the host folder of the loaded object that contains an address through dladdr, either as
 * reported and made absolute against the working directory, or with links resolved by canonical.
 */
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

std::filesystem::path objectRealFolder(const void* address) {
    Dl_info info{};
    if (address == nullptr || dladdr(address, &info) == 0 || info.dli_fname == nullptr) return {};
    std::error_code ec;
    const auto real = std::filesystem::canonical(info.dli_fname, ec);
    // canonical fails when the reported file cannot be found now, for one; the folder is then
    // taken unresolved from objectFolder.
    return ec ? objectFolder(address) : real.parent_path();
}

}  // namespace lanterra::fs
