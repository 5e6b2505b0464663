#include "vistrel/WorkFolder.h"

#include <cstdlib>
#include <filesystem>
#include <optional>

#include "platform/fs/FileSystem.h"
#include "platform/fs/PrivateFolder.h"

namespace lanterra::vistrel {

namespace fsys = lanterra::fs;
namespace stdfs = std::filesystem;

namespace {

constexpr char kReplacement = '_';
constexpr std::string_view kReservedCharacters = "\\/:*?\"<>|";
constexpr unsigned char kFirstPrintable = 0x20;
constexpr unsigned char kDelete = 0x7F;
constexpr std::string_view kFreshFolderPrefix = "Vistrel-";

std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

std::optional<stdfs::path> checked(stdfs::path folder) {
    if (!fsys::ensurePrivateFolder(folder)) return std::nullopt;
    return folder;
}

std::optional<stdfs::path> privateHostFolder() {
    auto& fs = fsys::fileSystem();
    if (fsys::sandboxRoot()) {
        const std::string temp = fs.tempPath();
        if (temp.empty()) return std::nullopt;
        const auto host = fs.toHost(temp + std::string(kWorkFolderName));
        if (!host) return std::nullopt;
        return checked(*host);
    }
    const std::string runtime = environment("XDG_RUNTIME_DIR");
    if (!runtime.empty() && fsys::isOwnFolder(runtime))
        return checked(stdfs::path(runtime) / std::string(kWorkFolderName));
    std::string parent = environment("TMPDIR");
    if (parent.empty()) parent = "/tmp";
    auto fresh = fsys::makeFreshPrivateFolder(parent, kFreshFolderPrefix);
    if (fresh.empty()) return std::nullopt;
    return fresh;
}

}  // namespace

void CreateWorkFolder(WorkFolderState& work) {
    if (work.ready) return;
    work.folder.clear();
    const auto host = privateHostFolder();
    if (!host) return;
    std::string folder = fsys::fileSystem().toWindows(*host);
    if (!folder.empty() && folder.back() == '\\') folder.pop_back();
    if (folder.empty()) return;
    work.folder = std::move(folder);
    work.ready = true;
}

void RemoveWorkFolder(WorkFolderState& work) {
    if (!work.folder.empty()) {
        if (const auto host = fsys::fileSystem().toHost(work.folder))
            fsys::removePrivateFolder(*host);
    }
    work.folder.clear();
    work.ready = false;
}

bool InWorkFolder(const WorkFolderState& work, std::string_view path) {
    if (!work.ready) return false;
    auto& fs = fsys::fileSystem();
    const auto folder = fs.toHost(work.folder);
    const auto file = fs.toHost(path);
    return folder && file && fsys::namesEntryDirectlyInside(*folder, *file);
}

std::string SafeNamePart(std::string_view name) {
    std::string safe(name);
    const bool onlyDots = !safe.empty() && safe.find_first_not_of('.') == std::string::npos;
    for (char& c : safe) {
        const auto byte = static_cast<unsigned char>(c);
        if (onlyDots || byte < kFirstPrintable || byte == kDelete ||
            kReservedCharacters.find(c) != std::string_view::npos)
            c = kReplacement;
    }
    return safe;
}

}  // namespace lanterra::vistrel
