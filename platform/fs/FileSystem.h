// The file-system port. The core composes Windows paths ("E:\DEMO\DEMO0001.JPG")
// and its string rules depend on that form; only this port turns them into
// host paths. Tests replace the process-wide instance to inject failures.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lanterra::fs {

// Windows file attribute bits, as the core tests them.
enum Attribute : uint32_t {
    kReadOnly = 0x01,
    kHidden = 0x02,
    kDirectory = 0x10,
    kArchive = 0x20,
    kNormal = 0x80,
};

struct DirEntry {
    std::string name;  // file name only, as stored on the host
    uint32_t attributes = 0;
    uint64_t size = 0;
    int64_t modified = 0;  // seconds since the Unix epoch
};

// Shell folders the system asks for (SHGetSpecialFolderPathA).
enum class ShellFolder { Documents = 5, AppData = 26 };

// A file open for reading, a piece at a time: a file sent block by block is
// not held whole, and a fault may strike between two pieces.
class FileReader {
  public:
    virtual ~FileReader() = default;
    // Fills into[0, size) from the file; fewer bytes only at its end.
    // nullopt: the file could not be read.
    virtual std::optional<size_t> read(char* into, size_t size) = 0;
    // The next read starts `offset` bytes from the start (past the end reads nothing).
    virtual bool seek(uint64_t offset) = 0;
};

// A shared library loaded at run time; unloaded when this is destroyed.
class LoadedLibrary {
  public:
    virtual ~LoadedLibrary() = default;
    // The export's address, nullptr when the library has none of that name.
    virtual void* entry(const char* name) const = 0;
};

// ShellExecuteA's SE_ERR_NOASSOC.
constexpr int kShellNoAssociation = 31;

class FileSystem {
  public:
    virtual ~FileSystem() = default;

    // Path translation. toHost resolves each component without regard to case;
    // a component that does not exist keeps the spelling given.
    // Empty result: the path has no drive the port knows.
    virtual std::optional<std::filesystem::path> toHost(std::string_view windowsPath) const = 0;
    virtual std::string toWindows(const std::filesystem::path& hostPath) const = 0;

    // Drive letters ("C:", "E:") that exist now, in letter order.
    virtual std::vector<std::string> drives() const = 0;

    virtual bool fileExists(std::string_view path) const = 0;    // a file, not a folder
    virtual bool folderExists(std::string_view path) const = 0;  // a folder (a drive root too)
    // INVALID (nullopt) when the path does not exist.
    virtual std::optional<uint32_t> attributes(std::string_view path) const = 0;
    virtual bool setReadOnly(std::string_view path, bool readOnly) = 0;
    virtual std::optional<uint64_t> fileSize(std::string_view path) const = 0;

    // Listing with Windows wildcard rules ("*.idx", "~PVT*.*", "table*.jpg"):
    // pattern is a full path whose last component may hold * and ?. "." and
    // ".." are never listed. Case-insensitive match; host order sorted by name.
    virtual std::vector<DirEntry> list(std::string_view pattern) const = 0;
    // One file or folder by its path (no wildcards), as list() shows it.
    // The base looks through list(); a port that can ask for one name
    // directly should, or a folder of thousands of photos is read whole.
    virtual std::optional<DirEntry> entry(std::string_view path) const;

    virtual bool copyFile(std::string_view from, std::string_view to, bool failIfExists) = 0;
    virtual bool moveFile(std::string_view from, std::string_view to) = 0;  // across drives too
    virtual bool deleteFile(std::string_view path) = 0;    // fails on read-only files
    virtual bool createFolder(std::string_view path) = 0;  // one level
    virtual bool removeFolder(std::string_view path) = 0;  // empty folders only

    // Whole-file reads and writes. writeFile replaces the file atomically
    // (temporary file, fsync, rename) unless append is set.
    //
    // Durability: a write or copy is on the disk when it returns (the file
    // and its folder synced), unless syncs are deferred. Then the changes are
    // still made one by one in the order asked for, but reach the disk when
    // the system writes them back, or all at once through syncDrive: one
    // sync of the drive's file system instead of two per file. The base
    // knows no syncing: deferSyncs does nothing and syncDrive says true.
    virtual void deferSyncs(bool defer);
    // Puts everything written to the drive that holds path on the disk.
    // False when that could not be done (the drive is gone, an I/O error).
    virtual bool syncDrive(std::string_view path);
    virtual std::optional<std::string> readFile(std::string_view path) const = 0;
    virtual bool writeFile(std::string_view path, std::string_view bytes, bool append = false) = 0;
    // The file for reading piece by piece; nullptr when it cannot be opened.
    virtual std::unique_ptr<FileReader> openRead(std::string_view path) const = 0;

    // Free bytes for the caller on the drive that holds path (64-bit).
    virtual std::optional<uint64_t> freeSpace(std::string_view path) const = 0;
    // False when nothing can be written into the folder: a write-protected
    // card (a read-only mount) or a folder without its owner's write bit.
    // The base knows no such thing and says true.
    virtual bool writable(std::string_view folder) const;

    // GetTempPathA: the temporary folder with a trailing "\".
    virtual std::string tempPath() const = 0;
    // GetTempFileNameA: folder + first three characters of prefix + four upper-case
    // hex digits + ".tmp". unique == 0: a free number is chosen and the file is
    // created empty; otherwise the name is built from unique and nothing is created.
    // Returns the number used, 0 on failure.
    virtual uint32_t tempFileName(std::string_view folder, std::string_view prefix, uint32_t unique,
                                  std::string& out) = 0;

    // SHGetSpecialFolderPathA, without a trailing "\".
    virtual std::string shellFolder(ShellFolder folder) const = 0;
    // ShellExecuteA(verb "open"): above 32 on success, 32 or less on failure;
    // kShellNoAssociation when no program is registered for the file's type.
    virtual int shellOpen(std::string_view path) = 0;

    // The folder that holds the running program, without a trailing "";
    // empty when it cannot be told.
    virtual std::string programFolder() const = 0;
    // A library the system loads by file name ("libnoticor.so"): from beside
    // the library or program this port is linked into, then from the lib/
    // folder beside its bin/ (the build's layout), then by the loader's
    // search. nullptr when none loads.
    virtual std::unique_ptr<LoadedLibrary> loadLibrary(std::string_view fileName) = 0;
};

// The process-wide port. Defaults to the host implementation.
FileSystem& fileSystem();

// A compiled help file's pages as HTML: the folder of its name beside it,
// "C:\bin\PictavoHelpE.chm" -> "C:\bin\PictavoHelpE\index.html".
std::string helpPagesPath(std::string_view helpFile);
// Opens a compiled help file with the shell's "open" verb, or its HTML pages
// where no program is registered for help files or the file was not built.
// The shell's result (above 32: opened).
int openHelpFile(std::string_view helpFile);
// Replaces the port (tests); returns the previous one. nullptr restores the host.
std::shared_ptr<FileSystem> setFileSystem(std::shared_ptr<FileSystem> fs);

// The host implementation over POSIX and the sandbox root.
std::shared_ptr<FileSystem> makeHostFileSystem();

// Sandbox root: $LANTERRA_ROOT when set, else empty.
std::optional<std::filesystem::path> sandboxRoot();
// Folder that holds the hive files: <root>/registry or $XDG_CONFIG_HOME/lanterra.
std::filesystem::path registryFolder();
// Folder that holds the COMn / USBn links: <root>/ports or /dev.
std::filesystem::path portsFolder();

// A path a caller may give either way, in the form the port takes: a Windows
// path stays as it is, a host path (relative ones from the working folder)
// becomes its drive form. Empty for an empty path and for a host path that
// has no drive form (outside every drive when C: is a folder of the sandbox).
std::string windowsFormOf(std::string_view path);

// A path whose last component is a plain name (no wildcard, not a drive or a
// folder given with its trailing separator).
bool namesOneEntry(std::string_view path);

// Windows wildcard match of one name (case-insensitive; "*.*" matches every
// name; "~PVT*.*" matches names with or without an extension).
bool wildcardMatch(std::string_view pattern, std::string_view name);

}  // namespace lanterra::fs
