#include "platform/fs/Libraries.h"

#include <dlfcn.h>
#include <link.h>

#include <string>
#include <vector>

namespace lanterra::fs {

namespace {

// Internal linkage, so that its address names the object this copy of the
// port is linked into, not another one that links it too.
void anchor() {}

// The folder of the library or program this code is linked into. The main
// program has no name of its own in the loader's list.
std::filesystem::path moduleFolder() {
    Dl_info info{};
    link_map* map = nullptr;
    if (dladdr1(reinterpret_cast<void*>(&anchor), &info, reinterpret_cast<void**>(&map),
                RTLD_DL_LINKMAP) == 0 ||
        map == nullptr || map->l_name == nullptr || map->l_name[0] == '\0')
        return hostProgramFolder();
    return std::filesystem::path(map->l_name).parent_path();
}

class HostLibrary final : public LoadedLibrary {
  public:
    explicit HostLibrary(void* handle) : handle_(handle) {}
    ~HostLibrary() override { dlclose(handle_); }
    HostLibrary(const HostLibrary&) = delete;
    HostLibrary& operator=(const HostLibrary&) = delete;
    void* entry(const char* name) const override { return dlsym(handle_, name); }

  private:
    void* handle_;
};

}  // namespace

std::filesystem::path hostProgramFolder() {
    std::error_code ec;
    const auto program = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::path() : program.parent_path();
}

// The folders are tried by path first: the search by name alone depends on
// which object calls dlopen and on its run path, which a sanitizer runtime
// that intercepts dlopen does not see.
std::unique_ptr<LoadedLibrary> loadHostLibrary(std::string_view fileName) {
    const std::string name(fileName);
    std::vector<std::string> candidates;
    // A name with a folder in it is meant as that one file.
    if (name.find('/') != std::string::npos) {
        candidates.push_back(name);
    } else {
        // An installed library of ours is the file named by its SONAME, with
        // the ABI version ("libnoticor.so.3"); the bare name is only a link
        // for building against it (the development package) and the build.
        std::vector<std::string> names;
        if (name.ends_with(".so")) names.push_back(name + "." LANTERRA_ABI_VERSION);
        names.push_back(name);
        if (const auto folder = moduleFolder(); !folder.empty()) {
            for (const auto& place : {folder, folder / ".." / "lib"})
                for (const auto& file : names) candidates.push_back((place / file).string());
        }
        candidates.insert(candidates.end(), names.begin(), names.end());
    }
    for (const auto& candidate : candidates) {
        if (void* handle = dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL))
            return std::make_unique<HostLibrary>(handle);
    }
    return nullptr;
}

}  // namespace lanterra::fs
