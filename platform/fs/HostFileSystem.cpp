/*
 * Implements the FileSystem port on POSIX. Each public method first maps its Windows path to a
 * host path with windowsToHost, returns false or empty when that fails, and then works on the host
 * path with stat, open, rename and related calls. Replacing writes (copyFile and the non-append
 * writeFile) follow one sequence: a sibling temporary file from createSibling, the bytes, an
 * optional fsync, a rename over the target, then a sync of the folder. Whether fsync runs depends
 * on the single shared flag deferred_, set by deferSyncs, so a caller can batch writes and flush
 * once with syncDrive. Read-only checks look at the owner write bit, so they refuse root as well.
 */
#include "platform/fs/HostFileSystem.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <memory>

#include "platform/fs/Drives.h"
#include "platform/fs/Fd.h"
#include "platform/fs/HostReader.h"
#include "platform/fs/Libraries.h"
#include "platform/fs/PathMap.h"
#include "platform/fs/ShellOpen.h"
#include "platform/fs/TempNames.h"

namespace lanterra::fs {

namespace stdfs = std::filesystem;

namespace {

// Follows symlinks, so a link reports its target. Any failure, a missing file included, gives
// nullopt.
std::optional<struct stat> statOf(const stdfs::path& p) {
    struct stat st {};
    if (::stat(p.c_str(), &st) != 0) return std::nullopt;
    return st;
}

// Does not follow a link: a symlink is reported as itself. This lets deleteFile and moveFile act
// on the link and lets list show a dangling one.
std::optional<struct stat> lstatOf(const stdfs::path& p) {
    struct stat st {};
    if (::lstat(p.c_str(), &st) != 0) return std::nullopt;
    return st;
}

// Only the owner bit counts, whoever the caller is. This is how read-only holds even for root.
bool ownerCanWrite(const struct stat& st) {
    return (st.st_mode & S_IWUSR) != 0;
}

// Builds Windows attribute bits from the mode: a folder gets kDirectory, a regular file kArchive,
// a missing owner write bit kReadOnly, and a leading dot kHidden. For example, a writable
// ".profile" is kArchive | kHidden. Something that is none of these, such as a writable socket,
// gets kNormal instead of zero.
uint32_t attributesOf(const struct stat& st, const stdfs::path& p) {
    uint32_t attrs = 0;
    if (S_ISDIR(st.st_mode)) attrs |= kDirectory;
    if (S_ISREG(st.st_mode)) attrs |= kArchive;
    if (!ownerCanWrite(st)) attrs |= kReadOnly;
    const std::string name = p.filename().native();
    if (!name.empty() && name[0] == '.') attrs |= kHidden;
    return attrs ? attrs : static_cast<uint32_t>(kNormal);
}

// Copies from the current position of `in` to its end, first inside the kernel in chunks of up to
// 1 << 30 bytes, then through a 64 KiB buffer if the kernel cannot copy between these two files.
bool copyBytes(int in, int out) {
    bool kernelCopy = true;
    while (kernelCopy) {
        const ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, 1 << 30, 0);
        if (n == 0) return true;
        if (n > 0) continue;
        if (errno == EINTR) continue;
        // Only these errors mean the kernel path is unsupported here; any other is a real failure
        // and ends the copy with false.
        if (errno != EXDEV && errno != ENOSYS && errno != EINVAL && errno != EOPNOTSUPP) {
            return false;
        }
        kernelCopy = false;  // this pair of file systems cannot: copy through a buffer
    }
    // Both offsets passed above were null, so the file positions advanced. The buffer loop
    // therefore continues from where any partial kernel copy stopped.
    std::unique_ptr<char[]> buffer(new char[1 << 16]);
    for (;;) {
        const ssize_t n = ::read(in, buffer.get(), 1 << 16);
        if (n == 0) return true;
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (!writeAll(out, std::string_view(buffer.get(), static_cast<size_t>(n)))) return false;
    }
}

// A new, empty file beside `target`, later renamed over it, so a reader or a
// crash never sees half a file.
Fd createSibling(const stdfs::path& target, stdfs::path& tempOut) {
    // Shared by all calls in the process and atomic, so concurrent writers get distinct names.
    // With the process id added, names stay apart across processes too, for example
    // ".~lt4120-7.part".
    static std::atomic<unsigned> counter{0};
    const stdfs::path folder = target.parent_path();
    for (int attempt = 0; attempt < 100; ++attempt) {
        tempOut = folder / (".~lt" + std::to_string(::getpid()) + "-" +
                            std::to_string(counter.fetch_add(1)) + ".part");
        // O_EXCL makes creation fail on an existing name instead of reusing it. The mode 0666 is
        // reduced by the umask unless a caller applies fchmod later.
        const int fd = ::open(tempOut.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) return Fd(fd);
        // Only a name collision is retried, at most 100 times. Any other error, such as a
        // read-only folder, gives up at once and returns an invalid Fd.
        if (errno != EEXIST) break;
    }
    return Fd();
}

// A file not written yet: the nearest folder that exists, on the same drive.
stdfs::path nearestExisting(stdfs::path p) {
    while (!statOf(p) && p.has_relative_path()) p = p.parent_path();
    // For /media/card/new/a.txt where only /media/card exists, the loop drops two names and
    // returns /media/card. Once only the root is left, the loop stops.
    return p;
}

// Flushes the folder so that a completed rename lasts. A failure to open or sync the folder is
// ignored, because the file itself is already written.
void syncFolder(const stdfs::path& folder) {
    Fd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.ok()) ::fsync(fd.get());
}

// Writing through a symlink replaces what it points to, not the link.
stdfs::path writeTarget(const stdfs::path& p) {
    auto st = lstatOf(p);
    // Only a link is resolved; a plain file or a missing path is used as given.
    if (!st || !S_ISLNK(st->st_mode)) return p;
    std::error_code ec;
    stdfs::path resolved = stdfs::canonical(p, ec);
    // A link that cannot be resolved, such as a dangling one, comes back unchanged, so the later
    // rename replaces the link itself.
    return ec ? p : resolved;
}

// Renames only when `to` is absent; otherwise it fails with errno set to EEXIST.
bool renameNoReplace(const stdfs::path& from, const stdfs::path& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
        return true;
    }
    // Any error other than "unsupported", such as EEXIST or EXDEV, reaches the caller through
    // errno. moveFile relies on EXDEV surviving here.
    if (errno != EINVAL && errno != ENOSYS) return false;
    // Older or simpler file systems: a hard link fails on an existing name too.
    if (::link(from.c_str(), to.c_str()) == 0) {
        ::unlink(from.c_str());
        return true;
    }
    // The link failed for another reason, such as a file system without hard links. A name that is
    // already present is reported as EEXIST by hand; otherwise a plain rename is used.
    if (errno == EEXIST) return false;
    if (lstatOf(to)) {
        errno = EEXIST;
        return false;
    }
    return ::rename(from.c_str(), to.c_str()) == 0;
}

// Copies host file `src` to `dst` through a sibling temporary file: an
// existing destination stays whole until the new bytes are safely written.
bool copyHostFile(const stdfs::path& src, const stdfs::path& dst, bool failIfExists, bool sync) {
    auto srcStat = statOf(src);
    // Only a regular source is copied; folders, devices and missing files fail.
    if (!srcStat || !S_ISREG(srcStat->st_mode)) return false;
    if (auto dstStat = statOf(dst)) {
        // An existing destination must be a writable non-folder, and failIfExists refuses it
        // outright.
        if (failIfExists || S_ISDIR(dstStat->st_mode) || !ownerCanWrite(*dstStat)) return false;
        // Device plus inode identifies the same file even when it is reached by another spelling
        // or through a link.
        if (dstStat->st_dev == srcStat->st_dev && dstStat->st_ino == srcStat->st_ino) {
            return false;  // copying a file onto itself would truncate it
        }
    }
    Fd in(::open(src.c_str(), O_RDONLY | O_CLOEXEC));
    if (!in.ok()) return false;
    // The temporary file sits beside the resolved target, so the final rename stays within one
    // folder.
    const stdfs::path target = writeTarget(dst);
    stdfs::path temp;
    Fd out = createSibling(target, temp);
    if (!out.ok()) return false;

    // The copy receives the source's access and modification times from the stat taken before the
    // copy.
    const timespec times[2] = {srcStat->st_atim, srcStat->st_mtim};
    bool ok = copyBytes(in.get(), out.get());
    if (ok) {
        // Cards formatted FAT refuse modes and sometimes times; the bytes are what counts.
        (void)::fchmod(out.get(), srcStat->st_mode & 07777);
        (void)::futimens(out.get(), times);
        // With syncing deferred, fsync is skipped and ok keeps the copy's result.
        ok = !sync || ::fsync(out.get()) == 0;
    }
    // Close runs even after a failure, so the descriptor is released. A failing close also fails
    // the copy, because a late write error can surface there.
    ok = out.close() && ok;
    if (ok) {
        // failIfExists is enforced again at rename time, because a file may have appeared at the
        // target since the stat above.
        ok = failIfExists ? renameNoReplace(temp, target)
                          : ::rename(temp.c_str(), target.c_str()) == 0;
    }
    // Every failure after the temporary file was made removes it, so no ".part" file is left
    // behind.
    if (!ok) {
        ::unlink(temp.c_str());
        return false;
    }
    if (sync) syncFolder(target.parent_path());
    return true;
}

}  // namespace

std::optional<stdfs::path> HostFileSystem::toHost(std::string_view windowsPath) const {
    return windowsToHost(windowsPath);
}

std::string HostFileSystem::toWindows(const stdfs::path& hostPath) const {
    return hostToWindows(hostPath);
}

std::vector<std::string> HostFileSystem::drives() const {
    std::vector<std::string> out;
    // Each drive from currentDrives becomes a name such as "E:", in the order given.
    for (const auto& drive : currentDrives()) out.push_back(std::string(1, drive.letter) + ":");
    return out;
}

bool HostFileSystem::fileExists(std::string_view path) const {
    auto p = windowsToHost(path);
    if (!p) return false;
    auto st = statOf(*p);
    // A dangling link or a missing path is false. Anything that is not a folder, devices included,
    // counts as a file.
    return st && !S_ISDIR(st->st_mode);
}

bool HostFileSystem::folderExists(std::string_view path) const {
    auto p = windowsToHost(path);
    if (!p) return false;
    auto st = statOf(*p);
    return st && S_ISDIR(st->st_mode);
}

std::optional<uint32_t> HostFileSystem::attributes(std::string_view path) const {
    auto p = windowsToHost(path);
    if (!p) return std::nullopt;
    auto st = statOf(*p);
    if (!st) return std::nullopt;
    return attributesOf(*st, *p);
}

bool HostFileSystem::setReadOnly(std::string_view path, bool readOnly) {
    auto p = windowsToHost(path);
    if (!p) return false;
    auto st = statOf(*p);
    if (!st) return false;
    // Only the permission bits are kept, so chmod receives no file-type bits.
    mode_t mode = st->st_mode & 07777;
    // Setting read-only clears all three write bits; clearing it restores only the owner's. For
    // example, 0664 becomes 0444, and 0444 becomes 0644.
    mode = readOnly ? (mode & ~static_cast<mode_t>(S_IWUSR | S_IWGRP | S_IWOTH)) : (mode | S_IWUSR);
    return ::chmod(p->c_str(), mode) == 0;
}

std::optional<uint64_t> HostFileSystem::fileSize(std::string_view path) const {
    auto p = windowsToHost(path);
    if (!p) return std::nullopt;
    auto st = statOf(*p);
    if (!st || S_ISDIR(st->st_mode)) return std::nullopt;
    return static_cast<uint64_t>(st->st_size);
}

std::vector<DirEntry> HostFileSystem::list(std::string_view pattern) const {
    std::vector<DirEntry> entries;
    // A pattern is a folder plus a wildcard name, for example "E:\Photos\*.jpg". The part after
    // the last separator is matched against each entry.
    size_t split = pattern.find_last_of("\\/");
    if (split == std::string_view::npos) {
        if (!driveLetterOf(pattern)) return entries;
        // With no separator, only "X:name" is accepted. split = 1 makes the folder "E:" and the
        // name pattern everything after the colon.
        split = 1;  // "E:*.jpg": the drive root
    }
    const std::string_view namePattern = pattern.substr(split + 1);
    // A pattern that ends in a separator names a folder, not entries, so nothing is listed.
    if (namePattern.empty()) return entries;
    auto folder = windowsToHost(pattern.substr(0, split + 1));
    if (!folder) return entries;

    // closedir runs on every return path, including an early return from the loop.
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder->c_str()), ::closedir);
    if (!dir) return entries;
    while (const dirent* raw = ::readdir(dir.get())) {
        const std::string_view name(raw->d_name);
        if (name == "." || name == ".." || !wildcardMatch(namePattern, name)) continue;
        const stdfs::path full = *folder / raw->d_name;
        auto st = statOf(full);
        if (!st) st = lstatOf(full);  // a dangling link still shows, as a file
        if (!st) continue;
        DirEntry entry;
        entry.name = std::string(name);
        entry.attributes = attributesOf(*st, full);
        // Folders report size 0, as a FAT listing does.
        entry.size = S_ISDIR(st->st_mode) ? 0 : static_cast<uint64_t>(st->st_size);
        entry.modified = static_cast<int64_t>(st->st_mtime);
        entries.push_back(std::move(entry));
    }
    // The order a FAT or NTFS listing shows: names compared upper-cased.
    std::sort(entries.begin(), entries.end(), [](const DirEntry& a, const DirEntry& b) {
        // Compares upper-cased bytes as unsigned values, so bytes above 127 sort after ASCII. A
        // name that is a prefix of another comes first, and names equal except for case fall back
        // to a plain byte comparison, so "A.TXT" comes before "a.txt" and the order stays strict.
        const size_t n = std::min(a.name.size(), b.name.size());
        for (size_t i = 0; i < n; ++i) {
            const char ca = foldCase(a.name[i]);
            const char cb = foldCase(b.name[i]);
            if (ca != cb) {
                return static_cast<unsigned char>(ca) < static_cast<unsigned char>(cb);
            }
        }
        if (a.name.size() != b.name.size()) return a.name.size() < b.name.size();
        return a.name < b.name;
    });
    return entries;
}

std::optional<DirEntry> HostFileSystem::entry(std::string_view path) const {
    if (!namesOneEntry(path)) return std::nullopt;
    const auto full = windowsToHost(path);
    if (!full || !full->has_filename()) return std::nullopt;
    auto st = statOf(*full);
    if (!st) st = lstatOf(*full);  // a dangling link, as list() shows it
    if (!st) return std::nullopt;
    DirEntry e;
    // The name is the host spelling found by windowsToHost, which may differ in case from the one
    // requested.
    e.name = full->filename().string();
    e.attributes = attributesOf(*st, *full);
    e.size = S_ISDIR(st->st_mode) ? 0 : static_cast<uint64_t>(st->st_size);
    e.modified = static_cast<int64_t>(st->st_mtime);
    return e;
}

bool HostFileSystem::copyFile(std::string_view from, std::string_view to, bool failIfExists) {
    auto src = windowsToHost(from);
    auto dst = windowsToHost(to);
    // A drive root can never be the destination.
    if (!src || !dst || namesDriveRoot(to)) return false;
    return copyHostFile(*src, *dst, failIfExists, syncs());
}

bool HostFileSystem::moveFile(std::string_view from, std::string_view to) {
    auto src = windowsToHost(from);
    auto dst = windowsToHost(to);
    if (!src || !dst || namesDriveRoot(from) || namesDriveRoot(to)) return false;
    // lstat, so a symlink source is moved as the link itself.
    auto srcStat = lstatOf(*src);
    if (!srcStat) return false;

    stdfs::path target = *dst;
    // windowsToHost matches case-insensitively, so "E:\a.txt" and "E:\A.TXT" map to the same host
    // path when a.txt exists.
    if (*dst == *src) {
        // Only the case differs ("a.txt" -> "A.TXT"): rename to the spelling asked for.
        const size_t sep = to.find_last_of("\\/:");
        // Takes the last name exactly as typed in the request, so a.txt is renamed to A.TXT on a
        // case-sensitive host.
        target = src->parent_path() / std::string(to.substr(sep + 1));
        if (target == *src) return true;
        return ::rename(src->c_str(), target.c_str()) == 0;
    }
    // Never replaces an existing file.
    if (renameNoReplace(*src, target)) return true;
    // Only a regular file is copied across file systems; a folder or link moved between drives
    // fails.
    if (errno != EXDEV || !S_ISREG(srcStat->st_mode)) return false;

    // Another file system: copy, and only then remove the source.
    if (!copyHostFile(*src, target, true, syncs())) return false;
    if (::unlink(src->c_str()) != 0) {
        ::unlink(target.c_str());  // the source stays; no second copy is left behind
        return false;
    }
    return true;
}

bool HostFileSystem::deleteFile(std::string_view path) {
    auto p = windowsToHost(path);
    if (!p || namesDriveRoot(path)) return false;
    auto st = lstatOf(*p);
    if (!st || S_ISDIR(st->st_mode)) return false;
    // A read-only file is not deleted. A link is deleted whatever its target's mode, because lstat
    // reports the link's own bits.
    if (!S_ISLNK(st->st_mode) && !ownerCanWrite(*st)) return false;
    return ::unlink(p->c_str()) == 0;
}

bool HostFileSystem::createFolder(std::string_view path) {
    auto p = windowsToHost(path);
    if (!p || namesDriveRoot(path)) return false;
    // Fails on an existing folder; the mode 0777 is reduced by the umask.
    return ::mkdir(p->c_str(), 0777) == 0;
}

bool HostFileSystem::removeFolder(std::string_view path) {
    auto p = windowsToHost(path);
    if (!p || namesDriveRoot(path)) return false;
    auto st = lstatOf(*p);
    if (!st || !S_ISDIR(st->st_mode)) return false;
    // rmdir removes only an empty folder.
    return ::rmdir(p->c_str()) == 0;
}

std::optional<std::string> HostFileSystem::readFile(std::string_view path) const {
    auto p = windowsToHost(path);
    if (!p) return std::nullopt;
    Fd fd(::open(p->c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd.ok()) return std::nullopt;
    struct stat st {};
    // fstat on the opened descriptor, so the type that is checked belongs to the file actually
    // read.
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    std::string bytes;
    // The size only reserves space; the loop reads until end of file, so a file that changes
    // meanwhile is read as it stands.
    bytes.reserve(static_cast<size_t>(st.st_size));
    char buffer[1 << 16];
    for (;;) {
        const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n == 0) return bytes;
        if (n < 0) {
            if (errno == EINTR) continue;
            return std::nullopt;
        }
        bytes.append(buffer, static_cast<size_t>(n));
    }
}

std::unique_ptr<FileReader> HostFileSystem::openRead(std::string_view path) const {
    auto p = windowsToHost(path);
    return p ? openHostReader(*p) : nullptr;
}

bool HostFileSystem::writeFile(std::string_view path, std::string_view bytes, bool append) {
    auto p = windowsToHost(path);
    if (!p || namesDriveRoot(path)) return false;
    auto existing = statOf(*p);
    // A folder or a read-only target fails before anything is written, in both modes.
    if (existing && (S_ISDIR(existing->st_mode) || !ownerCanWrite(*existing))) return false;

    if (append) {
        // Appends in place and creates the file if needed. A crash here can leave only part of the
        // bytes.
        Fd fd(::open(p->c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666));
        if (!fd.ok()) return false;
        const bool ok = writeAll(fd.get(), bytes) && (!syncs() || ::fsync(fd.get()) == 0);
        return fd.close() && ok;
    }

    const stdfs::path target = writeTarget(*p);
    stdfs::path temp;
    Fd fd = createSibling(target, temp);
    if (!fd.ok()) return false;
    bool ok = writeAll(fd.get(), bytes);
    // An existing file keeps its own permission bits; a new one gets the temporary file's mode.
    if (ok && existing) (void)::fchmod(fd.get(), existing->st_mode & 07777);
    ok = ok && (!syncs() || ::fsync(fd.get()) == 0);
    ok = fd.close() && ok;
    ok = ok && ::rename(temp.c_str(), target.c_str()) == 0;
    if (!ok) {
        ::unlink(temp.c_str());
        return false;
    }
    if (syncs()) syncFolder(target.parent_path());
    return true;
}

void HostFileSystem::deferSyncs(bool defer) {
    // Relaxed ordering is enough, because the flag guards no other data.
    deferred_.store(defer, std::memory_order_relaxed);
}

bool HostFileSystem::syncDrive(std::string_view path) {
    auto p = windowsToHost(path);
    if (!p) return false;
    // syncfs flushes the whole file system that holds the path. For a path not yet created, the
    // nearest existing folder locates that file system.
    Fd fd(::open(nearestExisting(*p).c_str(), O_RDONLY | O_CLOEXEC));
    return fd.ok() && ::syncfs(fd.get()) == 0;
}

std::optional<uint64_t> HostFileSystem::freeSpace(std::string_view path) const {
    auto p = windowsToHost(path);
    if (!p) return std::nullopt;
    struct statvfs vfs {};
    if (::statvfs(nearestExisting(*p).c_str(), &vfs) != 0) return std::nullopt;
    // Blocks available to unprivileged users times the fragment size; for example, 1000 blocks of
    // 4096 bytes give 4096000.
    return static_cast<uint64_t>(vfs.f_bavail) * static_cast<uint64_t>(vfs.f_frsize);
}

bool HostFileSystem::writable(std::string_view folder) const {
    auto p = windowsToHost(folder);
    if (!p) return false;
    struct statvfs vfs {};
    // A read-only mount refuses at once; if statvfs fails, the checks below still decide.
    if (::statvfs(p->c_str(), &vfs) == 0 && (vfs.f_flag & ST_RDONLY)) return false;
    // The owner's write bit, as for files: root may write anywhere, and a
    // card it mounted without that bit is still meant to be read only.
    const auto st = statOf(*p);
    return st && (st->st_mode & S_IWUSR) && ::access(p->c_str(), W_OK) == 0;
}

std::string HostFileSystem::tempPath() const {
    return temporaryFolder();
}

uint32_t HostFileSystem::tempFileName(std::string_view folder, std::string_view prefix,
                                      uint32_t unique, std::string& out) {
    return makeTempFileName(folder, prefix, unique, out);
}

std::string HostFileSystem::shellFolder(ShellFolder folder) const {
    return shellFolderPath(folder);
}

int HostFileSystem::shellOpen(std::string_view path) {
    return openWithShell(path);
}

std::string HostFileSystem::programFolder() const {
    const auto folder = hostProgramFolder();
    // An unknown program folder stays an empty string.
    return folder.empty() ? std::string() : toWindows(folder);
}

std::unique_ptr<LoadedLibrary> HostFileSystem::loadLibrary(std::string_view fileName) {
    return loadHostLibrary(fileName);
}

}  // namespace lanterra::fs
