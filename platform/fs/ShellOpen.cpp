#include "platform/fs/ShellOpen.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <thread>

#include "platform/fs/PathMap.h"

extern char** environ;

namespace lanterra::fs {

namespace stdfs = std::filesystem;

namespace {

constexpr int kShellOk = 42;
constexpr int kFileNotFound = 2;
constexpr int kNoAssociation = 31;

stdfs::path envPath(const char* name) {
    const char* v = std::getenv(name);
    return (v && *v) ? stdfs::path(v) : stdfs::path();
}

stdfs::path homeFolder() {
    return envPath("HOME");
}

// The line XDG_DOCUMENTS_DIR="$HOME/Documents" of user-dirs.dirs, which names
// the folder in the user's language.
stdfs::path documentsFromUserDirs() {
    stdfs::path config = envPath("XDG_CONFIG_HOME");
    if (config.empty()) config = homeFolder() / ".config";
    std::ifstream in(config / "user-dirs.dirs");
    std::string line;
    const std::string key = "XDG_DOCUMENTS_DIR=\"";
    while (std::getline(in, line)) {
        if (line.rfind(key, 0) != 0) continue;
        std::string value = line.substr(key.size());
        if (auto quote = value.find('"'); quote != std::string::npos) value.resize(quote);
        if (value.rfind("$HOME", 0) == 0)
            return homeFolder() / stdfs::path(value.substr(5)).relative_path();
        if (!value.empty() && value[0] == '/') return value;
    }
    return {};
}

stdfs::path hostShellFolder(ShellFolder folder) {
    std::error_code ec;
    if (auto root = sandboxRoot()) {
        stdfs::path p = *root / (folder == ShellFolder::Documents ? "documents" : "appdata");
        stdfs::create_directories(p, ec);
        return p;
    }
    if (folder == ShellFolder::Documents) {
        stdfs::path p = envPath("XDG_DOCUMENTS_DIR");
        if (p.empty()) p = documentsFromUserDirs();
        if (p.empty() && !homeFolder().empty()) p = homeFolder() / "Documents";
        return p;
    }
    stdfs::path p = envPath("XDG_DATA_HOME");
    if (p.empty() && !homeFolder().empty()) p = homeFolder() / ".local" / "share";
    if (!p.empty()) stdfs::create_directories(p, ec);
    return p;
}

}  // namespace

std::string shellFolderPath(ShellFolder folder) {
    const stdfs::path host = hostShellFolder(folder);
    if (host.empty()) return {};
    std::string windows = hostToWindows(host.lexically_normal());
    while (windows.size() > 3 && windows.back() == '\\') windows.pop_back();
    return windows;
}

int openWithShell(std::string_view windowsPath) {
    auto host = windowsToHost(windowsPath);
    struct stat st {};
    if (!host || ::stat(host->c_str(), &st) != 0) return kFileNotFound;

    std::string opener = "xdg-open";
    if (const char* custom = std::getenv("LANTERRA_OPENER"); custom && *custom) opener = custom;
    std::string target = host->native();
    char* argv[] = {opener.data(), target.data(), nullptr};
    pid_t pid = 0;
    if (::posix_spawnp(&pid, opener.c_str(), nullptr, nullptr, argv, environ) != 0) {
        return kNoAssociation;
    }
    // The viewer may run for long; reap it in the background so no zombie stays.
    std::thread([pid] {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return kShellOk;
}

}  // namespace lanterra::fs
