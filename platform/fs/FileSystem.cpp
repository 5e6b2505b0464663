/*
 * Holds the process-wide file-system port and the free helpers built on it. Three function-local
 * statics back it: a mutex, a host port made once on first use, and the current port, which starts
 * as that same host port. setFileSystem swaps the current port under the mutex, and fileSystem
 * reads it under the mutex. The helpers for paths and help pages all reach the file system through
 * fileSystem(), so a test port installed with setFileSystem sees their calls. The base class's
 * default methods (no syncing, always writable, entry by listing) are also defined here.
 */
#include "platform/fs/FileSystem.h"

#include <mutex>

#include "platform/fs/HostFileSystem.h"
#include "platform/fs/PathMap.h"

namespace lanterra::fs {

namespace {

// A function-local static, so it is built before its first use, whichever of fileSystem and
// setFileSystem comes first.
std::mutex& portMutex() {
    static std::mutex m;
    return m;
}

// Made once and kept for the life of the process, so setFileSystem(nullptr) restores this same
// instance rather than a fresh one.
std::shared_ptr<FileSystem>& hostInstance() {
    static std::shared_ptr<FileSystem> host = makeHostFileSystem();
    return host;
}

std::shared_ptr<FileSystem>& currentInstance() {
    // Starts as a second owner of the host instance, so both pointers hold the same port until a
    // test installs another.
    static std::shared_ptr<FileSystem> current = hostInstance();
    return current;
}

}  // namespace

std::shared_ptr<FileSystem> makeHostFileSystem() {
    return std::make_shared<HostFileSystem>();
}

// Example: "E:\DEMO\A.JPG" gives "A.JPG", which is true. "E:\DEMO\" and "C:" give an empty name,
// and "E:\DEMO\*.JPG" holds a wildcard, so each of these is false.
bool namesOneEntry(std::string_view path) {
    size_t split = path.find_last_of("\\/");
    if (split == std::string_view::npos)
        split = path.size() >= 2 && path[1] == ':' ? 1 : std::string_view::npos;
    const std::string_view name = split == std::string_view::npos ? path : path.substr(split + 1);
    return !name.empty() && name.find_first_of("*?") == std::string_view::npos;
}

std::string windowsFormOf(std::string_view path) {
    // A path for which driveLetterOf finds a drive is already in the port's form and comes back
    // unchanged. An empty path comes back empty.
    if (path.empty() || driveLetterOf(path) != 0) return std::string(path);
    std::error_code ec;
    // A relative host path is made absolute against the working folder, and "." and ".." are
    // removed before translation.
    const auto host = std::filesystem::absolute(std::filesystem::path(path), ec).lexically_normal();
    if (ec) return {};
    FileSystem& files = fileSystem();
    std::string windows = files.toWindows(host);
    // With C: a folder of the sandbox, a host path outside every drive would
    // come back as another file; it has no drive form.
    const auto back = files.toHost(windows);
    // Translating back and comparing the two sides is how a host path with no drive form is
    // detected.
    if (!back) return {};
    // weakly_canonical resolves links in the part that exists, so two spellings of one file
    // compare equal. The comparison then ignores case, as toHost does.
    const auto same = [&ec](const std::filesystem::path& p) {
        return std::filesystem::weakly_canonical(p, ec).string();
    };
    if (!equalsNoCase(same(*back), same(host))) return {};
    return windows;
}

void FileSystem::deferSyncs(bool) {}

bool FileSystem::syncDrive(std::string_view) {
    return true;
}

bool FileSystem::writable(std::string_view) const {
    return true;
}

// Wildcards are refused first because list() would match several names. The listing of the path
// itself is then searched for the host spelling that toHost resolved. The comparison is exact, so
// when several names differ only in case, only the one toHost picked is returned.
std::optional<DirEntry> FileSystem::entry(std::string_view path) const {
    if (!namesOneEntry(path)) return std::nullopt;
    const auto host = toHost(path);
    if (!host) return std::nullopt;
    const std::string name = host->filename().string();
    for (DirEntry& e : list(path))
        if (e.name == name) return std::move(e);
    return std::nullopt;
}

// The reference stays valid while the instance is installed: a test swaps the
// port while no other thread uses it, and keeps what setFileSystem returns.
FileSystem& fileSystem() {
    std::lock_guard<std::mutex> lock(portMutex());
    return *currentInstance();
}

std::string helpPagesPath(std::string_view helpFile) {
    // With no dot, rfind gives npos and the whole name is the base: "C:\bin\Help" becomes
    // "C:\bin\Help\index.html".
    std::string_view base = helpFile.substr(0, helpFile.rfind('.'));
    return std::string(base) + "\\index.html";
}

int openHelpFile(std::string_view helpFile) {
    auto& fs = fileSystem();
    int result = fs.shellOpen(helpFile);
    // The HTML pages are opened when the shell knows no program for the file, or when the file is
    // absent. In that case the second call's result replaces the first.
    if (result == kShellNoAssociation || !fs.fileExists(helpFile))
        result = fs.shellOpen(helpPagesPath(helpFile));
    return result;
}

std::shared_ptr<FileSystem> setFileSystem(std::shared_ptr<FileSystem> fs) {
    std::lock_guard<std::mutex> lock(portMutex());
    // The current pointer is moved out before it is reassigned, so the caller receives the only
    // reference this module held.
    std::shared_ptr<FileSystem> previous = std::move(currentInstance());
    // A null argument reinstalls the host instance built at first use.
    currentInstance() = fs ? std::move(fs) : hostInstance();
    return previous;
}

}  // namespace lanterra::fs
